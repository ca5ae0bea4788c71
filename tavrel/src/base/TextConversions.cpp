/*
 * Converts between text, byte arrays and number lists: delimited strings and line buffers into
 * arrays, bytes into tagged, hexadecimal or decimal text and back, control characters into
 * backslash sequences and back, and DWORDs or timecodes into blobs. The public overloads are thin,
 * with the work done in Split, SplitLines and the small number readers. Output arrays are emptied
 * first, except by AddToBLOB, which appends. Byte order differs by format: decimal text takes four
 * bytes high byte first, a blob low byte first.
 */
#include "tavrel/TextConversions.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <string>

#include "platform/Crt.h"
#include "platform/Printf.h"
#include "tavrel/detail/ByteOrder.h"

using namespace ByteOrder;

namespace {

// Calls piece(start, length) for every piece of text between delimiters, and for the
// piece after the last delimiter when keepLastEmpty is set or it is not empty.
template <class Char, class OnPiece>
void Split(const Char* text, Char delimiter, bool keepLastEmpty, OnPiece piece) {
    // Empty pieces between delimiters are reported whatever keepLastEmpty says: "a,,b" gives "a",
    // "" and "b". The flag matters only at the end, where "a," gives a final "" with it and just
    // "a" without. A null text acts as an empty one.
    const Char* start = text;
    const Char* p = text;
    for (; p && *p; ++p) {
        if (*p == delimiter) {
            piece(start, static_cast<int>(p - start));
            start = p + 1;
        }
    }
    const int lastLength = static_cast<int>(p - start);
    if (keepLastEmpty || lastLength > 0)
        piece(start, lastLength);
}

template <class Array> void SplitLines(const char* text, Array& lines, int keepEmpty) {
    lines.RemoveAll();
    std::string line;
    for (const char* p = text; p && *p; ++p) {
        if (*p != '\r' && *p != '\n') {
            line += *p;
            continue;
        }
        // A "\r\n" pair is one line break. Looking at p[1] stays inside the text, since the
        // terminator at least follows.
        if (*p == '\r' && p[1] == '\n')
            ++p;
        if (keepEmpty || !line.empty())
            lines.Add(line.c_str());
        line.clear();
    }
    // Only text after the last break counts here, whatever keepEmpty says: "a\n" is one line, not
    // two.
    if (!line.empty())
        lines.Add(line.c_str());
}

int HexDigitValue(int c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// One or two characters of a tag or hex group read as strtol reads base 16 (blanks, a
// sign, digits as far as they go). A reading of 0 counts only from "0" or "00", so a
// piece that does not begin a number fails.
bool ReadHexByte(const std::string& chars, BYTE& value) {
    size_t i = 0;
    while (i < chars.size() && isspace(chars[i]))
        ++i;
    bool negative = false;
    if (i < chars.size() && (chars[i] == '-' || chars[i] == '+'))
        negative = chars[i++] == '-';
    // Callers pass at most two characters, so this cannot overflow.
    int number = 0;
    for (; i < chars.size() && HexDigitValue(chars[i]) >= 0; ++i)
        number = number * 16 + HexDigitValue(chars[i]);
    if (number == 0 && chars != "0" && chars != "00")
        return false;
    // "-1" wraps to 0xFF, and "4G" stops at the G and gives 4.
    value = static_cast<BYTE>(negative ? -number : number);
    return true;
}

// A signed decimal number as the run-time's strtol reads it with 32-bit longs: blanks, a
// sign, digits as far as they go (clamped to the 32-bit range); nothing readable is 0.
int32_t ReadDecimal(const std::string& chars) {
    size_t i = 0;
    while (i < chars.size() && isspace(chars[i]))
        ++i;
    bool negative = false;
    if (i < chars.size() && (chars[i] == '-' || chars[i] == '+'))
        negative = chars[i++] == '-';
    // The cap is 2147483648, one above INT32_MAX, so that a negative number can still reach
    // INT32_MIN; a positive one is lowered to 2147483647 at the end. Capping at each digit also
    // keeps the 64-bit product from overflowing.
    int64_t number = 0;
    for (; i < chars.size() && chars[i] >= '0' && chars[i] <= '9'; ++i)
        number = std::min<int64_t>(number * 10 + (chars[i] - '0'), int64_t{INT32_MAX} + 1);
    if (negative)
        return static_cast<int32_t>(-number);
    return static_cast<int32_t>(std::min<int64_t>(number, INT32_MAX));
}

void AppendBigEndian(CByteArray& bytes, DWORD value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.Add(static_cast<BYTE>(value >> shift));
}

// The caller must make sure that four bytes are there from at onwards.
DWORD ReadLittleEndian(const CByteArray& blob, INT_PTR at) {
    return GetLittleEndian<DWORD>(blob.GetData() + at);
}

} // namespace

void ConvertDelimitedStringToArray(const char* text, CStringArray& pieces, char delimiter) {
    pieces.RemoveAll();
    // Since the last piece is kept, an empty or null text gives one empty piece, not an empty
    // array.
    Split(text, delimiter, true,
          [&](const char* start, int length) { pieces.Add(CString(start, length)); });
}

void ConvertDelimitedStringToArray(const WCHAR* text, CStringArray& pieces, WCHAR delimiter) {
    pieces.RemoveAll();
    Split(text, delimiter, true, [&](const WCHAR* start, int length) {
        std::string bytes;
        // Only the low byte of each unit is kept, with no code page applied, so text beyond U+00FF
        // is changed: U+0141 becomes 0x41, "A".
        for (int i = 0; i < length; ++i)
            bytes += static_cast<char>(start[i] & 0xFF);
        pieces.Add(CString(bytes.data(), length));
    });
}

void ConvertDelimitedStringToArray(const char* text, CArray<StringA, const char*>& pieces,
                                   char delimiter) {
    pieces.RemoveAll();
    // Unlike the CStringArray overloads, this drops an empty last piece, so an empty text gives an
    // empty array.
    Split(text, delimiter, false,
          [&](const char* start, int length) { pieces.Add(StringA(start, length)); });
}

void ConvertDelimitedStringToArray(const WCHAR* text, CArray<StringW, const WCHAR*>& pieces,
                                   WCHAR delimiter) {
    pieces.RemoveAll();
    Split(text, delimiter, false,
          [&](const WCHAR* start, int length) { pieces.Add(StringW(start, length)); });
}

void ConvertDelimitedStringToArray(const WCHAR* text, CArray<StringW, const WCHAR*>& pieces,
                                   WCHAR delimiter, WCHAR substitute) {
    pieces.RemoveAll();
    Split(text, delimiter, false, [&](const WCHAR* start, int length) {
        StringW piece(start, length);
        // Done after the split, so the substitute stands for a delimiter inside a piece: with ';'
        // and '|', "a;b|c" gives "a" and "b;c".
        piece.Replace(substitute, delimiter);
        pieces.Add(piece);
    });
}

void ConvertBufferIntoLines(const char* text, CStringArray& lines, int keepEmpty) {
    SplitLines(text, lines, keepEmpty);
}

void ConvertBufferIntoLines(const char* text, CArray<StringA, const char*>& lines, int keepEmpty) {
    SplitLines(text, lines, keepEmpty);
}

void ConvertByteArrayToUserString(const CByteArray& bytes, CString& text) {
    std::string out;
    for (BYTE b : bytes) {
        if (b >= 0x20 && b <= 0x7E) {
            out += static_cast<char>(b);
        } else {
            // Four characters and the terminator: 0x0A becomes "<0A>".
            char tag[5];
            _snprintf(tag, sizeof tag, "<%02X>", b);
            out.append(tag, 4);
        }
    }
    text = CString(out.data(), static_cast<int>(out.size()));
}

// Reads plain characters as bytes and "<0D>" as the byte 0x0D. A bad tag sets the result to 1 but
// does not stop the reading, so bytes still receives what could be read around it.
int ConvertUserStringToByteArray(const CString& text, CByteArray& bytes) {
    bytes.RemoveAll();
    int error = 0;
    bool inTag = false;
    std::string tag; // the characters collected in the open tag
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text[i];
        if (!inTag) {
            if (c == '<') {
                inTag = true;
                tag.clear();
            } else {
                bytes.Add(static_cast<BYTE>(c));
            }
        } else if (c == '<') {
            if (tag.empty())
                bytes.Add('<'); // "<<" stands for '<'
            else
                error = 1;
            // The second '<' closes the tag in either case and does not open another.
            inTag = false;
        } else if (c == '>') {
            BYTE value = 0;
            // The size test rejects "<>" and "<123>" before ReadHexByte sees them.
            if (!tag.empty() && tag.size() <= 2 && ReadHexByte(tag, value))
                bytes.Add(value);
            else
                error = 1;
            inTag = false;
        } else if (tag.size() <= 2) {
            tag += c; // a third character is kept only to fail the tag at its '>'
        }
    }
    return error; // a tag still open at the end is dropped without error
}

void ConvertByteArrayToHexString(const CByteArray& bytes, CString& text) {
    std::string out;
    for (BYTE b : bytes) {
        // Each byte takes three characters, the blank included, so 01 FF becomes "01 FF " with a
        // blank at the end. ConvertHexStringToByteArray counts on that blank to complete the last
        // byte.
        char group[4];
        _snprintf(group, sizeof group, "%02X ", b);
        out.append(group, 3);
    }
    text = CString(out.data(), static_cast<int>(out.size()));
}

int ConvertHexStringToByteArray(const CString& text, CByteArray& bytes) {
    bytes.RemoveAll();
    int error = 0;
    std::string group;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] != ' ') {
            group += text[i];
            continue;
        }
        BYTE value = 0;
        // A group is read when its blank arrives. Two blanks in a row make an empty group, which
        // sets the error but does not stop the reading.
        if (!group.empty() && group.size() <= 2 && ReadHexByte(group, value))
            bytes.Add(value);
        else
            error = 1;
        group.clear();
    }
    return error;
}

void ConvertByteArrayToDecString(const CByteArray& bytes, CString& text) {
    std::string out = "(";
    // Each four bytes form one signed number, high byte first: FF FF FF FE is written as -2. The
    // input should hold whole groups of four, as a remainder of one to three bytes is not written.
    for (INT_PTR i = 0; i + 4 <= bytes.GetSize(); i += 4) {
        const DWORD value = static_cast<DWORD>(bytes[i]) << 24 |
                            static_cast<DWORD>(bytes[i + 1]) << 16 |
                            static_cast<DWORD>(bytes[i + 2]) << 8 | bytes[i + 3];
        // The longest number, "-2147483648,", takes 12 characters and the terminator, which fits.
        char number[16];
        _snprintf(number, sizeof number, "%i,", static_cast<int>(value));
        out += number;
    }
    // The last comma turns into the closing bracket; without any number the result is "()".
    if (out.back() == ',')
        out.back() = ')';
    else
        out += ')';
    text = out.c_str();
}

int ConvertDecStringToByteArray(const CString& text, CByteArray& bytes) {
    bytes.RemoveAll();
    std::string number;
    bool justOpened = false;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text[i];
        if (c == '(') {
            // An opening bracket starts afresh, so text in front of it does not reach the first
            // number.
            number.clear();
            justOpened = true;
            continue;
        }
        // Either mark ends a number and appends four bytes: "(1,-2)" gives 00 00 00 01 FF FF FF
        // FE. An empty place elsewhere in the list reads as 0.
        if (c == ',' || c == ')') {
            // "()" is the empty list the writer gives for no bytes, not a zero value.
            if (!(c == ')' && justOpened && number.empty()))
                AppendBigEndian(bytes, static_cast<DWORD>(ReadDecimal(number)));
            number.clear();
        } else if (number.size() < 11) {
            number += c;
        }
        justOpened = false;
    }
    return 0;
}

StringW ExpandBackslashSequences(const WCHAR* text) {
    StringW out;
    for (const WCHAR* p = text; p && *p; ++p) {
        const WCHAR c = *p;
        if (c == u'\t') {
            out += u"\\t";
        } else if (c == u'\n') {
            out += u"\\n";
        } else if (c == u'\r') {
            out += u"\\r";
        } else if (c == u'\\') {
            out += u"\\\\";
        } else if (c < 0x20 || c == 0x7F) {
            // The unit is at most 0x7F here, so two digits suffice and the four characters with
            // their terminator fit: 0x07 becomes "\x07".
            WCHAR escape[5];
            _snwprintf(escape, std::size(escape), u"\\x%02X", static_cast<unsigned>(c));
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

StringW CompactBackslashSequences(const WCHAR* text) {
    StringW out;
    const int length = text ? static_cast<int>(wcslen(text)) : 0;
    for (int i = 0; i < length;) {
        if (text[i] != u'\\') {
            out += text[i++];
            continue;
        }
        if (i + 1 == length) { // a backslash at the very end stays
            out += u'\\';
            break;
        }
        const WCHAR next = text[i + 1];
        // Moves past the backslash and the unit after it, so the cases start at what follows; only
        // 'x' consumes more.
        i += 2;
        switch (next) {
            case u'x': {
                if (i == length) { // "\x" at the very end
                    out += u'x';
                    break;
                }
                // The next one or two units are consumed; the number ends at the first
                // unit that is not a hexadecimal digit.
                const int end = std::min(i + 2, length);
                unsigned value = 0;
                bool reading = true;
                for (; i < end; ++i) {
                    const int digit = text[i] < 0x80 ? HexDigitValue(text[i]) : -1;
                    // Once false, reading stays false, so a digit after a bad unit is not added:
                    // "\x4G" gives 4 and "\xG4" gives 0, with both units consumed. In "\x41B" the
                    // B is left as ordinary text.
                    reading = reading && digit >= 0;
                    if (reading)
                        value = value * 16 + static_cast<unsigned>(digit);
                }
                out += static_cast<WCHAR>(value);
                break;
            }
            case u'n':
                out += u'\n';
                break;
            case u'r':
                out += u'\r';
                break;
            case u't':
                out += u'\t';
                break;
            default: // "\\" gives one backslash; before any other unit it is dropped
                out += next;
                break;
        }
    }
    return out;
}

// Low byte first whatever the machine's own order, so 0x01020304 is stored as 04 03 02 01, the
// order ReadLittleEndian expects.
void AddToBLOB(CByteArray& blob, DWORD value) {
    for (int shift = 0; shift < 32; shift += 8)
        blob.Add(static_cast<BYTE>(value >> shift));
}

// A timecode is stored as a bare DWORD with no mark of its type, so the reader of a blob must know
// which of the two lists it holds.
void AddToBLOB(CByteArray& blob, const CTimecode& value) {
    AddToBLOB(blob, value.GetAsDWORD());
}

void ConvertToBLOB(const CDWordArray& values, CByteArray& blob) {
    blob.RemoveAll();
    for (DWORD value : values)
        AddToBLOB(blob, value);
}

void ConvertFromBLOB(const CByteArray& blob, CDWordArray& values) {
    values.RemoveAll();
    // Stops at the last whole value: a blob of 10 bytes gives two values and its last two bytes
    // are ignored.
    for (INT_PTR at = 0; at + 4 <= blob.GetSize(); at += 4)
        values.Add(ReadLittleEndian(blob, at));
}

void ConvertToBLOB(const CArray<CTimecode>& values, CByteArray& blob) {
    blob.RemoveAll();
    for (const CTimecode& value : values)
        AddToBLOB(blob, value);
}

void ConvertFromBLOB(const CByteArray& blob, CArray<CTimecode>& values) {
    values.RemoveAll();
    // The DWORD goes back through CTimecode's constructor, the counterpart of GetAsDWORD in
    // AddToBLOB.
    for (INT_PTR at = 0; at + 4 <= blob.GetSize(); at += 4)
        values.Add(CTimecode(ReadLittleEndian(blob, at)));
}
