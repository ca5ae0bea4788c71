/*
 * Converts script text to a readable ASCII form and back, and also dumps it as plain hex. Units
 * outside printable ASCII become <XXXX>, or [Name] when names are wanted and the table has one,
 * and a doubled opener stands for the character itself. Writer and reader share the name table and
 * must be called with the same useNames, because '[' is special only when it is set.
 */
#include "kolvane/ScriptEscapes.h"

namespace {

struct sControlCharName {
    DWORD code;
    const char* name;
};

// Both directions search this table. A code must not be 0, which the search by name returns for no
// match, and a name must not contain any of < > [ ], which the reader does not accept as part of a
// name.
constexpr sControlCharName kControlCharNames[] = {
    {0xF000, "Bold off"},        {0xF001, "Bold on"},           {0xF002, "Underline off"},
    {0xF003, "Underline on"},    {0xF004, "Italic off"},        {0xF005, "Italic on"},
    {0xF006, "Inverse off"},     {0xF007, "Inverse on"},        {0xF00A, "Not prompted off"},
    {0xF00B, "Not prompted on"}, {0xF00C, "Not captioned off"}, {0xF00D, "Not captioned on"},
    {0xF00E, "Colour 0"},        {0xF00F, "Colour 1"},          {0xF010, "Colour 2"},
    {0xF011, "Colour 3"},        {0xF012, "Colour 4"},          {0xF100, "Hard return"},
    {0xF101, "Marker"},          {0xF104, "Block Marker"},
};

bool LookupControlCharName(WCHAR code, StringW& name) {
    for (const sControlCharName& entry : kControlCharNames) {
        if (entry.code == code) {
            name = entry.name;
            return true;
        }
    }
    return false;
}

WCHAR AsciiLower(WCHAR c) {
    return c >= 'A' && c <= 'Z' ? WCHAR(c - 'A' + 'a') : c;
}

// The code named, ignoring ASCII case; 0 when none.
DWORD LookupControlCharByName(const StringW& name) {
    for (const sControlCharName& entry : kControlCharNames) {
        int i = 0;
        while (entry.name[i] != 0 && i < name.GetLength() &&
               AsciiLower(WCHAR(entry.name[i])) == AsciiLower(name.GetAt(i)))
            ++i;
        // Both strings must end together, so "Bold o" does not match "Bold on" as a mere prefix.
        if (entry.name[i] == 0 && i == name.GetLength())
            return entry.code;
    }
    return 0;
}

// The code as "%04X".
StringW FormatControlCharHex(WCHAR code) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    StringW hex;
    // Takes the highest four bits first, so the width is fixed: 0x0041 gives 0, 0, 4, 1.
    for (int shift = 12; shift >= 0; shift -= 4)
        hex += WCHAR(kDigits[(code >> shift) & 0x0F]);
    return hex;
}

int HexDigitValue(WCHAR c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsBlank(WCHAR c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The stored digit units (at most four) read as a base-16 number the way the run-time's
// string-to-long conversion reads it: leading blanks, a sign and a "0x" prefix accepted,
// reading stopped at the first unit that is no digit. A zero result counts only when
// every unit is "0"; otherwise, and for -1 itself, the answer is -1.
long ParseHexCharCode(const WCHAR* digits, int count) {
    int i = 0;
    while (i < count && IsBlank(digits[i]))
        ++i;
    bool negative = false;
    if (i < count && (digits[i] == '+' || digits[i] == '-'))
        negative = digits[i++] == '-';
    // The prefix is skipped only if a hex digit follows: "0x1F" gives 31, while "0x" alone reads
    // as 0, stops at the x and is rejected below.
    if (i + 1 < count && digits[i] == '0' && (digits[i + 1] == 'x' || digits[i + 1] == 'X') &&
        i + 2 < count && HexDigitValue(digits[i + 2]) >= 0)
        i += 2;
    long value = 0;
    for (; i < count && HexDigitValue(digits[i]) >= 0; ++i)
        value = value * 16 + HexDigitValue(digits[i]);
    if (negative)
        value = -value;
    if (value != 0)
        return value;
    for (int k = 0; k < count; ++k) {
        if (digits[k] != '0')
            return -1;
    }
    return 0;
}

} // namespace

void ConvertWideStringToUserWideString(const StringW& source, StringW& result, int useNames) {
    // The result is emptied before source is read, so the two must be different objects.
    result.Empty();
    StringW name;
    for (int i = 0; i < source.GetLength(); ++i) {
        const WCHAR c = source.GetAt(i);
        // Everything outside this range is escaped, which keeps the output pure ASCII. With
        // useNames, 0xF001 becomes "[Bold on]", without it "<F001>", and "a<b" becomes "a<<b".
        if (c >= 0x20 && c <= 0x7E) {
            result += c;
            // The openers of an escape are doubled so that the text reads back as it was.
            if (c == '<' || (c == '[' && useNames))
                result += c;
        } else if (useNames && LookupControlCharName(c, name)) {
            result += WCHAR('[');
            result += name;
            result += WCHAR(']');
        } else {
            result += WCHAR('<');
            result += FormatControlCharHex(c);
            result += WCHAR('>');
        }
    }
}

// A small state machine: Text copies units, Hex and Name collect an escape until its closing
// bracket. A rejected escape adds nothing to the result, sets the return value to 1 and puts the
// reader back in Text, so the remaining units are still converted.
int ConvertUserWideStringToWideString(const StringW& source, StringW& result, int useNames) {
    enum { Text, Hex, Name } state = Text;
    int malformed = 0;
    WCHAR digits[4] = {};
    int digitCount = 0; // units seen in the escape, stored or not
    StringW name;
    auto fail = [&] {
        malformed = 1;
        state = Text;
    };
    result.Empty();
    for (int i = 0; i < source.GetLength(); ++i) {
        const WCHAR c = source.GetAt(i);
        switch (state) {
            case Text:
                if (c == '<') {
                    state = Hex;
                    digitCount = 0;
                } else if (c == '[' && useNames) {
                    state = Name;
                    name.Empty();
                } else {
                    result += c;
                }
                break;
            case Hex:
                if (c == '<') {
                    if (digitCount == 0) {
                        result += c;
                        state = Text;
                    } else {
                        fail();
                    }
                } else if (c == '>') {
                    // The lower bound matters because ParseHexCharCode answers 0 for no digits at
                    // all, which would turn "<>" into a zero unit.
                    const long value = digitCount >= 1 && digitCount <= 4
                                           ? ParseHexCharCode(digits, digitCount)
                                           : -1;
                    if (value == -1) {
                        fail();
                    } else {
                        // A signed number can be negative here; the mask wraps it into 16 bits, so
                        // "<-2>" gives 0xFFFE.
                        result += WCHAR(value & 0xFFFF);
                        state = Text;
                    }
                } else if (c != '[' && c != ']') {
                    // Counting goes on past the four stored units so that "<F0011>" is rejected at
                    // its '>' instead of being read as 0xF001.
                    if (digitCount < 4)
                        digits[digitCount] = c;
                    ++digitCount;
                }
                break;
            case Name:
                if (c == '[') {
                    if (name.IsEmpty()) {
                        result += c;
                        state = Text;
                    } else {
                        fail();
                    }
                } else if (c == ']') {
                    const DWORD code = LookupControlCharByName(name);
                    if (code != 0) {
                        result += WCHAR(code);
                        state = Text;
                    } else {
                        fail();
                    }
                } else if (c != '<' && c != '>') {
                    name += c;
                }
                break;
        }
    }
    return malformed;
}

// Each unit takes four digits and a space, the last one included: 'A', 0xF100 gives "0041 F100 ".
// Narrowing to char loses nothing, as the digits are ASCII.
void ConvertWideStringToHexString(const StringW& source, CString& result) {
    result.Empty();
    for (int i = 0; i < source.GetLength(); ++i) {
        const StringW hex = FormatControlCharHex(source.GetAt(i));
        for (int k = 0; k < hex.GetLength(); ++k)
            result += static_cast<char>(hex.GetAt(k));
        result += ' ';
    }
}
