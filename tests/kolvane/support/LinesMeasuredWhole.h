#pragma once

// The stored lines of a multi-column document's one section, each with its size measured
// whole as the section measures its lines again: the direction read on from each column's top,
// line after line.

#include <functional>

#include "kolvane/MCEntry.h"
#include "kolvane/MCScriptDraw.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/TextColourTable.h"
#include "platform/Geometry.h"

// Calls visit(column, line, entry, whole) for each line that holds items, column by column.
inline void
ForEachLineMeasuredWhole(CMultiColumnText& document,
                         const std::function<void(int, int, const CMCEntry&, CSize)>& visit) {
    auto* section = static_cast<CMCTextSection*>(document.GetSection(0));
    CTextColourTable colours;
    colours.InitDefaultValues(1);
    CMCScriptDraw draw;
    draw.Initialise(colours, document.GetControlFont(), -1);
    draw.AttachText(&document);
    for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
        if (!section->ColumnEnabled(c))
            continue;
        __mc_direction_state dir;
        section->GetDirectionStatus(c, 0, dir);
        const int baseDir = document.GetBaseDirection(c);
        for (int k = 0; k < section->GetLineCount(); ++k) {
            const CMCEntry* entry = section->GetEntry(c, k);
            if (entry == nullptr || entry->IsEmpty())
                continue;
            visit(c, k, *entry,
                  draw.Editor_CalcDataStringSize(entry->GetArray(), section->GetSectionNumber(),
                                                 dir, baseDir));
        }
    }
}
