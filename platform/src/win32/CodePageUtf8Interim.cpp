// Interim: UTF-8 only, until the code-page conversions land. Delete this file when
// platform/src/win32 gets the full MultiByteToWideChar and WideCharToMultiByte.

#include <cstring>
#include <string>

#include "platform/CodePage.h"
#include "platform/LastError.h"

namespace {

// Decodes one UTF-8 sequence at text[i]; malformed input gives U+FFFD and advances
// by one byte, as Windows' UTF-8 decoder does without MB_ERR_INVALID_CHARS.
char32_t DecodeOne(const unsigned char* text, size_t length, size_t& i, bool& bad) {
    unsigned char lead = text[i];
    bad = false;
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    // Number of continuation bytes that the lead promises. Continuation bytes (0x80 to 0xBF) and
    // the leads 0xC0 and 0xC1, which could only start overlong forms, get 0 and are rejected
    // below.
    size_t extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : 0;
    // The chain above gives 2 for every lead from 0xF5 up, so those have to be reset to 0 here.
    if (lead > 0xF4)
        extra = 0;
    char32_t code = extra == 3 ? lead & 0x07 : extra == 2 ? lead & 0x0F : lead & 0x1F;
    // i + extra is the index of the last continuation byte, so this test keeps the loop below from
    // reading past length when a sequence is cut off.
    if (extra == 0 || i + extra >= length) {
        bad = true;
        ++i;
        return 0xFFFD;
    }
    for (size_t k = 1; k <= extra; ++k) {
        // Only the lead is skipped on failure, so the bytes after it are decoded afresh: E2 82 41
        // gives U+FFFD, U+FFFD, then "A".
        if ((text[i + k] & 0xC0) != 0x80) {
            bad = true;
            ++i;
            return 0xFFFD;
        }
        code = (code << 6) | (text[i + k] & 0x3F);
    }
    // The smallest code that needs this many bytes. It rejects overlong forms: E0 80 80 decodes to
    // 0, below 0x800.
    const char32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        bad = true;
        ++i;
        return 0xFFFD;
    }
    i += extra + 1;
    return code;
}

} // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR out,
                        int outSize) {
    if (codePage != CP_UTF8 || !text || outSize < 0 || (outSize > 0 && !out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A negative length means text is null-terminated; the terminator is then converted and
    // counted too. With an explicit length, none is added.
    size_t bytes = length < 0 ? std::strlen(text) + 1 : static_cast<size_t>(length);
    std::u16string wide;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < bytes;) {
        bool bad = false;
        char32_t code = DecodeOne(p, bytes, i, bad);
        if (bad && (flags & MB_ERR_INVALID_CHARS)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
        // Beyond the BMP a surrogate pair is needed: U+1F600 leaves 0xF600, whose top bits 0x3D
        // give D83D and low bits 0x200 give DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            wide += static_cast<char16_t>(0xD800 + (code >> 10));
            wide += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            wide += static_cast<char16_t>(code);
        }
    }
    if (wide.empty() && bytes == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A size query: out may be null here, and the result is in UTF-16 units, not bytes.
    if (outSize == 0)
        return static_cast<int>(wide.size());
    // Checked before the copy, so a buffer that is too small is left untouched.
    if (wide.size() > static_cast<size_t>(outSize)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, wide.data(), wide.size() * sizeof(WCHAR));
    return static_cast<int>(wide.size());
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR text, int length, LPSTR out, int outSize,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar) {
    // UTF-8 takes neither a default character nor its flag, as in Win32.
    if (codePage != CP_UTF8 || !text || outSize < 0 || (outSize > 0 && !out) || defaultChar ||
        usedDefaultChar) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t units = 0;
    if (length < 0) {
        while (text[units] != 0)
            ++units;
        // Counts the terminator, so it is converted along with the text.
        ++units;
    } else {
        units = static_cast<size_t>(length);
    }
    if (units == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string utf8;
    for (size_t i = 0; i < units; ++i) {
        char32_t code = text[i];
        // The i + 1 < units test keeps the lookahead inside the input; a high surrogate at the
        // very end falls through to U+FFFD.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Reverses the split: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra
            // ++i consumes the low half.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        if (code < 0x80) {
            utf8 += static_cast<char>(code);
        } else if (code < 0x800) {
            utf8 += static_cast<char>(0xC0 | (code >> 6));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            // U+20AC, for example, becomes E2 82 AC. A replaced lone surrogate also takes this
            // branch and costs three bytes.
            utf8 += static_cast<char>(0xE0 | (code >> 12));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (code >> 18));
            utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    // The size query here counts bytes, including the terminator if length was negative.
    if (outSize == 0)
        return static_cast<int>(utf8.size());
    if (utf8.size() > static_cast<size_t>(outSize)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, utf8.data(), utf8.size());
    return static_cast<int>(utf8.size());
}
