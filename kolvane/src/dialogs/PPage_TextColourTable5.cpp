/*
 * Edits the background and five text colours of a text colour table through CTextColourEntryPage.
 * The entries are constant, and their samples depend on one another: text is drawn on the
 * background being edited, and the background under the last text.
 */
#include "kolvane/ColourPages.h"
#include "kolvane/TextColourTable.h"
#include "dialogs/ColourEntries.h"
#include "KolvaneStrings.h"

namespace {

using dialogs::ColourEntry;
using dialogs::SampleRule;

template <int I> constexpr ColourEntry TextEntry(int radioId, UINT titleId) {
    return {radioId, titleId, [](const CTextColourTable& t) { return t.GetText(I); },
            [](CTextColourTable& t, COLORREF c) { t.SetText(I, c); },
            SampleRule::TextOnWorkingBackground};
}

// The background must stay entry 0: the text entries' samples stand on it.
constexpr ColourEntry kEntries[] = {
    {1089, IDS_COLOUR_BACKGROUND, [](const CTextColourTable& t) { return t.GetBackground(); },
     [](CTextColourTable& t, COLORREF c) { t.SetBackground(c); },
     SampleRule::BackgroundUnderLastText},
    TextEntry<0>(1091, IDS_COLOUR_NORMAL_TEXT),
    TextEntry<1>(1090, IDS_COLOUR_1),
    TextEntry<2>(1092, IDS_COLOUR_2),
    TextEntry<3>(1093, IDS_COLOUR_3),
    TextEntry<4>(1094, IDS_COLOUR_4),
};

constexpr dialogs::ColourEntryTrace kTrace{20, 26, 27, 28, 29, 30, 31, 23, 24, 21, 22, 25};

} // namespace

IMPLEMENT_DYNAMIC(PPage_TextColourTable5, CTextColourEntryPage)

BEGIN_MESSAGE_MAP(PPage_TextColourTable5, CTextColourEntryPage)
ON_BN_CLICKED(1089, &PPage_TextColourTable5::OnRadio)
ON_BN_CLICKED(1091, &PPage_TextColourTable5::OnRadio)
ON_BN_CLICKED(1090, &PPage_TextColourTable5::OnRadio)
ON_BN_CLICKED(1092, &PPage_TextColourTable5::OnRadio)
ON_BN_CLICKED(1093, &PPage_TextColourTable5::OnRadio)
ON_BN_CLICKED(1094, &PPage_TextColourTable5::OnRadio)
END_MESSAGE_MAP()

PPage_TextColourTable5::PPage_TextColourTable5(CTextColourTable* table)
    : CTextColourEntryPage(IDD_PPAGE_TEXT_COLOUR_TABLE5, table, kEntries,
                           static_cast<int>(std::size(kEntries)), 1, kTrace) {}
