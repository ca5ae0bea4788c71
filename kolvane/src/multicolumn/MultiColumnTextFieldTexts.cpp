// CMultiColumnText: the texts the field calculation writes into story fields: the out
// words, the planned captions and the audio clips.

#include <memory>

#include "kolvane/AudioClipTextEvent.h"
#include "kolvane/CGTextEvent.h"
#include "kolvane/MCEntry.h"
#include "kolvane/MCLayout.h"
#include "kolvane/MCSection.h"
#include "kolvane/MultiColumnText.h"

namespace {

constexpr int kMaxOutWords = 6;
constexpr int kMaxListed = 10;
const WCHAR kTooMany[] = u"< Too many to display >";

// The field values of a caption's data (the units after its code): every "D=" value, up
// to the line feed before the next "D=" or to the end of the data.
StringW CaptionValues(const StringW& data) {
    // The search for "D=" starts after the first line feed, so a "D=" in the first line is not
    // taken as a value. For "P\nS\nD=ab\nD=cd" the rest is "S\nD=ab\nD=cd"; the first value starts
    // at 4, the next "D=" is at 7, so 7 - 1 - 4 = 2 units give "ab", and the result is "ab, cd".
    const int firstBreak = data.Find(u'\n');
    if (firstBreak < 0)
        return StringW();
    const StringW rest = data.Mid(firstBreak + 1);
    StringW values;
    bool first = true;
    int pos = rest.Find(u"D=");
    while (pos >= 0) {
        const int start = pos + 2;
        const int next = rest.Find(u"D=", start);
        // Two markers with nothing between them would make the length below -1, so the list ends
        // here with the values found so far.
        if (next == start)
            break;
        const StringW value = next < 0 ? rest.Mid(start) : rest.Mid(start, next - 1 - start);
        // A flag rather than a test for empty text decides on the separator, because the first
        // value can itself be empty: "D=\nD=x" gives ", x".
        if (!first)
            values += u", ";
        values += value;
        first = false;
        pos = next;
    }
    return values;
}

} // namespace

// Walks backwards over sections, lines and words of the script column and puts each word in front
// of the text, so the last six words come out in reading order. Each word brings its own space,
// which leaves one at the end: a script ending in "good night" yields "... good night ". A shorter
// script returns all its words.
StringW CMultiColumnText::GetOutWords() {
    StringW text;
    int count = 0;
    for (int s = GetSectionCount() - 1; s >= 0; --s) {
        CMCSection* section = m_sections[s];
        const int column = section->GetScriptColumn();
        for (int line = section->GetLineCount() - 1; line >= 0; --line) {
            const CMCEntry* entry = section->GetEntry(column, line);
            if (entry == nullptr)
                continue;
            CArray<StringW, const WCHAR*> words;
            entry->ConvertToWordsArray(words);
            for (int w = static_cast<int>(words.GetSize()) - 1; w >= 0; --w) {
                text = words[w] + u' ' + text;
                if (++count == kMaxOutWords)
                    return text;
            }
        }
    }
    return text;
}

// Lists the caption events outside the script column, one per line as "profile, style: values".
// Sections and lines run forwards for captions but columns run from the highest index down, so two
// captions on one line appear with the higher column first.
StringW CMultiColumnText::GetCaptions() {
    StringW text;
    int count = 0;
    for (int s = GetSectionCount() - 1; s >= 0; --s) {
        CMCSection* section = m_sections[s];
        if (!section->IsMCTextSection() || section->GetLayout() == nullptr)
            continue;
        // The enabled columns and spacings are read from a local copy of the section's layout; the
        // null test above must come first because the pointer is dereferenced here.
        const CMCLayout layout(*section->GetLayout());
        const int scriptColumn = section->GetScriptColumn();
        const int lines = section->GetLineCount();
        for (int line = 0; line < lines; ++line) {
            for (int c = MC_MAX_COLUMNS - 1; c >= 0; --c) {
                if (!layout.Enabled(c) || c == scriptColumn)
                    continue;
                const int spacing = layout.GetLineSpacing(c);
                if (spacing > 1 && line % spacing != 0)
                    continue;
                const CMCEntry* entry = section->GetEntry(c, line);
                if (entry == nullptr)
                    continue;
                for (const CMCItem& item : entry->GetArray()) {
                    if (!item.IsString() || item.GetCode() != MC_CG_EVENT)
                        continue;
                    // The item's string begins with its code unit; the + 1 skips it, so data
                    // starts with the profile. The event maker further down gets the string with
                    // the code still in front.
                    const StringW data(item.GetString() + 1);
                    const int profileEnd = data.Find(u'\n');
                    const StringW profile = profileEnd < 0 ? data : data.Left(profileEnd);
                    StringW style;
                    // The style is the second line of the data. It stays empty when the data has
                    // one line, and runs to the end when no further line feed follows.
                    if (profileEnd >= 0) {
                        const int styleEnd = data.Find(u'\n', profileEnd + 1);
                        style = styleEnd < 0 ? data.Mid(profileEnd + 1)
                                             : data.Mid(profileEnd + 1, styleEnd - profileEnd - 1);
                    }
                    if (count > 0)
                        text += u'\n';
                    text += profile + u", " + style + u": " + CaptionValues(data);
                    if (GetShowCaptionAtForTimes()) {
                        // The event exists only to work out its times, and the unique_ptr frees it
                        // at the end of the block. If the data does not make a CCGTextEvent, both
                        // strings stay empty but the At and For labels are still written.
                        std::unique_ptr<CTextEvent> event(MakeTextEventFromData(item.GetString()));
                        StringW at;
                        StringW forTime;
                        if (auto* cg = dynamic_cast<CCGTextEvent*>(event.get()))
                            cg->GetAtAndFor(at, forTime);
                        StringW part;
                        part.Format(u" At: %s For: %s ", static_cast<const WCHAR*>(at),
                                    static_cast<const WCHAR*>(forTime));
                        text += part;
                    }
                    if (++count == kMaxListed) {
                        text += u'\n';
                        text += kTooMany;
                        return text;
                    }
                }
            }
        }
    }
    return text;
}

// Lists clip names in the order GetAudioControlEvents delivers them, each followed by a line feed.
// No more than ten are named; from the eleventh on, a single note stands for the rest.
StringW CMultiColumnText::GetAudioEvents() {
    CTypedPtrArray<CPtrArray, CAudioClipTextEvent*> events;
    GetAudioControlEvents(events);
    StringW text;
    const int count = static_cast<int>(events.GetSize());
    for (int i = 0; i < count && i < kMaxListed; ++i) {
        text += events[i]->GetClipName();
        text += u'\n';
    }
    if (count > kMaxListed)
        text += kTooMany;
    // The events have to be freed here, and this loop runs over the full count, not just the ten
    // that were listed.
    for (int i = 0; i < count; ++i)
        delete events[i];
    return text;
}
