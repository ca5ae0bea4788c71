/*
 * Turns the Linux process's argument list into one Windows-style command line, and splits such a
 * line back into arguments. GetCommandLineW reads the list once, quotes each argument, converts
 * the result from UTF-8 to UTF-16 and keeps it; CommandLineToArgvW parses the line it is handed.
 * The quoting and the splitter must change together, because each relies on the other's treatment
 * of backslashes and quotes. The program's name follows simpler rules than the other arguments in
 * both directions.
 */
#include "platform/Process.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/LastError.h"

namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// Quotes one argument so that the splitter below gives it back unchanged.
void AppendQuoted(std::string& line, const std::string& argument) {
    // An empty argument must be written as "", or the splitter would skip it as mere blanks.
    // Backslashes alone need no quotes: a\b goes out as it is.
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
        line += argument;
        return;
    }
    line += '"';
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // One backslash and a quote go out as three backslashes and a quote; the splitter halves
        // three to one and takes the odd one as the escape of the quote.
        if (c == '"')
            line.append(backslashes * 2 + 1, '\\');
        else
            line.append(backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    // The closing quote follows these, so they are doubled: an odd run would turn that quote into
    // text.
    line.append(backslashes * 2, '\\');
    line += '"';
}

std::u16string FromUtf8(const std::string& text) {
    if (text.empty())
        return {};
    int length = static_cast<int>(text.size());
    int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    if (size <= 0)
        return {};
    std::u16string wide(static_cast<size_t>(size), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), size);
    return wide;
}

std::string ProgramPath() {
    std::string path(4096, '\0');
    // readlink adds no terminator, so its return value alone tells where the path ends; a failure
    // leaves the path empty.
    ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    path.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return path;
}

std::u16string BuildCommandLine() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    size_t start = 0;
    // A null ends each argument, so a\0\0b\0 gives a, an empty argument and b. The last null adds
    // nothing, as start has then reached the end.
    while (start < raw.size()) {
        size_t end = raw.find('\0', start);
        if (end == std::string::npos)
            end = raw.size();
        arguments.push_back(raw.substr(start, end - start));
        start = end + 1;
    }
    std::string line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            line += ' ';
        if (i == 0 && arguments[0].find_first_of(" \t") == std::string::npos &&
            !arguments[0].empty())
            line += arguments[0];
        else if (i == 0)
            line += '"' + arguments[0] + '"'; // the program's name takes no escapes
        else
            AppendQuoted(line, arguments[i]);
    }
    return FromUtf8(line);
}

} // namespace

LPWSTR GetCommandLineW() {
    static std::once_flag once;
    static std::u16string* line = nullptr;
    // Threads that call at the same time wait for one build. The string is never deleted, so the
    // pointer stays valid, and all callers share the one buffer.
    std::call_once(once, [] { line = new std::u16string(BuildCommandLine()); });
    return line->data();
}

// An empty or null line gives the running program's path as the sole argument. The count is set
// only on success.
LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* count) {
    if (!count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::u16string> arguments;
    const char16_t* p = commandLine;
    if (!p || *p == 0) {
        arguments.push_back(FromUtf8(ProgramPath()));
    } else {
        // The program: up to the first blank, or between quotes, without escapes.
        std::u16string program;
        // Text right after the closing quote starts a new argument: "a"b gives a and b.
        if (*p == u'"') {
            ++p;
            while (*p && *p != u'"')
                program += *p++;
            if (*p == u'"')
                ++p;
        } else {
            while (*p && !IsBlank(*p))
                program += *p++;
        }
        arguments.push_back(program);
        for (;;) {
            while (IsBlank(*p))
                ++p;
            if (*p == 0)
                break;
            std::u16string argument;
            bool quoted = false;
            while (*p && (quoted || !IsBlank(*p))) {
                size_t backslashes = 0;
                while (*p == u'\\') {
                    ++backslashes;
                    ++p;
                }
                if (*p == u'"') {
                    // Before a quote, two backslashes give one and the quote opens or closes;
                    // three give one and a literal quote.
                    argument.append(backslashes / 2, u'\\');
                    if (backslashes % 2 == 1) {
                        argument += u'"';
                    } else if (quoted && p[1] == u'"') {
                        argument += u'"'; // "" inside quotes is one quote
                        ++p;
                    } else {
                        quoted = !quoted;
                    }
                    ++p;
                } else {
                    argument.append(backslashes, u'\\');
                    // Tested again, since the backslashes may have run up to the end of the line
                    // or to a blank that ends the argument.
                    if (*p && (quoted || !IsBlank(*p)))
                        argument += *p++;
                }
            }
            arguments.push_back(argument);
        }
    }

    // One block: the pointer vector with a null after the last, then the texts.
    size_t bytes = (arguments.size() + 1) * sizeof(LPWSTR);
    for (const auto& argument : arguments)
        bytes += (argument.size() + 1) * sizeof(WCHAR);
    void* block = std::malloc(bytes);
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    LPWSTR* vector = static_cast<LPWSTR*>(block);
    WCHAR* text = reinterpret_cast<WCHAR*>(vector + arguments.size() + 1);
    for (size_t i = 0; i < arguments.size(); ++i) {
        vector[i] = text;
        std::memcpy(text, arguments[i].c_str(), (arguments[i].size() + 1) * sizeof(WCHAR));
        text += arguments[i].size() + 1;
    }
    vector[arguments.size()] = nullptr;
    *count = static_cast<int>(arguments.size());
    return vector;
}
