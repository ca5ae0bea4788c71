#pragma once

// CMultiColumnArchiveStory: a multi-column story as the story archive keeps it: its own
// copy of the script, the presenter table the script was written against, and the words
// of the archive's index with the position of each, so that hits found in the index can
// be marked in the text. The script asks the story's own owner-interface object for what
// a document asks its owner (the story's presenter table, the default layout, read rate
// 180, no clip status).
//
// Stream record of the kind's part (after the archive story's own, version 256): u32
// version, the script's record (that of an empty document when the story has none), the
// presenter table's record, the word list (CStream's string-array form), u32 position
// count, then each position as four u32: section, column, line, item offset. The word and
// position counts are equal.

#include "platform/Collections.h"
#include "platform/Types.h"
#include "kolvane/ArchiveStory.h"
#include "kolvane/Export.h"
#include "kolvane/MCCursor.h"
#include "kolvane/MCScriptOwnerInterface.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/ResultCode.h"
#include "tavrel/StringW.h"

class CFieldStore;
class CMultiColumnText;

class KOLVANE_API CMultiColumnArchiveStory : public CArchiveStory {
    DECLARE_DYNCREATE(CMultiColumnArchiveStory)
public:
    static constexpr DWORD kStoryVersion = 256;

    // No script, an empty presenter table, no words.
    CMultiColumnArchiveStory();
    // The copy's script is a copy of the source's, bound to the copy's own owner object
    // where the source's script was bound to the source's.
    CMultiColumnArchiveStory(const CMultiColumnArchiveStory& other);
    CMultiColumnArchiveStory& operator=(const CMultiColumnArchiveStory&) = delete;
    ~CMultiColumnArchiveStory() override;

    // Takes the fields, a copy of the text (replacing any script held) and of the
    // presenters (when given), and builds the word list. Without a text: a bug check,
    // nothing changed.
    resultCode Initialise(const CFieldStore& fields, CMultiColumnText* text,
                          CPresenterTable* presenters);

    GUID GetClassID() override;
    CArchiveStory* CreateClone() override;
    void GetWordList(CArray<StringW, const WCHAR*>& words) override;
    // Each hit less the field-reference map's size is a word index; the word's stored
    // position is marked for its length. Indexes outside the words, and positions outside
    // the script, mark nothing.
    void MarkHitsInText(const CArray<int, int>& wordIndexes) override;
    // The script (a CMultiColumnText), or null before one is made.
    CTextObject* GetText() override;
    int SupportsFilterExport() override;
    resultCode Export(CExportFilter* filter, CProgressSink* progress) override;
    // Builds the words and positions again from the script; nothing without one.
    void RegenerateWordList() override;

    CPresenterTable* GetPresenterTable() { return &m_presenters; }
    // The object the story's script asks what a document asks its owner.
    CMCScriptOwnerInterface* GetOwnerInterface() { return &m_owner; }
    // The position of each word of the list, in the same order.
    const CArray<CMCCursor, CMCCursor&>& GetWordPositions() const { return m_positions; }
    // Makes the script forget its owner, for when the owner object goes away.
    void SetOwnerInterfaceToNull();

protected:
    void WriteToStream(CStream& stream) override;
    // The story is replaced only when the whole record has been read.
    void ReadFromStream(CStream& stream) override;

private:
    class KOLVANE_API COwner : public CMCScriptOwnerInterface {
    public:
        explicit COwner(CMultiColumnArchiveStory* story) : m_story(story) {}
        CPresenterTable* GetPresenterTable() override;
        CMCLayout* CreateDefaultLayout() override;
        int GetDefaultReadRate() override;
        void GetClipStatus(GUID clip, eAudioClipEventStatus* status) override;
        void UpdateAudioEventStatusList(int value1, int value2) override;

    private:
        CMultiColumnArchiveStory* m_story;
    };

    void BuildWordList();

    CMultiColumnText* m_text = nullptr;
    CPresenterTable m_presenters;
    CArray<StringW, const WCHAR*> m_words;
    CArray<CMCCursor, CMCCursor&> m_positions;
    COwner m_owner{this};
};
