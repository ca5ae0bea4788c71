#pragma once

// CMCColumn: the line slots of one column of a text section. A slot holds an entry (one
// line) or nothing. With line spacing s every s-th slot holds a text line and the s - 1
// after it stay empty; InsertEntry and DeleteEntry work in groups of s, RemoveEntry and
// AppendEntry on single slots for callers that keep the grouping themselves. The column
// owns its entries.
//
// Stream record (version 256): u32 version, u32 column index, u32 line spacing, u32 slot
// count, then per slot u32 present flag and, when it is 1, the entry's record. A record
// whose index is not the column it is read for, or whose spacing is outside 1-3, is
// refused with "Data is corrupt.".

#include <memory>
#include <vector>

#include "platform/Object.h"
#include "kolvane/Export.h"
#include "kolvane/MCEntry.h"

class CMCTextSection;
class CStream;

class KOLVANE_API CMCColumn : public CObject {
    DECLARE_DYNAMIC(CMCColumn)
public:
    // Empty; the line spacing is the owner's for the column. createFirst puts an entry in
    // slot 0.
    CMCColumn(CMCTextSection* owner, int column, int createFirst);
    // Copies the index, the spacing and every slot (each entry copied).
    CMCColumn(CMCTextSection* owner, const CMCColumn& other);
    CMCColumn(const CMCColumn&) = delete;
    CMCColumn& operator=(const CMCColumn&) = delete;
    ~CMCColumn() override;

    CMCTextSection* GetOwner() const { return m_owner; }
    int GetColumnIndex() const { return m_column; }
    int GetLineSpacing() const { return m_lineSpacing; }
    // The number of slots.
    int GetLineCount() const { return static_cast<int>(m_slots.size()); }
    // Null for an empty slot or outside the column.
    CMCEntry* GetEntry(int line) const;
    // The slot's entry, made when there is none: it takes the alignment of the nearest
    // entry above, or is right-aligned in a document whose default locale runs right to
    // left. The column grows as needed. Null for a negative line.
    CMCEntry* GetEntryCreate(int line);
    // Deletes the spacing group of slots from line on (fewer at the end of the column).
    void DeleteEntry(int line);
    // Inserts a spacing group of empty slots before line (line may be the slot count).
    void InsertEntry(int line);
    // One slot, deleted with its entry.
    void RemoveEntry(int line);
    // Empties the slot without deleting its entry, which the caller has taken over.
    void SetEntryNull(int line);
    // Appends one slot holding entry (may be null); the column takes it over.
    void AppendEntry(CMCEntry* entry);
    void SwapEntries(int a, int b);
    // The height of the entry that starts the line's spacing group; 12 when there is none
    // or it is not measured.
    int GetLineHeight(int line) const;
    void Empty();
    // No slot holds an entry with items.
    BOOL IsEmpty() const;

    void WriteStream(CStream& stream) const;
    void ReadStream(CStream& stream);

private:
    bool Inside(int line) const { return line >= 0 && line < GetLineCount(); }

    std::vector<std::unique_ptr<CMCEntry>> m_slots;
    CMCTextSection* m_owner;
    int m_column;
    int m_lineSpacing;
};
