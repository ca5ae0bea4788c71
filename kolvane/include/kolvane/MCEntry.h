#pragma once

// CMCEntry: one line of one column of a multi-column script, a run of items (MCItem.h) in
// logical order, with its alignment, measured size and shot-lock state. A simple control
// is a character item holding its U+F1xx code; a complex control is one string item, its
// U+F3xx code followed by its data (no closing code).
//
// Stream record (version 257): u32 version, u32 alignment, u32 size (width in the low 16
// bits, height in the high), u32 lock state, u32 item count, then each item's record
// (MCItem.h). Version 256 is read too: its items are 8 bytes each, the flag word as
// stored, the character and the extra word.

#include "platform/Collections.h"
#include "platform/Geometry.h"
#include "platform/Object.h"
#include "kolvane/Export.h"
#include "kolvane/MCItem.h"
#include "tavrel/StringW.h"

class CStream;

using CMCItemArray = CArray<CMCItem, const CMCItem&>;

inline constexpr WCHAR MC_HARD_RETURN = 0xF100;
inline constexpr WCHAR MC_MARKER = 0xF101;
inline constexpr WCHAR MC_SHOT_LOCK = 0xF102;
inline constexpr WCHAR MC_HIDDEN_BREAK = 0xF103;
inline constexpr WCHAR MC_HIDEABLE_BREAK = 0xF104;
inline constexpr WCHAR MC_HIDDEN_NO_BREAK = 0xF105;
inline constexpr WCHAR MC_NULL_MARK = 0xF106;
inline constexpr WCHAR MC_PRESENTER = 0xF300;
inline constexpr WCHAR MC_LINE_CODE = 0xF301;
inline constexpr WCHAR MC_SHOT_NUMBER = 0xF302;
inline constexpr WCHAR MC_CG_EVENT = 0xF305;
inline constexpr WCHAR MC_USER_EVENT = 0xF306;
inline constexpr WCHAR MC_CAMERA_CARD = 0xF320;
inline constexpr WCHAR MC_CAMERA_INFO = 0xF322;

class KOLVANE_API CMCEntry : public CObject {
    DECLARE_DYNAMIC(CMCEntry)
public:
    // No items, alignment 0, size 0 x 0, unlocked, needing Thai processing.
    CMCEntry();
    // Copies the items (with their strings), alignment, size and lock state; the copy
    // needs Thai processing.
    CMCEntry(const CMCEntry& other);
    // The same copy; the target's Thai-processing flag stays as it was.
    CMCEntry& operator=(const CMCEntry& other);
    ~CMCEntry() override;

    int GetCharCount() const { return static_cast<int>(m_items.GetSize()); }
    // No range check: 0 <= index < GetCharCount() is the caller's limit.
    CMCItem& Item(int index) { return m_items[index]; }
    const CMCItem& Item(int index) const { return m_items[index]; }
    const CMCItemArray& GetArray() const { return m_items; }
    BOOL IsEmpty() const { return m_items.IsEmpty(); }
    int GetAlignment() const { return m_alignment; }
    void SetAlignment(int alignment) { m_alignment = alignment; }
    CSize GetSize() const { return m_size; }
    void SetSize(CSize size) { m_size = size; }
    // The measured height; 12 while nothing has measured the line.
    int GetHeight() const { return m_size.cy == 0 ? 12 : m_size.cy; }
    BOOL IsLocked() const { return m_lockState != 0; }
    void SetLockState(int state) { m_lockState = state; }
    BOOL NeedsThaiProcessing() const { return m_needsThaiProcessing; }
    void SetToNeedThaiProcessing() { m_needsThaiProcessing = true; }
    void ProcessedForThai() { m_needsThaiProcessing = false; }

    // Removes every item; alignment, size and lock state stay.
    void Empty();
    // Back to the state of a new line, keeping the items' storage for later lines.
    void Reset();

    // ---- Editing. Each marks the line as needing Thai processing.

    // A character item: the string flag cleared, the control flag set exactly for a
    // control character, and the boxed flag cleared for a hard return. A position past
    // the end first pads the line with empty items.
    void InsertItem(int pos, const __mc_item_flags& flags, WCHAR ch);
    // A string item holding a copy of the string, with the control and string flags.
    void InsertItem(int pos, const __mc_item_flags& flags, const WCHAR* string);
    void InsertItem(int pos, const CMCItem& item);
    void DeleteItem(int pos);
    // U+F100 with the attributes of the last item (flag word 1 on an empty line). Leaves
    // the Thai-processing flag alone.
    void AppendHardReturn();
    void InsertDataAtStart(const CMCItemArray& items);
    void AppendData(const CMCItemArray& items);
    // Takes the items over and leaves the array empty; an empty line takes the array's
    // storage and hands its own back.
    void AppendData(CMCItemArray&& items);
    // Move the first or last n items into out, replacing its content; 0 does nothing.
    void DisconnectSectionAtStart(int n, CMCItemArray& out);
    void DisconnectSectionAtEnd(int n, CMCItemArray& out);
    // Moves the last wrappable chunk into out (the whole line when it has no break
    // opportunity); a line of one item keeps it and empties out; an empty line leaves out
    // alone.
    void RemoveWrappableChunkFromEnd(CMCItemArray& out);
    // Copies the first wrappable chunk into out; answers 1.
    int GetFirstWrappableSection(CMCItemArray& out) const;
    // How many items GetFirstWrappableSection gives.
    int GetFirstWrappableSectionLength() const;

    // ---- Queries.

    // Whether the line must break before its first item (a leading line code or shot lock
    // is passed over) or after its last.
    BOOL ForceBreakBefore() const;
    BOOL ForceBreakAfter() const;
    BOOL IsLastWordBrokenUp() const { return ForceBreakAfter(); }
    // Only white space and hard returns.
    BOOL IsBlankLine() const;
    BOOL LocksOtherColumns() const { return ContainsControlChar(MC_SHOT_LOCK); }
    BOOL ContainsControl(WCHAR code) const;
    BOOL ContainsControlChar(WCHAR code) const;
    BOOL ContainsControlString(WCHAR code) const;
    BOOL ContainsAutomationControl() const;
    BOOL ContainsAnyControl() const;
    // The last string item holding an automation control; -1 when none.
    int GetAutomationEventOffset() const;
    // The first item's flag word; 0 for an empty line (out untouched).
    int GetColumnTopState(__mc_item_flags& out) const;

    // ---- Plain text. The first three append to out and answer 1.

    // Plain characters only; a hard return gives CR LF when withReturns is set.
    int GetAsSimpleString(StringW& out, int withReturns) const;
    // One position per item: anything but a plain character (or a hard return given as
    // CR LF) is a space.
    int GetAsPaddedString(StringW& out, int withReturns) const;
    // As padded text for searching, hidden word breaks left out; each caption or user
    // event whose data strings match pattern sets found and adds its item index to hits.
    int GetAsPaddedStringAndMatchAC(StringW& out, const WCHAR* pattern, bool& found,
                                    CArray<int, int>& hits, int wildcards) const;
    // Appends the line's words: letters and digits, punctuation dropped.
    void ConvertToWordsArray(CArray<StringW, const WCHAR*>& words) const;
    // A locked line's shot number ("!!" when it has none); empty for an unlocked line.
    StringW GetShotNoString() const;
    // The camera and position of the last camera card; 0 (outputs untouched) when none.
    int GetCameraControlInfo(StringW& camera, StringW& position) const;

    // ---- Stream. A version outside 256-257 throws with the entry unchanged; a record
    // that ends early throws with the items read so far kept.
    void WriteStream(CStream& stream) const;
    void ReadStream(CStream& stream);

private:
    void CopyFrom(const CMCEntry& other);
    void Changed() { m_needsThaiProcessing = true; }

    CMCItemArray m_items;
    int m_alignment;
    CSize m_size;
    int m_lockState;
    bool m_needsThaiProcessing;
};
