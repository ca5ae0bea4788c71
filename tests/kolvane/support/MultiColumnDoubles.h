#pragma once

// Helpers of the multi-column tests: an owner that hands out a layout and a presenter
// table the test chooses, entries built from a short notation, and a document whose
// text sections read their settings from a registry of the test's own.

#include <cstdio>
#include <memory>
#include <string>

#include "kolvane/MCEntry.h"
#include "kolvane/MCLayout.h"
#include "kolvane/MCScriptOwnerInterface.h"
#include "kolvane/PresenterTable.h"
#include "support/RegistryFolder.h"

class TestOwner : public CMCScriptOwnerInterface {
public:
    TestOwner() { layout.CreateDefault(); }

    CPresenterTable presenters;
    CMCLayout layout;
    int readRate = 150;
    int layoutsMade = 0;

    CPresenterTable* GetPresenterTable() override { return &presenters; }
    CMCLayout* CreateDefaultLayout() override {
        ++layoutsMade;
        return new CMCLayout(layout);
    }
    int GetDefaultReadRate() override { return readRate; }
    void GetClipStatus(GUID, eAudioClipEventStatus*) override {}
    void UpdateAudioEventStatusList(int, int) override {}
};

// An entry from a notation: plain characters stand for themselves; "[" code "]" is a
// simple control (four hex digits, such as [F100]); "{" code data "}" is a complex
// control, its data up to the closing brace ("\1" for U+0001, "\n" for a line feed).
inline CMCEntry MakeEntry(const std::u16string& text, DWORD flags = 0) {
    CMCEntry entry;
    const __mc_item_flags f(flags);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'[') {
            const std::string hex(text.begin() + static_cast<long>(i) + 1,
                                  text.begin() + static_cast<long>(i) + 5);
            entry.InsertItem(entry.GetCharCount(), f,
                             static_cast<WCHAR>(std::stoi(hex, nullptr, 16)));
            i += 5;
        } else if (text[i] == u'{') {
            const size_t end = text.find(u'}', i);
            const std::string hex(text.begin() + static_cast<long>(i) + 1,
                                  text.begin() + static_cast<long>(i) + 5);
            std::u16string data(1, static_cast<char16_t>(std::stoi(hex, nullptr, 16)));
            for (size_t k = i + 5; k < end; ++k) {
                if (text[k] == u'\\' && k + 1 < end) {
                    data += text[k + 1] == u'1' ? u'\x0001' : u'\n';
                    ++k;
                } else {
                    data += text[k];
                }
            }
            entry.InsertItem(entry.GetCharCount(), f, data.c_str());
            i = end;
        } else {
            entry.InsertItem(entry.GetCharCount(), f, static_cast<WCHAR>(text[i]));
        }
    }
    return entry;
}

// The items' codes as text: a character, or "[code]" for a control.
inline std::u16string Codes(const CMCItemArray& items) {
    std::u16string out;
    for (const CMCItem& item : items) {
        if (item.IsControl() || item.IsString()) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "[%04X]", static_cast<unsigned>(item.GetCode()));
            out += std::u16string(buffer, buffer + 6);
        } else {
            out += static_cast<char16_t>(item.GetChar());
        }
    }
    return out;
}
