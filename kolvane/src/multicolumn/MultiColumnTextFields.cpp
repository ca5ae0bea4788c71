// CMultiColumnText: the story fields computed from the script, the editor's split at the
// caret and sequential shot numbering.

#include "kolvane/FieldStore.h"
#include "kolvane/FieldWriteSink.h"
#include "kolvane/MCScriptDraw.h"
#include "kolvane/MCSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/TextColourTable.h"
#include "tavrel/CriticalObject.h"

namespace {

constexpr int kWordCountField = 10;
constexpr int kCharacterCountField = 637;
constexpr int kReadTimeField = 11;
constexpr int kSotField = 14;
constexpr int kVoiceOverField = 39;
constexpr int kAudioSotField = 601;
constexpr int kOutWordsField = 458;
constexpr int kCaptionsField = 515;
constexpr int kAudioEventsField = 279;
constexpr int kPresenterField = 7;

// The editor's figures before the caret and from it on.
constexpr int kBeforeWords = 82, kBeforeRead = 81, kBeforeSot = 95, kBeforeVoiceOver = 97;
constexpr int kAfterWords = 47, kAfterRead = 46, kAfterSot = 94, kAfterVoiceOver = 96;

// Running sums for one pass over the sections. They must start at zero, since the same object is
// handed from section to section by reference and is not reset in between.
struct Totals {
    int readTime = 0;
    int wordCount = 0;
    int sot = 0;
    int voiceOver = 0;
    int audio = 0;
    int characters = 0;
};

} // namespace

// Adds up the sections first and then writes the results through the sink. Without a sink nothing
// is written, the three texts are not built and the answer is 0; otherwise it is 1 if at least one
// SetValue reported a change.
int CMultiColumnText::CalculateFields(const CFieldStore& fields, CFieldWriteSink* sink) {
    CCriticalLock lock(this);
    // The sections work on a local copy of the owner's presenter table. An owner without a table
    // leaves the default-constructed one in use, so they get a valid pointer either way.
    CPresenterTable presenters;
    if (const CPresenterTable* owned = Owner()->GetPresenterTable())
        presenters = *owned;
    Totals t;
    for (CMCSection* section : m_sections) {
        // A section sets the character count to its own; the story's is their sum.
        int characters = 0;
        // Start 0, 0 with end -1, -1 asks for the whole section; CalculateEditorFields uses the
        // same arguments for sections the caret is not in.
        section->CalculateFields(0, 0, -1, -1, t.readTime, t.wordCount, t.sot, t.voiceOver, fields,
                                 &presenters, t.audio, characters);
        t.characters += characters;
    }
    if (sink == nullptr)
        return 0;
    int changed = 0;
    // The |= form evaluates its right side even when changed is already 1; a short-circuiting ||
    // would skip the writes after the first change.
    changed |= sink->SetValue(kWordCountField, t.wordCount) != 0;
    changed |= sink->SetValue(kCharacterCountField, t.characters) != 0;
    changed |= sink->SetValue(kReadTimeField, t.readTime) != 0;
    changed |= sink->SetValue(kSotField, t.sot) != 0;
    changed |= sink->SetValue(kVoiceOverField, t.voiceOver) != 0;
    changed |= sink->SetValue(kAudioSotField, t.audio) != 0;
    const StringW outWords = GetOutWords();
    const StringW captions = GetCaptions();
    const StringW audioEvents = GetAudioEvents();
    changed |= sink->SetValue(kOutWordsField, static_cast<const WCHAR*>(outWords)) != 0;
    changed |= sink->SetValue(kCaptionsField, static_cast<const WCHAR*>(captions)) != 0;
    // An empty audio list is not written, so the field keeps its earlier value, unlike the out
    // words and captions, which are written even when empty.
    if (!audioEvents.IsEmpty())
        changed |= sink->SetValue(kAudioEventsField, static_cast<const WCHAR*>(audioEvents)) != 0;
    return changed;
}

// Splits the story at the caret into two sets of totals. The caret's section is calculated twice,
// once up to the caret and once from it. With the caret in section 2 of 4, the first set takes
// sections 0 and 1 whole and the front of 2, the second takes the back of 2 and all of 3.
int CMultiColumnText::CalculateEditorFields(CMCCursor& caret, CFieldStore& fields) {
    CCriticalLock lock(this);
    CPresenterTable presenters;
    if (const CPresenterTable* owned = Owner()->GetPresenterTable())
        presenters = *owned;
    const int count = GetSectionCount();
    Totals before;
    // The bounds cover a caret outside the document: with a negative section this loop does not
    // run and the figures before the caret are 0; with a section past the end, all sections count
    // as before it.
    for (int i = 0; i <= caret.section && i < count; ++i) {
        if (i == caret.section)
            m_sections[i]->CalculateFields(0, 0, caret.line, caret.offset, before.readTime,
                                           before.wordCount, before.sot, before.voiceOver, fields,
                                           &presenters, before.audio, before.characters);
        else
            m_sections[i]->CalculateFields(0, 0, -1, -1, before.readTime, before.wordCount,
                                           before.sot, before.voiceOver, fields, &presenters,
                                           before.audio, before.characters);
    }
    int changed = 0;
    changed |= fields.SetValue(kBeforeWords, before.wordCount) != 0;
    changed |= fields.SetValue(kBeforeRead, before.readTime) != 0;
    changed |= fields.SetValue(kBeforeSot, before.sot) != 0;
    changed |= fields.SetValue(kBeforeVoiceOver, before.voiceOver) != 0;

    Totals after;
    // A negative caret section starts at 0 here, so the whole story counts as after the caret,
    // matching the zero totals from the first loop. A section past the end leaves these totals at
    // 0.
    for (int i = caret.section < 0 ? 0 : caret.section; i < count; ++i) {
        if (i == caret.section)
            m_sections[i]->CalculateFields(caret.line, caret.offset, -1, -1, after.readTime,
                                           after.wordCount, after.sot, after.voiceOver, fields,
                                           &presenters, after.audio, after.characters);
        else
            m_sections[i]->CalculateFields(0, 0, -1, -1, after.readTime, after.wordCount, after.sot,
                                           after.voiceOver, fields, &presenters, after.audio,
                                           after.characters);
    }
    changed |= fields.SetValue(kAfterWords, after.wordCount) != 0;
    changed |= fields.SetValue(kAfterRead, after.readTime) != 0;
    changed |= fields.SetValue(kAfterSot, after.sot) != 0;
    changed |= fields.SetValue(kAfterVoiceOver, after.voiceOver) != 0;
    return changed;
}

// Only the presenter field leads to a recalculation. For other ids the text is left alone and
// rcSilentFail is returned. The recalculation runs without a progress sink.
resultCode CMultiColumnText::CalculateForChangedField(const CFieldStore& fields, int id) {
    if (id != kPresenterField)
        return resultCode(rcSilentFail);
    RecalculateForChangedPresenterTable(fields, nullptr);
    return resultCode();
}

// shotNumber is passed by reference through the sections in document order, so the numbering runs
// on from one section to the next and the caller gets the final value back.
void CMultiColumnText::DASN_FirstColumnSequential(int& shotNumber) {
    CCriticalLock lock(this);
    CTextColourTable colours;
    colours.InitDefaultValues(1);
    CMCScriptDraw draw;
    draw.Initialise(colours, m_controlFont, -1);
    // The draw object is set up once and attached to this text for all sections; it must be
    // initialised and attached before the first section uses it, and is detached after the last.
    draw.AttachText(this);
    for (CMCSection* section : m_sections)
        section->DASN_FirstColumnSequential(draw, shotNumber);
    draw.DetachText();
}
