#pragma once

// A multi-column document for the search and event tests: text sections with the default
// columns (1 shot, 2 camera, 6 script, 7 right), all single-spaced and spell-checked,
// filled line by line from the entry notation of MultiColumnDoubles.h.

#include <memory>
#include <string>

#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/support/MultiColumnDoubles.h"

inline CMCLayout SingleSpacedLayout() {
    CMCLayout layout;
    layout.CreateDefault();
    for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
        layout.SetLineSpacing(c, 1);
        layout.SetSpellChecked(c, layout.Enabled(c));
    }
    return layout;
}

class MCScriptBuilder {
public:
    explicit MCScriptBuilder(CMCScriptOwnerInterface* owner) : doc(owner) {}

    CMCTextSection& AddSection(const CMCLayout& layout = SingleSpacedLayout()) {
        auto* section = new CMCTextSection(&doc, layout);
        doc.AppendSection(section);
        doc.UpdateIndex();
        return *section;
    }
    CMCTextSection& Section(int index) {
        return *static_cast<CMCTextSection*>(doc.GetSection(index));
    }
    // Replaces the entry at the slot; locked sets its lock state.
    CMCEntry* Put(int section, int column, int line, const std::u16string& text,
                  bool locked = false) {
        CMCTextSection& s = Section(section);
        CMCEntry* entry = s.GetEntryCreate(column, line);
        *entry = MakeEntry(text);
        entry->SetLockState(locked ? 1 : 0);
        s.UpdateIndex();
        return entry;
    }

    CMultiColumnText doc;
};
