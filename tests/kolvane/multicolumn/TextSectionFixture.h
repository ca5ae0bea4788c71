#pragma once

// A document of one text section on the recording back end, where a character of the
// section's font 0 is 10 pixels wide and 20 high (a hard return adds 8 pixels), with a
// drawer that measures for it; and a notation for a column's slots.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kolvane/MCScriptDraw.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/TextColourTable.h"
#include "kolvane/support/MultiColumnDoubles.h"
#include "platform/HostSettings.h"
#include "support/RegistryFolder.h"
#include "support/UnicodeManager.h"
#include "tavrel/FontDescriptor.h"

using Column = std::vector<std::u16string>;

// The layout the fixture starts from: column 3 and the script column 6, both 250 wide
// and single-spaced, every font 20 high.
inline CMCLayout TestLayout() {
    CMCLayout layout;
    layout.CreateTwoColumnDefault();
    layout.SetDefaultFont("DejaVu Sans", 20, -1);
    return layout;
}

// A slot: "" none; "-" an empty entry; "#" a locked entry (its text after the "#"); "*"
// a shot line (the shot lock, then its text); anything else as MakeEntry reads it.
inline void FillColumn(CMCTextSection& section, int column, const Column& slots) {
    CMCColumn* target = section.GetColumn(column);
    while (target->GetLineCount() > 0)
        target->RemoveEntry(0);
    for (const std::u16string& slot : slots) {
        if (slot.empty()) {
            target->AppendEntry(nullptr);
            continue;
        }
        std::u16string text = slot == u"-" ? u"" : slot;
        const bool locked = !text.empty() && text[0] == u'#';
        if (locked)
            text.erase(0, 1);
        else if (!text.empty() && text[0] == u'*')
            text.replace(0, 1, u"[F102]");
        auto* entry = new CMCEntry(MakeEntry(text));
        entry->SetLockState(locked ? 1 : 0);
        target->AppendEntry(entry);
    }
    section.UpdateIndex();
}

inline Column ColumnContents(CMCTextSection& section, int column) {
    Column out;
    const CMCColumn* target = section.GetColumn(column);
    for (int i = 0; target != nullptr && i < target->GetLineCount(); ++i) {
        const CMCEntry* entry = target->GetEntry(i);
        if (entry == nullptr) {
            out.push_back(u"");
            continue;
        }
        std::u16string text = Codes(entry->GetArray());
        if (text.rfind(u"[F102]", 0) == 0)
            text.replace(0, 6, u"*");
        if (entry->IsLocked())
            text.insert(0, u"#");
        out.push_back(text.empty() ? u"-" : text);
    }
    return out;
}

inline std::string ShowColumn(const Column& column) {
    std::string out;
    for (const std::u16string& slot : column)
        out += "|" + std::string(slot.begin(), slot.end());
    return out;
}

class TextSectionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        manager = StartUnicodeManager(0);
        manager->SetUnderlineSelectEnabled(0);
        manager->SetExtraLineHeight(0);
        colours.InitDefaultValues(0);
        document = std::make_unique<CMultiColumnText>(&owner);
        MakeDocument(TestLayout());
    }
    void TearDown() override { draw.DetachText(); }

    // Replaces the document's sections with one text section of the layout.
    void MakeDocument(const CMCLayout& layout) {
        draw.DetachText();
        document = std::make_unique<CMultiColumnText>(&owner);
        CMCLayout copy(layout);
        document->CreateEmptyText(&copy, u"test", 0x0409);
        section = static_cast<CMCTextSection*>(document->GetSection(0));
        ASSERT_EQ(section->MapFont(layout.GetFont(6)), 0);
        draw.Initialise(colours, layout.GetFont(6), -1);
        draw.AttachText(document.get());
    }

    // Every line's stored size as the editor measures it.
    void MeasureAll() {
        for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
            CMCColumn* column = section->GetColumn(c);
            for (int i = 0; column != nullptr && i < column->GetLineCount(); ++i) {
                if (CMCEntry* entry = column->GetEntry(i)) {
                    __mc_direction_state dir;
                    entry->SetSize(draw.Editor_CalcDataStringSize(entry->GetArray(), 0, dir, 0));
                }
            }
        }
        section->UpdateIndex();
    }

    void Fill(int column, const Column& slots) {
        FillColumn(*section, column, slots);
        MeasureAll();
    }
    Column Contents(int column) { return ColumnContents(*section, column); }

    RegistryFolder registry;
    TestOwner owner;
    CUnicodeManager* manager = nullptr;
    CTextColourTable colours;
    std::unique_ptr<CMultiColumnText> document;
    CMCTextSection* section = nullptr;
    CMCScriptDraw draw;
};
