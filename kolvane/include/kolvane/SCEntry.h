#pragma once

// CSCEntry: one paragraph of the paragraph model of single-column text
// (CSingleColumnText2), an array of text items (MCItem.h) in logical order: each character
// or control code carries its whole attribute set, and a control code with data is one
// string item. Besides copying and streaming, its editing, chunking and text operations
// serve the host's editors.
//
// Stream record, version 256: u32 version, u32 alignment, u32 size (cx in the low 16
// bits, cy in the high, each modulo 65,536), u32 edit position, u32 prompt position, u32
// item count, then each item's record (MCItem.h). Reading replaces what the entry holds;
// a record that fails to read throws and leaves the entry as it was.

#include "platform/Collections.h"
#include "platform/Geometry.h"
#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "kolvane/MCItem.h"
#include "tavrel/StringW.h"

class CStream;

class KOLVANE_API CSCEntry : public CObject {
    DECLARE_DYNAMIC(CSCEntry)
public:
    // No items, alignment 0, size 0 x 0, both positions -1.
    CSCEntry();
    CSCEntry(const CSCEntry& other);
    CSCEntry& operator=(const CSCEntry& other);
    ~CSCEntry() override;

    int GetCharCount() const { return static_cast<int>(m_items.GetSize()); }
    bool IsEmpty() const { return m_items.IsEmpty() != FALSE; }
    // No range check: 0 <= index < GetCharCount() is the caller's limit.
    CMCItem& Item(int index) { return m_items[index]; }
    const CMCItem& Item(int index) const { return m_items[index]; }
    const CArray<CMCItem>& GetArray() const { return m_items; }
    int GetAlignment() const { return m_alignment; }
    void SetAlignment(int alignment) { m_alignment = alignment; }
    CSize GetSize() const { return m_size; }
    void SetSize(SIZE size) { m_size = CSize(size.cx, size.cy); }
    // The measured height; 12 while nothing has measured the paragraph.
    int GetHeight() const { return m_size.cy == 0 ? 12 : m_size.cy; }
    int GetEditPos() const { return m_editPos; }
    void SetEditPos(int pos) { m_editPos = pos; }
    int GetPromptPos() const { return m_promptPos; }
    void SetPromptPos(int pos) { m_promptPos = pos; }

    // ---- Editing.

    // Makes the item (MCItem.h) and inserts it at pos. A position past the end first pads
    // the paragraph with default items (flags 0, character 0); a negative one inserts
    // nothing.
    void InsertItem(int pos, const __mc_item_flags& flags, WCHAR ch);
    void InsertItem(int pos, const __mc_item_flags& flags, const WCHAR* string);
    void InsertItem(int pos, CMCItem item);
    // Nothing for an index outside the items.
    void DeleteItem(int index);
    // U+F100 with the attributes of the last item (flag word 1 in an empty paragraph).
    void AppendHardReturn();
    void Empty();
    void InsertDataAtStart(CArray<CMCItem>& items);
    void AppendData(CArray<CMCItem>& items);

    // ---- Queries. A code is an item's character or its string's first unit.

    // Some control item (character or string) has the code.
    BOOL ContainsControl(WCHAR code) const;
    BOOL ContainsControlChar(WCHAR code) const;
    BOOL ContainsControlString(WCHAR code) const;
    BOOL ContainsAnyControl() const;
    // Whether the paragraph must break before its first item (leading line codes, U+F301,
    // and shot locks, U+F102, passed over) or after its last.
    BOOL ForceBreakBefore() const;
    BOOL ForceBreakAfter() const;

    // ---- Word-wrap chunks.

    // Moves the last wrappable chunk into chunk, replacing its content (the whole
    // paragraph when it has no break opportunity); a paragraph of one item keeps it and
    // empties chunk; an empty paragraph leaves chunk alone.
    void RemoveWrappableChunkFromEnd(CArray<CMCItem>& chunk);
    // Copies the items up to the first break opportunity (all when there is none) into
    // chunk; the paragraph is unchanged. Answers 1.
    int GetFirstWrappableSection(CArray<CMCItem>& chunk) const;
    // Move the first or last n items (at most all) into chunk, replacing its content;
    // n <= 0 does nothing.
    void DisconnectSectionAtStart(int n, CArray<CMCItem>& chunk);
    void DisconnectSectionAtEnd(int n, CArray<CMCItem>& chunk);

    // ---- Text. Each appends to its argument.

    // Plain characters, and CR LF for a hard return; answers 1.
    int GetAsSimpleString(StringW& text) const;
    // One unit per item: a plain character, else a blank; answers 1.
    int GetAsPaddedString(StringW& text) const;
    // The paragraph's words: letters and digits, punctuation dropped inside a word.
    void ConvertToWordsArray(CArray<StringW, const WCHAR*>& words) const;

    // ---- Stream (the record above).

    void WriteStream(CStream& stream) const;
    void ReadStream(CStream& stream);

private:
    CArray<CMCItem> m_items;
    int m_alignment;
    CSize m_size;
    int m_editPos;
    int m_promptPos;
};
