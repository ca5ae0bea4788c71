/*
 * Keeps a multi-column script with its presenter table and a list of the script's words, so that
 * word hits can be turned into marks in the script. Initialise fills a story from a copy of a
 * given script, and ReadFromStream from a stream that WriteToStream wrote. The words and their
 * positions are parallel lists: entry i of one belongs to entry i of the other, so both are
 * emptied, built and replaced together. An inner owner object answers the script's callbacks from
 * the story's own data.
 */
#include "kolvane/MultiColumnArchiveStory.h"

#include <algorithm>
#include <memory>

#include "kolvane/ExportFilter.h"
#include "kolvane/FieldStore.h"
#include "kolvane/MCLayout.h"
#include "kolvane/MultiColumnText.h"
#include "MCStoredData.h"
#include "text/WireStreamCounts.h"
#include "tavrel/ChainedException.h"
#include "tavrel/Stream.h"

// Registered under its name when the library loads: the archive-story factory makes the
// kind by that name.
IMPLEMENT_DYNCREATE(CMultiColumnArchiveStory, CArchiveStory)

namespace {

constexpr int kDefaultReadRate = 180;
// A position's record: section, column, line and item offset.
constexpr ULONGLONG kPositionBytes = 16;

} // namespace

// ---- The story's own owner.

CPresenterTable* CMultiColumnArchiveStory::COwner::GetPresenterTable() {
    return &m_story->m_presenters;
}

// The owner keeps no pointer to the new layout, so freeing it falls to the caller.
CMCLayout* CMultiColumnArchiveStory::COwner::CreateDefaultLayout() {
    auto* layout = new CMCLayout;
    layout->CreateDefault();
    return layout;
}

int CMultiColumnArchiveStory::COwner::GetDefaultReadRate() {
    return kDefaultReadRate;
}

// The status argument is left as the caller set it.
void CMultiColumnArchiveStory::COwner::GetClipStatus(GUID, eAudioClipEventStatus*) {}

void CMultiColumnArchiveStory::COwner::UpdateAudioEventStatusList(int, int) {}

// ---- The story.

CMultiColumnArchiveStory::CMultiColumnArchiveStory() = default;

// The script is duplicated, not shared, because each story deletes its own in the destructor.
CMultiColumnArchiveStory::CMultiColumnArchiveStory(const CMultiColumnArchiveStory& other)
    : CArchiveStory(other), m_presenters(other.m_presenters) {
    m_words.Copy(other.m_words);
    m_positions.Copy(other.m_positions);
    if (other.m_text != nullptr) {
        m_text = new CMultiColumnText(*other.m_text);
        // Bound to the source story, the copy would ask an object that may be gone.
        if (other.m_text->GetOwnerInterface() == &other.m_owner)
            m_text->ChangeOwnerInterface(&m_owner);
    }
}

CMultiColumnArchiveStory::~CMultiColumnArchiveStory() {
    delete m_text;
}

resultCode CMultiColumnArchiveStory::Initialise(const CFieldStore& fields, CMultiColumnText* text,
                                                CPresenterTable* presenters) {
    if (text == nullptr)
        return resultCode::MakeBugCheck("CMultiColumnArchiveStory::Initialise",
                                        "MultiColumnArchiveStory", __LINE__, nullptr);
    // Copied before the old script is deleted, so the story's own script may be passed in, and an
    // exception from the copying leaves the story as it was.
    auto copy = std::make_unique<CMultiColumnText>(*text);
    m_fields = fields;
    delete m_text;
    m_text = copy.release();
    // Without a table the story keeps the presenters it already has.
    if (presenters != nullptr)
        m_presenters = *presenters;
    m_words.RemoveAll();
    m_positions.RemoveAll();
    BuildWordList();
    return resultCode();
}

// Needs a script and two emptied lists; both callers see to that first.
void CMultiColumnArchiveStory::BuildWordList() {
    m_text->GenerateArchiveWordList(m_words, m_positions);
}

GUID CMultiColumnArchiveStory::GetClassID() {
    return CLSID_MultiColumnArchiveStory;
}

CArchiveStory* CMultiColumnArchiveStory::CreateClone() {
    return new CMultiColumnArchiveStory(*this);
}

void CMultiColumnArchiveStory::GetWordList(CArray<StringW, const WCHAR*>& words) {
    words.Copy(m_words);
}

void CMultiColumnArchiveStory::MarkHitsInText(const CArray<int, int>& wordIndexes) {
    if (m_text == nullptr)
        return;
    // Hit indexes count the entries of m_fieldRefMap first, then the script's words. With 3
    // entries there and 5 words, hits 3 to 7 mean words 0 to 4, while 2 and 8 are skipped.
    const int first = static_cast<int>(m_fieldRefMap.GetSize());
    const int count = static_cast<int>(std::min(m_words.GetSize(), m_positions.GetSize()));
    for (int hit : wordIndexes) {
        if (hit < first || hit - first >= count)
            continue;
        const int word = hit - first;
        // The document refuses a position outside its sections, columns, lines or items.
        m_text->MarkHit(m_positions[word], m_words[word].GetLength());
    }
}

// The story still owns the result, which is null before a script is set and dangles once
// Initialise or ReadFromStream replaces the script.
CTextObject* CMultiColumnArchiveStory::GetText() {
    return m_text;
}

int CMultiColumnArchiveStory::SupportsFilterExport() {
    return 1;
}

resultCode CMultiColumnArchiveStory::Export(CExportFilter* filter, CProgressSink* progress) {
    if (filter == nullptr)
        return resultCode::MakeBugCheck("CMultiColumnArchiveStory::Export",
                                        "MultiColumnArchiveStory", __LINE__, u"no filter");
    return filter->DoStandardExport(m_fields, m_text, progress, 0);
}

// Positions point into the script as it was when the list was built, so a changed script needs a
// new list before hits are marked.
void CMultiColumnArchiveStory::RegenerateWordList() {
    if (m_text == nullptr)
        return;
    m_words.RemoveAll();
    m_positions.RemoveAll();
    BuildWordList();
}

void CMultiColumnArchiveStory::SetOwnerInterfaceToNull() {
    if (m_text != nullptr)
        m_text->SetOwnerInterfaceToNull();
}

// The order of the parts must match ReadFromStream, which has no tags to find them by.
void CMultiColumnArchiveStory::WriteToStream(CStream& stream) {
    stream.write_uint32(kStoryVersion);
    if (m_text != nullptr) {
        m_text->WriteStream(stream);
    } else {
        // A story without a script stores an empty one.
        CMultiColumnText empty(&m_owner);
        empty.WriteStream(stream);
    }
    m_presenters.WriteStream(stream);
    stream.Write(m_words);
    stream.write_uint32(static_cast<DWORD>(m_positions.GetSize()));
    for (const CMCCursor& position : m_positions) {
        stream.write_uint32(static_cast<DWORD>(position.section));
        stream.write_uint32(static_cast<DWORD>(position.column));
        stream.write_uint32(static_cast<DWORD>(position.line));
        stream.write_uint32(static_cast<DWORD>(position.offset));
    }
}

// Everything is read into locals first, so an exception during reading leaves the story's members
// unchanged and frees the half-read script.
void CMultiColumnArchiveStory::ReadFromStream(CStream& stream) {
    DWORD version = 0;
    stream.read_uint32(version);
    if (version != kStoryVersion)
        ThrowInvalidVersionException("CMultiColumnArchiveStory", version, kStoryVersion);
    auto text = std::make_unique<CMultiColumnText>(&m_owner);
    text->ReadStream(stream);
    CPresenterTable presenters;
    presenters.ReadStream(stream);
    CArray<StringW, const WCHAR*> words;
    stream.Read(words);
    DWORD count = 0;
    stream.read_uint32(count);
    // Every word has its position; a list of another length would mark the wrong words.
    MCStoredData::Require(count == static_cast<DWORD>(words.GetSize()));
    // Widened to 64 bits before multiplying: a count of 0x10000000 needs 2^32 bytes, which 32 bits
    // would wrap to 0.
    WireStreamCounts::Require(stream, ULONGLONG{count} * kPositionBytes);
    CArray<CMCCursor, CMCCursor&> positions;
    for (DWORD i = 0; i < count; ++i) {
        DWORD section = 0, column = 0, line = 0, offset = 0;
        stream.read_uint32(section);
        stream.read_uint32(column);
        stream.read_uint32(line);
        stream.read_uint32(offset);
        CMCCursor position(static_cast<int>(section), static_cast<int>(column),
                           static_cast<int>(line), static_cast<int>(offset));
        positions.Add(position);
    }
    delete m_text;
    m_text = text.release();
    m_presenters = presenters;
    m_words.Copy(words);
    m_positions.Copy(positions);
}
