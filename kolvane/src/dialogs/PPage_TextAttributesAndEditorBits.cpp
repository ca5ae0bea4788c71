/*
 * Offers thirteen colours of a text colour table for editing, one radio button each. As in
 * PPage_TextAttributes, the behaviour comes from CTextColourEntryPage, and this code feeds it a
 * constant table that ties each radio to a title, a getter, a setter and a rule for drawing the
 * sample. The first two entries are the same as on that smaller page.
 */
#include "kolvane/ColourPages.h"
#include "kolvane/TextColourTable.h"
#include "dialogs/ColourEntries.h"
#include "KolvaneStrings.h"

namespace {

using dialogs::ColourEntry;
using dialogs::SampleRule;

// A colour of the table by its getter and setter.
#define COLOUR_ENTRY(radio, title, name, rule)                                                     \
    ColourEntry {                                                                                  \
        radio, title, [](const CTextColourTable& t) { return t.Get##name##Colour(); },             \
            [](CTextColourTable& t, COLORREF c) { t.Set##name##Colour(c); }, rule                  \
    }

// COLOUR_ENTRY pastes the name into both accessors, so NotCaptioned becomes GetNotCaptionedColour
// and SetNotCaptionedColour. The background is written out because its accessors, GetBackground
// and SetBackground, lack the Colour ending. The first three colours are shown as a background
// under normal text, the other ten as solid samples. The count is taken with std::size, so a new
// row needs no change in the constructor.
constexpr ColourEntry kEntries[] = {
    COLOUR_ENTRY(1095, IDS_COLOUR_NOT_CAPTIONED, NotCaptioned,
                 SampleRule::BackgroundUnderNormalText),
    COLOUR_ENTRY(1096, IDS_COLOUR_NOT_PROMPTED, NotPrompted, SampleRule::BackgroundUnderNormalText),
    COLOUR_ENTRY(1097, IDS_COLOUR_SELECTION, Selection, SampleRule::BackgroundUnderNormalText),
    COLOUR_ENTRY(1098, IDS_COLOUR_END_LINES, EndLine, SampleRule::Solid),
    COLOUR_ENTRY(1032, IDS_COLOUR_SEARCH_HITS, HitText, SampleRule::Solid),
    COLOUR_ENTRY(1033, IDS_COLOUR_SPELL_ERRORS, SpellingError, SampleRule::Solid),
    COLOUR_ENTRY(1058, IDS_COLOUR_URLS, URLText, SampleRule::Solid),
    ColourEntry{1059, IDS_COLOUR_BACKGROUND,
                [](const CTextColourTable& t) { return t.GetBackground(); },
                [](CTextColourTable& t, COLORREF c) { t.SetBackground(c); }, SampleRule::Solid},
    COLOUR_ENTRY(1060, IDS_COLOUR_SHOT_LOCKS, ShotLock, SampleRule::Solid),
    COLOUR_ENTRY(1061, IDS_COLOUR_PRESENTERS, PresenterText, SampleRule::Solid),
    COLOUR_ENTRY(1062, IDS_COLOUR_PRESENTER_BOXES, PresenterBox, SampleRule::Solid),
    COLOUR_ENTRY(1063, IDS_COLOUR_HIGHLIGHT_BOXES, HighlightBox, SampleRule::Solid),
    COLOUR_ENTRY(1034, IDS_COLOUR_STYLE_GUIDE_WORD, StyleGuideWord, SampleRule::Solid),
};

#undef COLOUR_ENTRY

constexpr dialogs::ColourEntryTrace kTrace{40, 46, 0, 47, 48, 49, 50, 41, 42, 43, 44, 45};

} // namespace

// The base class named here and in the message map must be CTextColourEntryPage: messages this map
// doesn't list are passed on to the base's map. A new row in kEntries also needs a line below with
// the same radio id.
IMPLEMENT_DYNAMIC(PPage_TextAttributesAndEditorBits, CTextColourEntryPage)

BEGIN_MESSAGE_MAP(PPage_TextAttributesAndEditorBits, CTextColourEntryPage)
ON_BN_CLICKED(1095, &PPage_TextAttributesAndEditorBits::OnRadio)
ON_BN_CLICKED(1096, &PPage_TextAttributesAndEditorBits::OnRadio)
ON_BN_CLICKED(1097, &PPage_TextAttributesAndEditorBits::OnRadio)
ON_BN_CLICKED(1098, &PPage_TextAttributesAndEditorBits::OnRadio)
ON_BN_CLICKED(1032, &PPage_TextAttributesAndEditorBits::OnRadio)
ON_BN_CLICKED(1033, &PPage_TextAttributesAndEditorBits::OnRadio)
ON_BN_CLICKED(1058, &PPage_TextAttributesAndEditorBits::OnRadio)
ON_BN_CLICKED(1059, &PPage_TextAttributesAndEditorBits::OnRadio)
ON_BN_CLICKED(1060, &PPage_TextAttributesAndEditorBits::OnRadio)
ON_BN_CLICKED(1061, &PPage_TextAttributesAndEditorBits::OnRadio)
ON_BN_CLICKED(1062, &PPage_TextAttributesAndEditorBits::OnRadio)
ON_BN_CLICKED(1063, &PPage_TextAttributesAndEditorBits::OnRadio)
ON_BN_CLICKED(1034, &PPage_TextAttributesAndEditorBits::OnRadio)
END_MESSAGE_MAP()

PPage_TextAttributesAndEditorBits::PPage_TextAttributesAndEditorBits(CTextColourTable* table)
    : CTextColourEntryPage(IDD_PPAGE_TEXT_ATTRIBUTES_AND_EDITOR_BITS, table, kEntries,
                           static_cast<int>(std::size(kEntries)), 0, kTrace) {}
