/*
 * Offers two colours of a text colour table, those for not captioned and not prompted text, as
 * radio buttons on a page run by CTextColourEntryPage. This code supplies only the table of
 * entries and the message routing; the base class gets both the entries and their count.
 */
#include "kolvane/ColourPages.h"
#include "kolvane/TextColourTable.h"
#include "dialogs/ColourEntries.h"
#include "KolvaneStrings.h"

namespace {

using dialogs::ColourEntry;
using dialogs::SampleRule;

// Each radio id here needs its own line in the message map below, or clicking it would not reach
// OnRadio.
constexpr ColourEntry kEntries[] = {
    {1095, IDS_COLOUR_NOT_CAPTIONED,
     [](const CTextColourTable& t) { return t.GetNotCaptionedColour(); },
     [](CTextColourTable& t, COLORREF c) { t.SetNotCaptionedColour(c); },
     SampleRule::BackgroundUnderNormalText},
    {1096, IDS_COLOUR_NOT_PROMPTED,
     [](const CTextColourTable& t) { return t.GetNotPromptedColour(); },
     [](CTextColourTable& t, COLORREF c) { t.SetNotPromptedColour(c); },
     SampleRule::BackgroundUnderNormalText},
};

constexpr dialogs::ColourEntryTrace kTrace{51, 57, 0, 58, 59, 60, 61, 52, 53, 54, 55, 56};

} // namespace

IMPLEMENT_DYNAMIC(PPage_TextAttributes, CTextColourEntryPage)

BEGIN_MESSAGE_MAP(PPage_TextAttributes, CTextColourEntryPage)
ON_BN_CLICKED(1095, &PPage_TextAttributes::OnRadio)
ON_BN_CLICKED(1096, &PPage_TextAttributes::OnRadio)
END_MESSAGE_MAP()

PPage_TextAttributes::PPage_TextAttributes(CTextColourTable* table)
    : CTextColourEntryPage(IDD_PPAGE_TEXT_ATTRIBUTES, table, kEntries,
                           static_cast<int>(std::size(kEntries)), 0, kTrace) {}
