// CMultiColumnText: the closed-caption text of the script column, fetched piece by piece.

#include <algorithm>

#include "kolvane/MCCharClasses.h"
#include "kolvane/MCEntry.h"
#include "kolvane/MCSection.h"
#include "kolvane/MultiColumnText.h"

namespace {

// The digit that gives a caption character its colour.
WCHAR ColourDigit(int colour) {
    // Colours 0 to 4 become '1' to '5', so colour 2 gives '3'. Other values give the control
    // character 0x000E.
    return colour >= 0 && colour <= 4 ? static_cast<WCHAR>(u'1' + colour) : WCHAR(0x000E);
}

bool IsHardReturn(const CMCItem& item) {
    return !item.IsString() && item.GetChar() == MC_HARD_RETURN;
}

// A control that stands on a line of its own, such as a presenter change.
bool IsForcedBreak(const CMCItem& item) {
    // Both properties are needed; a control that breaks on one side only does not end a caption
    // piece.
    return item.IsControl() && mcchForceBreakBefore(item.GetCode()) &&
           mcchForceBreakAfter(item.GetCode());
}

} // namespace

StringW CMultiColumnText::GetTarvoClosedCaptionString(int maxChars, int& section, int& line,
                                                      int& offset, int withColours) {
    // Section, line and offset are both the starting point and, on return, the place where the
    // next call goes on. Negative values count as 0. An empty text does not mean the end, since
    // blank lines and forced breaks also return one.
    const int start = std::max(0, section);
    int fromLine = std::max(0, line);
    const int fromOffset = std::max(0, offset);
    const int count = GetSectionCount();
    int chars = 0;
    bool counted = false;
    bool firstLine = true;
    StringW text;
    for (int s = start; s < count; ++s) {
        CMCSection* current = m_sections[s];
        const int column = current->GetScriptColumn();
        const int spacing = std::max(1, current->GetLineSpacing(column));
        const int lines = current->GetLineCount();
        if (lines == 0 || lines <= fromLine) {
            // The offset belonged to the line not found here.
            fromLine = 0;
            firstLine = false;
            continue;
        }
        // Steps start at fromLine, so a resumed line must be one that an earlier call returned to
        // stay on the column's spacing.
        for (int l = fromLine; l < lines; l += spacing) {
            const int first = firstLine ? fromOffset : 0;
            firstLine = false;
            CMCEntry* entry = current->GetEntry(column, l);
            if (entry == nullptr || entry->IsEmpty())
                continue;
            bool onlyControls = true;
            bool notPromptedSeen = false;
            for (int k = first; k < entry->GetCharCount(); ++k) {
                // Tested before the item is read, so item k is the first one of the next call. A
                // maxChars of 0 means no limit.
                if (maxChars != 0 && chars >= maxChars) {
                    section = s;
                    line = l;
                    offset = k;
                    return text;
                }
                const CMCItem& item = entry->Item(k);
                const __mc_item_flags flags = item.GetFlags();
                const bool hardReturn = IsHardReturn(item);
                const bool presenter = IsForcedBreak(item);
                // Items that are not prompted are skipped without being counted, but line ends and
                // forced breaks still act.
                if (flags.IsNotPrompted() && !hardReturn && !presenter) {
                    notPromptedSeen = true;
                    continue;
                }
                if (!item.IsControl())
                    onlyControls = false;
                // Items that are not captioned use up the limit though they add no text. A hard
                // return or forced break marked this way does not end the piece.
                if (flags.IsNotCaptioned()) {
                    ++chars;
                    counted = true;
                    continue;
                }
                if (hardReturn) {
                    section = s;
                    line = l;
                    offset = k + 1;
                    // A line that held nothing but controls and unprompted items produces no blank
                    // caption; reading goes on with the next line.
                    if (onlyControls && notPromptedSeen)
                        continue;
                    return text;
                }
                if (presenter) {
                    section = s;
                    line = l;
                    // With text already counted, a break at the start of a line stays unread, and
                    // the next call returns it as a piece of its own. That call has counted
                    // nothing yet, so it moves on to offset 1.
                    offset = k == 0 && counted ? 0 : k + 1;
                    return text;
                }
                if (item.IsControl() || item.IsString())
                    continue;
                // The digit is not counted: with colours, a limit of 10 can return 20 characters.
                if (withColours)
                    text += ColourDigit(flags.GetColour());
                text += item.GetChar();
                ++chars;
                counted = true;
            }
        }
        fromLine = 0;
    }
    // The end is reported as a section beyond the count: with 3 sections it becomes 4, and a
    // further call from 4 gives 5.
    section = (start >= count ? start : count) + 1;
    line = 0;
    offset = 0;
    return text;
}
