#pragma once

// An owner for single-column documents whose answers the test sets, and a fixture on the
// recording screen where a font of height 20 measures 10 units a character.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kolvane/FieldStore.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/SCTextOwnerInterface.h"
#include "kolvane/SingleColumnText.h"
#include "platform/HostSettings.h"
#include "support/RegistryFolder.h"
#include "support/UnicodeManager.h"
#include "tavrel/FontDescriptor.h"

class FakeSCOwner : public CSCTextOwnerInterface {
public:
    FakeSCOwner() { font = CFontDescriptor(u"20\n1\nArial\n"); }
    int width = 600;
    CPresenterTable table;
    CFontDescriptor font;
    int readRate = 180;

    int GetPromptWidth() override { return width; }
    CPresenterTable* GetPresenterTable() override { return &table; }
    CFontDescriptor GetDefaultFont() override { return font; }
    int GetDefaultReadRate() override { return readRate; }
};

class SingleColumnFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        manager = StartUnicodeManager(0);
    }
    void TearDown() override { manager->SetBIDIEnabled(0); }

    // A document whose lines hold the texts, measured, then wrapped to the width (the
    // owner's width becomes the same).
    void Fill(CSingleColumnText& text, const std::vector<std::u16string>& lines, int width) {
        text.CreateNew(width, owner.font, 0, 0x0409);
        for (const std::u16string& line : lines) {
            auto* entry = new SCTEntry;
            entry->SetData(StringW(line.data(), static_cast<int>(line.size())));
            text.InsertLine(text.GetLineCount(), entry);
        }
        // Measured at width 0, where nothing is cut or pulled.
        owner.width = 0;
        int rewrapped = 0;
        text.ValidateData(nullptr, nullptr, 1, rewrapped, fields, 0);
        owner.width = width;
        text.SetNewPromptWidth(width, fields);
    }

    static std::vector<std::u16string> Texts(CSingleColumnText& text) {
        std::vector<std::u16string> out;
        for (int i = 0; i < text.GetLineCount(); ++i) {
            const StringW& data = text.GetLine(i)->GetData();
            out.emplace_back(static_cast<const WCHAR*>(data),
                             static_cast<size_t>(data.GetLength()));
        }
        return out;
    }

    RegistryFolder registry;
    CUnicodeManager* manager = nullptr;
    FakeSCOwner owner;
    CFieldStore fields;
};
