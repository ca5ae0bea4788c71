#pragma once

// An export filter for wire text: records every call of a text's export with its
// argument, and fails the call at a chosen index (counted from 0) with a chosen code.

#include <string>

#include "RecordingExportFilter.h"
#include "tavrel/FontDescriptor.h"

class RecordingWireFilter : public RecordingExportFilter {
public:
    int failAt = -1;
    resultCodeNumber failCode = rcBugCheck;

    resultCode SetBold(int on) override { return Record("bold " + std::to_string(on)); }
    resultCode SetUnderline(int on) override { return Record("underline " + std::to_string(on)); }
    resultCode SetItalic(int on) override { return Record("italic " + std::to_string(on)); }
    resultCode SetInverse(int on) override { return Record("inverse " + std::to_string(on)); }
    resultCode SetColour(int colour) override { return Record("colour " + std::to_string(colour)); }
    resultCode SetFontDescriptor(const CFontDescriptor& font) override {
        std::string text(font.GetCombinedString());
        for (char& c : text)
            if (c == '\n')
                c = ' ';
        return Record("font " + text);
    }
    resultCode WriteChar(WCHAR c) override {
        return Record(c < 0x80 ? std::string("char ") + static_cast<char>(c)
                               : "char U+" + std::to_string(c));
    }
    resultCode WriteHardReturn() override { return Record("return"); }

private:
    resultCode Record(const std::string& call) {
        calls.push_back(call);
        if (static_cast<int>(calls.size()) - 1 == failAt)
            return resultCode(failCode);
        return resultCode();
    }
};
