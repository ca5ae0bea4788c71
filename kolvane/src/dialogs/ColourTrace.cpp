/*
 * Turns a trace line number into a readable message and hands it to the log target of a colour
 * table. The pages hold just the numbers, in ColourEntryTrace, and the texts live in one constant
 * table here. Nothing is kept between calls, and a call that has nowhere to write or no known
 * number ends silently.
 */
#include <string>

#include "kolvane/TextColourTable.h"
#include "tavrel/LogTarget.h"
#include "dialogs/ColourEntries.h"

namespace dialogs {

namespace {

// The number is the search key and is unique in the table below. It is stored rather than taken
// from the position, because the numbering has a gap between 31 and 40.
struct Line {
    int number;
    const char* text;
};

// Every line's text after its number.
constexpr Line kLines[] = {
    {20, "PPage_TextColourTable5::Constructor"},
    {21, "PPage_TextColourTable5::RGBDataChanging"},
    {22, "PPage_TextColourTable5::RGBDataChanged"},
    {23, "PPage_TextColourTable5::RadioButtonChanging"},
    {24, "PPage_TextColourTable5::RadioButtonChanged"},
    {25, "KillActive"},
    {26, "PPage_TextColourTable5::Setting Active"},
    {27, "PPage_TextColourTable5::Active Set"},
    {28, "PPage_TextColourTable5::Updating Entry To Edit"},
    {29, "PPage_TextColourTable5::Entry To Edit Updated"},
    {30, "PPage_TextColourTable5::Update Text Colour Setting"},
    {31, "PPage_TextColourTable5::Text Colour Setting Updated"},
    {40, "PPage_TextAttributesAndEditorBits::Constructor"},
    {41, "PPage_TextAttributesAndEditorBits::Setting Selection Changing"},
    {42, "PPage_TextAttributesAndEditorBits::Setting Selection Changed"},
    {43, "PPage_TextAttributesAndEditorBits::Text Colour Changing"},
    {44, "PPage_TextAttributesAndEditorBits::Text Colour Changed"},
    {45, "PPage_TextAttributesAndEditorBits::Killing Active"},
    {46, "PPage_TextAttributesAndEditorBits::Setting Active"},
    {47, "PPage_TextAttributesAndEditorBits::Updating Entry to Edit"},
    {48, "PPage_TextAttributesAndEditorBits::Entry to Edit updated"},
    {49, "PPage_TextAttributesAndEditorBits::Updating Text Colour Setting"},
    {50, "PPage_TextAttributesAndEditorBits::Text Colour Setting Updated"},
    {51, "PPage_TextAttributes::Constructor"},
    {52, "PPage_TextAttributes::Setting Selection Changing"},
    {53, "PPage_TextAttributes::Setting Selection Changed"},
    {54, "PPage_TextAttributes::Text Colour Setting Changing"},
    {55, "PPage_TextAttributes::Text Colour Setting Changed"},
    {56, "PPage_TextAttributes::Kill Active"},
    {57, "PPage_TextAttributes::Set Active"},
    {58, "PPage_TextAttributes::Updating entry to edit"},
    {59, "PPage_TextAttributes::Entry to edit updated"},
    {60, "PPage_TextAttributes::Text colour settings updated"},
    {61, "PPage_TextAttributes::Updated text colour settings"},
    {62, "PPage_RGB_Palette_16::Constructor"},
    {63, "PPage_RGB_Palette_16::Commit Data"},
    {64, "PPage_RGB_Palette_16::Edit RGB"},
    {65, "PPage_RGB_Palette_16::On Init Dialog"},
    {66, "PPage_RGB_Palette_16::Init Dialog done"},
    {67, "PPage_RGB_Palette_16::Load RGB Control"},
};

} // namespace

void ColourTrace(const CTextColourTable* table, int line) {
    if (!table || !line || !table->GetLogTarget())
        return;
    // A linear search that ends at the first match. A number without an entry, such as 35, runs
    // through the whole table and logs nothing.
    for (const Line& l : kLines) {
        if (l.number != line)
            continue;
        const std::string text = std::to_string(line) + ". " + l.text;
        // Widens char by char without a code page, which is right only while the texts in the
        // table stay plain ASCII.
        const std::u16string wide(text.begin(), text.end());
        // The pointer belongs to the local string and is valid only until this function returns.
        table->GetLogTarget()->LogInfoMsg(wide.c_str());
        return;
    }
}

} // namespace dialogs
