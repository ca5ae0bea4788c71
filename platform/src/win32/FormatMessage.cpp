#include "platform/FormatMessage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/LastError.h"
#include "platform/Printf.h"

namespace {

std::string FormatOne(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = FormatVA(format, args);
    va_end(args);
    return out;
}

// Reads a decimal insert number (1 to 99) at p; 0 when there is none.
int InsertNumber(const char*& p) {
    if (*p < '1' || *p > '9')
        return 0;
    int n = *p++ - '0';
    if (*p >= '0' && *p <= '9')
        n = n * 10 + (*p++ - '0');
    return n;
}

// Whether the text between the exclamation marks is one printf conversion of one value:
// flags, a width and a precision in digits, a size and the type, nothing else. Anything
// more (a second conversion, a width taken from an argument) would read arguments that
// were never given.
bool IsOneConversion(const std::string& conversion) {
    size_t i = 0;
    auto digits = [&] {
        while (i < conversion.size() && conversion[i] >= '0' && conversion[i] <= '9')
            ++i;
    };
    while (i < conversion.size() && std::strchr("-+ #0", conversion[i]) && conversion[i] != 0)
        ++i;
    digits();
    if (i < conversion.size() && conversion[i] == '.') {
        ++i;
        digits();
    }
    for (const char* size : {"I64", "I32", "ll", "hh", "h", "l", "w", "I", "L"}) {
        if (conversion.compare(i, std::strlen(size), size) == 0) {
            i += std::strlen(size);
            break;
        }
    }
    return i + 1 == conversion.size() && conversion[i] != 0 &&
           std::strchr("cCdiouxXeEfgGaAsSp", conversion[i]) != nullptr;
}

// The printf conversion of one insert, given as its text between the exclamation marks.
std::string FormatInsert(const std::string& conversion, DWORD_PTR value) {
    std::string format = "%" + conversion;
    char kind = conversion.empty() ? 's' : conversion.back();
    switch (kind) {
        case 's':
        case 'S':
            return FormatOne(format.c_str(), reinterpret_cast<const void*>(value));
        case 'p':
            return FormatOne(format.c_str(), reinterpret_cast<void*>(value));
        default:
            if (conversion.find("I64") != std::string::npos ||
                conversion.find("ll") != std::string::npos)
                return FormatOne(format.c_str(), static_cast<unsigned long long>(value));
            return FormatOne(format.c_str(), static_cast<unsigned int>(value));
    }
}

bool Expand(const char* text, DWORD flags, va_list* args, std::string& out) {
    if (flags & FORMAT_MESSAGE_IGNORE_INSERTS) {
        out = text;
        return true;
    }
    // Arguments are taken pointer-sized, in order, up to the highest insert used. The text
    // is walked as the expansion below walks it: an insert right after another one counts
    // too, and a conversion between exclamation marks is no insert.
    int highest = 0;
    for (const char* p = text; *p;) {
        if (*p++ != '%')
            continue;
        if (int n = InsertNumber(p)) {
            highest = std::max(highest, n);
            if (*p == '!') {
                if (const char* end = std::strchr(p + 1, '!'))
                    p = end + 1;
            }
        } else if (*p) {
            ++p;
        }
    }
    std::vector<DWORD_PTR> values(static_cast<size_t>(highest));
    if (highest > 0) {
        if (!args) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        if (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) {
            const auto* array = reinterpret_cast<const DWORD_PTR*>(args);
            for (int i = 0; i < highest; ++i)
                values[static_cast<size_t>(i)] = array[i];
        } else {
            for (int i = 0; i < highest; ++i)
                values[static_cast<size_t>(i)] = va_arg(*args, DWORD_PTR);
        }
    }

    for (const char* p = text; *p;) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        ++p;
        if (int n = InsertNumber(p)) {
            std::string conversion = "s";
            const char* insert = p;
            if (*p == '!') {
                const char* end = std::strchr(p + 1, '!');
                if (end) {
                    conversion.assign(p + 1, end);
                    p = end + 1;
                }
            }
            if (IsOneConversion(conversion)) {
                out += FormatInsert(conversion, values[static_cast<size_t>(n - 1)]);
            } else {
                // A conversion the layer cannot give one value to stands as it is written.
                out += '%';
                out += std::to_string(n);
                out.append(insert, p);
            }
            continue;
        }
        switch (*p) {
            case '\0':
                return true;
            case '0':
                return true; // ends the text, without a line end
            case 'n':
                out += "\r\n";
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            default:
                out += *p; // %%, %., %! and any other character stand for themselves
                break;
        }
        ++p;
    }
    return true;
}

} // namespace

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD, LPSTR buffer, DWORD size,
                     va_list* args) {
    const char* text = nullptr;
    if (flags & FORMAT_MESSAGE_FROM_STRING)
        text = static_cast<const char*>(source);
    else if (flags & FORMAT_MESSAGE_FROM_SYSTEM)
        text = SystemErrorText(messageId);
    if (!text) {
        SetLastError((flags & FORMAT_MESSAGE_FROM_SYSTEM) ? ERROR_MR_MID_NOT_FOUND
                                                          : ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string out;
    if (!Expand(text, flags, args, out))
        return 0;
    if (!buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        size_t bytes = std::max<size_t>(out.size() + 1, size);
        auto* block = static_cast<char*>(std::malloc(bytes));
        if (!block) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        std::memcpy(block, out.c_str(), out.size() + 1);
        *reinterpret_cast<char**>(buffer) = block;
        return static_cast<DWORD>(out.size());
    }
    if (out.size() + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return static_cast<DWORD>(out.size());
}

HANDLE LocalFree(HANDLE memory) {
    std::free(memory);
    return nullptr;
}
