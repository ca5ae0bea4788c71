#pragma once

// How the logging doubles of the export and import protocols write a call and its
// arguments, so that an export and the import it drives can be compared line by line:
// "Name(arg,arg)". Printable ASCII stands for itself; any other unit is written <U+XXXX>.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "kolvane/ResultCode.h"
#include "kolvane/TextEvent.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/StringW.h"

namespace calltext {

inline std::string Unit(WCHAR c) {
    if (c >= 0x20 && c < 0x7F)
        return std::string(1, static_cast<char>(c));
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "<U+%04X>", static_cast<unsigned>(c));
    return buffer;
}

inline std::string Text(const WCHAR* text) {
    if (text == nullptr)
        return "(null)";
    std::string out;
    for (; *text != 0; ++text)
        out += Unit(*text);
    return out;
}

inline std::string Font(const CFontDescriptor& font) {
    std::string text(font.GetCombinedString());
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

// An event as its data string.
inline std::string Event(CTextEvent& event) {
    const StringW data = event.GetData();
    return Text(data);
}

inline std::string Guid(const GUID& g) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%08X-%04X-%04X", static_cast<unsigned>(g.Data1),
                  static_cast<unsigned>(g.Data2), static_cast<unsigned>(g.Data3));
    return buffer;
}

inline std::string Bytes(const unsigned char* data, DWORD count) {
    std::string out;
    char buffer[4];
    for (DWORD i = 0; data != nullptr && i < count; ++i) {
        std::snprintf(buffer, sizeof buffer, "%02X", data[i]);
        out += buffer;
    }
    return out;
}

// The answer of the call that has just been logged as calls.back(): the code chosen for
// its operation name, else answerCode from the index answerFrom on, else success.
struct AnswerRule {
    std::map<std::string, resultCodeNumber> byName;
    int from = -1;
    resultCodeNumber code = rcSuccess;

    resultCode For(const std::vector<std::string>& calls, const std::string& name) const {
        auto it = byName.find(name);
        if (it != byName.end())
            return resultCode(it->second);
        if (from >= 0 && static_cast<int>(calls.size()) - 1 >= from)
            return resultCode(code);
        return resultCode();
    }
};

} // namespace calltext
