/*
 * Holds one line of text as an array of items, each a character, a control code or a string that
 * begins with its code, along with the line's alignment, size and lock state. InsertItem,
 * DeleteItem, AppendData and the disconnect methods call Changed once the items are altered. The
 * section methods let wrapping move items from one line to another, cutting only where a break is
 * allowed. The query methods scan the items for codes, and the string methods flatten them to text
 * under differing rules for what is dropped or padded. The stream methods store the line and also
 * read an older item layout.
 */
#include "kolvane/MCEntry.h"

#include <memory>
#include <utility>

#include "platform/Crt.h"
#include "kolvane/CGTextEvent.h"
#include "kolvane/MCCharClasses.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/UserTextEvent.h"
#include "multicolumn/MCBreakOpportunities.h"
#include "text/WireStreamCounts.h"
#include "tavrel/ChainedException.h"
#include "tavrel/Stream.h"
#include "tavrel/WildCard.h"

IMPLEMENT_DYNAMIC(CMCEntry, CObject)

namespace {

constexpr DWORD kFirstVersion = 256;
constexpr DWORD kVersion = 257;
// The smallest item of each version: 8 bytes in 256; a flag word and a character (or an
// empty string's count) in 257.
constexpr DWORD kItemBytes256 = 8;
constexpr DWORD kMinItemBytes257 = 6;

constexpr WCHAR kCR = 0x000D;
constexpr WCHAR kLF = 0x000A;

// Control codes fill the range 0xF000 to 0xF3FF: masking with 0xFC00 drops the low ten bits, so
// 0xF3FF passes and 0xF400 does not.
bool IsControlChar(WCHAR ch) {
    return (ch & 0xFC00) == 0xF000;
}

// A character item without the control flag that is text rather than a C0 control.
bool IsPlain(const CMCItem& item) {
    return !item.IsString() && !item.IsControl() && item.GetChar() > 0x001F;
}

bool IsHardReturn(const CMCItem& item) {
    return !item.IsString() && item.IsControl() && item.GetChar() == MC_HARD_RETURN;
}

// Either neighbour alone can allow the break. ChunkEnds applies the same test, and the two have to
// agree for chunks taken off here to end where a search over those ends would cut.
bool BreakBetween(const CMCItem& before, const CMCItem& after) {
    return mcbreak::AllowBreakBefore(after.GetCode()) || mcbreak::AllowBreakAfter(before.GetCode());
}

} // namespace

CMCEntry::CMCEntry() : m_alignment(0), m_size(0, 0), m_lockState(0), m_needsThaiProcessing(true) {}

// CopyFrom does not carry the Thai processing flag, so a copy starts with it set whatever the
// source's flag is.
CMCEntry::CMCEntry(const CMCEntry& other) : CObject(), m_needsThaiProcessing(true) {
    CopyFrom(other);
}

CMCEntry& CMCEntry::operator=(const CMCEntry& other) {
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CMCEntry::~CMCEntry() = default;

void CMCEntry::CopyFrom(const CMCEntry& other) {
    m_items = other.m_items;
    m_alignment = other.m_alignment;
    m_size = other.m_size;
    m_lockState = other.m_lockState;
}

// Drops the items but keeps alignment, size and lock state; Reset is the one that returns
// everything to the constructor's values.
void CMCEntry::Empty() {
    m_items.RemoveAll();
    m_needsThaiProcessing = false;
}

// The string and control flags are worked out from ch, whatever the caller passed, so that they
// cannot disagree with the character. A hard return is never boxed.
void CMCEntry::InsertItem(int pos, const __mc_item_flags& flags, WCHAR ch) {
    __mc_item_flags itemFlags = flags;
    itemFlags.SetString(false);
    itemFlags.SetControl(IsControlChar(ch));
    if (ch == MC_HARD_RETURN)
        itemFlags.SetBoxed(false);
    InsertItem(pos, CMCItem(itemFlags, ch));
}

void CMCEntry::InsertItem(int pos, const __mc_item_flags& flags, const WCHAR* string) {
    InsertItem(pos, CMCItem(flags, string));
}

void CMCEntry::InsertItem(int pos, const CMCItem& item) {
    // InsertAt pads a position past the end with default (empty) items.
    m_items.InsertAt(pos, item);
    Changed();
}

void CMCEntry::DeleteItem(int pos) {
    m_items.RemoveAt(pos);
    Changed();
}

void CMCEntry::AppendHardReturn() {
    __mc_item_flags flags(MC_ITEM_CONTROL);
    // The return takes over the last item's flags, so it carries the formatting of the text it
    // ends; only the string and control flags are forced to suit a control character. An empty
    // line has nothing to copy and uses the bare control flag.
    if (!m_items.IsEmpty()) {
        flags = m_items[m_items.GetUpperBound()].GetFlags();
        flags.SetString(false);
        flags.SetControl(true);
    }
    m_items.Add(CMCItem(flags, MC_HARD_RETURN));
}

void CMCEntry::InsertDataAtStart(const CMCItemArray& items) {
    if (items.IsEmpty())
        return;
    CMCItemArray joined;
    joined.Copy(items);
    joined.Append(m_items);
    m_items = std::move(joined);
    Changed();
}

void CMCEntry::AppendData(const CMCItemArray& items) {
    if (items.IsEmpty())
        return;
    m_items.Append(items);
    Changed();
}

void CMCEntry::AppendData(CMCItemArray&& items) {
    if (items.IsEmpty())
        return;
    // An empty line takes the array whole and hands its own storage back.
    if (m_items.IsEmpty())
        m_items.Swap(items);
    else
        m_items.Append(std::move(items));
    Changed();
}

void CMCEntry::Reset() {
    m_items.RemoveAll();
    m_alignment = 0;
    m_size = CSize(0, 0);
    m_lockState = 0;
    m_needsThaiProcessing = true;
}

// Moves the first n items into out, replacing what it held. With n of zero or less both the line
// and out stay as they were; n must not exceed the item count.
void CMCEntry::DisconnectSectionAtStart(int n, CMCItemArray& out) {
    if (n <= 0)
        return;
    out.RemoveAll();
    for (int i = 0; i < n; ++i)
        out.Add(m_items[i]);
    m_items.RemoveAt(0, n);
    Changed();
}

void CMCEntry::DisconnectSectionAtEnd(int n, CMCItemArray& out) {
    if (n <= 0)
        return;
    out.RemoveAll();
    // With n above the item count this would be negative and index before the array, so callers
    // keep n within the line.
    const int first = GetCharCount() - n;
    for (int i = first; i < GetCharCount(); ++i)
        out.Add(m_items[i]);
    m_items.RemoveAt(first, n);
    Changed();
}

// Moves the last wrappable chunk into out. An empty line leaves out untouched, and a line with no
// break inside it is moved whole if it has two or more items.
void CMCEntry::RemoveWrappableChunkFromEnd(CMCItemArray& out) {
    const int count = GetCharCount();
    if (count == 0)
        return;
    // A lone item stays in the line and out comes back empty, which tells the caller that nothing
    // was taken.
    if (count == 1) {
        out.RemoveAll();
        return;
    }
    int k = count - 1;
    // Stops at the first item of the last chunk. With five items and one break, between the third
    // and fourth, k goes from 4 to 3 and the last two items move.
    while (k > 0 && !BreakBetween(m_items[k - 1], m_items[k]))
        --k;
    out.RemoveAll();
    DisconnectSectionAtEnd(count - k, out);
}

// Copies the first chunk and leaves the line unchanged, unlike the removing methods; the result is
// 1 even for an empty line.
int CMCEntry::GetFirstWrappableSection(CMCItemArray& out) const {
    out.RemoveAll();
    const int length = GetFirstWrappableSectionLength();
    for (int i = 0; i < length; ++i)
        out.Add(m_items[i]);
    return 1;
}

int CMCEntry::GetFirstWrappableSectionLength() const {
    const int count = GetCharCount();
    for (int i = 0; i < count; ++i) {
        // The last item has no follower to ask, hence the bound on i + 1. With five items and one
        // break between the third and fourth, i stops at 2 and the length is 3.
        if (mcbreak::AllowBreakAfter(m_items[i].GetCode()) ||
            (i < count - 1 && mcbreak::AllowBreakBefore(m_items[i + 1].GetCode())))
            return i + 1;
    }
    return count;
}

// Leading line codes and shot locks are looked past, and the first other item alone decides. A
// line holding nothing else forces no break.
BOOL CMCEntry::ForceBreakBefore() const {
    for (const CMCItem& item : m_items) {
        const bool lineCode = item.IsString() && item.GetCode() == MC_LINE_CODE;
        const bool shotLock =
            !item.IsString() && item.IsControl() && item.GetChar() == MC_SHOT_LOCK;
        if (!lineCode && !shotLock)
            return mcchForceBreakBefore(item.GetCode()) ? TRUE : FALSE;
    }
    return FALSE;
}

BOOL CMCEntry::ForceBreakAfter() const {
    if (m_items.IsEmpty())
        return FALSE;
    return mcchForceBreakAfter(m_items[m_items.GetUpperBound()].GetCode()) ? TRUE : FALSE;
}

// An empty line counts as blank, as does one of whitespace and hard returns. A string or any other
// control makes the line not blank.
BOOL CMCEntry::IsBlankLine() const {
    for (const CMCItem& item : m_items) {
        if (item.IsString())
            return FALSE;
        const bool space = !item.IsControl() && iswspace(item.GetChar());
        if (!space && !IsHardReturn(item))
            return FALSE;
    }
    return TRUE;
}

// Asks for the control flag whether the item is a character or a string. ContainsControlChar
// leaves strings out, and ContainsControlString takes strings alone and does not look at the flag.
BOOL CMCEntry::ContainsControl(WCHAR code) const {
    for (int i = GetCharCount() - 1; i >= 0; --i)
        if (m_items[i].IsControl() && m_items[i].GetCode() == code)
            return TRUE;
    return FALSE;
}

BOOL CMCEntry::ContainsControlChar(WCHAR code) const {
    for (int i = GetCharCount() - 1; i >= 0; --i)
        if (!m_items[i].IsString() && m_items[i].IsControl() && m_items[i].GetChar() == code)
            return TRUE;
    return FALSE;
}

BOOL CMCEntry::ContainsControlString(WCHAR code) const {
    for (int i = GetCharCount() - 1; i >= 0; --i)
        if (m_items[i].IsString() && m_items[i].GetCode() == code)
            return TRUE;
    return FALSE;
}

BOOL CMCEntry::ContainsAutomationControl() const {
    return GetAutomationEventOffset() >= 0 ? TRUE : FALSE;
}

BOOL CMCEntry::ContainsAnyControl() const {
    for (int i = GetCharCount() - 1; i >= 0; --i)
        if (m_items[i].IsControl())
            return TRUE;
    return FALSE;
}

// Searching from the end gives the last automation event when there are several; -1 means none,
// which ContainsAutomationControl relies on.
int CMCEntry::GetAutomationEventOffset() const {
    for (int i = GetCharCount() - 1; i >= 0; --i)
        if (m_items[i].IsString() && mcchIsAutomationControl(m_items[i].GetCode()))
            return i;
    return -1;
}

// On an empty line the result is 0 and out is left as the caller set it.
int CMCEntry::GetColumnTopState(__mc_item_flags& out) const {
    if (m_items.IsEmpty())
        return 0;
    out = m_items[0].GetFlags();
    return 1;
}

// Appends to out without clearing it. Strings, other controls and C0 characters vanish, so
// positions in the text do not match item positions; GetAsPaddedString keeps them.
int CMCEntry::GetAsSimpleString(StringW& out, int withReturns) const {
    for (const CMCItem& item : m_items) {
        if (IsPlain(item)) {
            out += item.GetChar();
        } else if (IsHardReturn(item) && withReturns) {
            out += kCR;
            out += kLF;
        }
    }
    return 1;
}

// Writes one character per item when withReturns is 0, so a text offset is also an item index: A,
// a shot lock and B give "A B", where GetAsSimpleString gives "AB". With returns, a hard return
// takes two characters and shifts what follows.
int CMCEntry::GetAsPaddedString(StringW& out, int withReturns) const {
    for (const CMCItem& item : m_items) {
        if (IsPlain(item)) {
            out += item.GetChar();
        } else if (IsHardReturn(item) && withReturns) {
            out += kCR;
            out += kLF;
        } else {
            out += WCHAR(' ');
        }
    }
    return 1;
}

// Builds padded text and also looks for pattern inside the line's CG and user events. The indexes
// of matching items are added to hits; found is only ever set, never cleared, so one flag can
// serve a run of lines.
int CMCEntry::GetAsPaddedStringAndMatchAC(StringW& out, const WCHAR* pattern, bool& found,
                                          CArray<int, int>& hits, int wildcards) const {
    for (int i = 0; i < GetCharCount(); ++i) {
        const CMCItem& item = m_items[i];
        if (IsPlain(item)) {
            out += item.GetChar();
            continue;
        }
        if (IsHardReturn(item)) {
            out += kCR;
            out += kLF;
            continue;
        }
        const WCHAR code = item.GetCode();
        // These break marks add no space, so a word with one inside it stays in one piece in the
        // text.
        if (!item.IsString() && item.IsControl() &&
            (code == MC_HIDDEN_BREAK || code == MC_HIDEABLE_BREAK || code == MC_HIDDEN_NO_BREAK))
            continue;
        out += WCHAR(' ');
        if (!item.IsString() || (code != MC_CG_EVENT && code != MC_USER_EVENT))
            continue;
        // The event is built just for this search, and unique_ptr frees it at the end of the turn.
        std::unique_ptr<CTextEvent> event(
            CMultiColumnText::MakeTextEventFromData(item.GetString()));
        StringW text;
        if (auto* cg = dynamic_cast<CCGTextEvent*>(event.get())) {
            for (int d = 0; d < cg->GetDataCount(); ++d) {
                text += cg->GetDataString(d);
                text += kCR;
                text += kLF;
            }
        } else if (auto* user = dynamic_cast<CUserTextEvent*>(event.get())) {
            for (int d = 0; d < user->GetDataCount(); ++d) {
                text += user->GetDataString(d);
                text += kCR;
                text += kLF;
            }
        }
        const int match = wildcards ? MatchWildCardString(text, pattern, 0)
                                    : MatchNonWildCardString(text, pattern, 0);
        if (match >= 0) {
            found = true;
            hits.Add(i);
        }
    }
    return 1;
}

// Whitespace, controls and strings end a word. Punctuation is skipped without ending it, so
// "don't" becomes "dont" and "a-b" becomes "ab".
void CMCEntry::ConvertToWordsArray(CArray<StringW, const WCHAR*>& words) const {
    StringW word;
    for (const CMCItem& item : m_items) {
        if (IsPlain(item) && !iswspace(item.GetChar())) {
            if (iswalnum(item.GetChar()))
                word += item.GetChar();
            continue;
        }
        if (word.GetLength() > 0)
            words.Add(word);
        word.Empty();
    }
    if (word.GetLength() > 0)
        words.Add(word);
}

// Gives an empty string for a line whose lock state is 0. Otherwise the last shot number item
// decides, or the line's plain text if there is no such item, and an empty outcome becomes "!!".
StringW CMCEntry::GetShotNoString() const {
    if (m_lockState == 0)
        return StringW();
    StringW result;
    bool foundNumber = false;
    for (int i = GetCharCount() - 1; i >= 0; --i) {
        const CMCItem& item = m_items[i];
        if (item.IsString() && item.GetCode() == MC_SHOT_NUMBER) {
            const WCHAR* text = item.GetString();
            // Unit 0 is the item's code, so the number starts at unit 2. Without the 0x0001 mark
            // the result stays empty and ends as "!!", since finding the item already rules out
            // the plain text.
            if (text[1] == 0x0001)
                result = text + 2;
            foundNumber = true;
            break;
        }
    }
    if (!foundNumber)
        GetAsSimpleString(result, 0);
    if (result.GetLength() == 0)
        result = u"!!";
    return result;
}

// Reads the last camera card, whose data after the code is split by line feeds: "A", LF, "B", LF,
// "C" gives camera A and position B, and the rest is ignored. Without a line feed it is all
// camera. Returns 0 with both outputs untouched if there is no card.
int CMCEntry::GetCameraControlInfo(StringW& camera, StringW& position) const {
    for (int i = GetCharCount() - 1; i >= 0; --i) {
        const CMCItem& item = m_items[i];
        if (!item.IsString() || item.GetCode() != MC_CAMERA_CARD)
            continue;
        const StringW data(item.GetString() + 1);
        const int firstLF = data.Find(kLF);
        if (firstLF < 0) {
            camera = data;
            position.Empty();
            return 1;
        }
        camera = data.Left(firstLF);
        const StringW rest = data.Mid(firstLF + 1);
        const int secondLF = rest.Find(kLF);
        position = secondLF < 0 ? rest : rest.Left(secondLF);
        return 1;
    }
    return 0;
}

void CMCEntry::WriteStream(CStream& stream) const {
    stream.write_DWORD(kVersion);
    stream.write_DWORD(static_cast<DWORD>(m_alignment));
    stream.Write(m_size);
    stream.write_DWORD(static_cast<DWORD>(m_lockState));
    stream.write_DWORD(static_cast<DWORD>(m_items.GetSize()));
    for (const CMCItem& item : m_items)
        item.WriteStream(stream);
}

void CMCEntry::ReadStream(CStream& stream) {
    DWORD version = 0;
    stream.read_DWORD(version);
    if (version < kFirstVersion || version > kVersion)
        ThrowInvalidVersionException("CMCEntry", version, kVersion);
    Empty();
    DWORD alignment = 0;
    stream.read_DWORD(alignment);
    m_alignment = static_cast<int>(alignment);
    stream.Read(m_size);
    DWORD lockState = 0;
    stream.read_DWORD(lockState);
    m_lockState = static_cast<int>(lockState);
    DWORD count = 0;
    stream.read_DWORD(count);
    // The count is held against the stream at the smallest size an item can have: 1000 items ask
    // for 8000 bytes in version 256 and 6000 in 257. Widening to 64 bits first keeps the product
    // from wrapping.
    WireStreamCounts::Require(
        stream, ULONGLONG{count} * (version == kFirstVersion ? kItemBytes256 : kMinItemBytes257));
    for (DWORD i = 0; i < count; ++i) {
        if (version == kFirstVersion) {
            DWORD flags = 0;
            WORD ch = 0;
            WORD extra = 0;
            stream.read_DWORD(flags);
            stream.read_WORD(ch);
            stream.read_WORD(extra);
            // This version carries no strings: an item marked as one is read as the
            // character it holds.
            CMCItem item(__mc_item_flags(flags), static_cast<WCHAR>(ch));
            item.SetFlags(__mc_item_flags(flags));
            item.SetExtra(extra);
            m_items.Add(item);
        } else {
            CMCItem item;
            item.ReadStream(stream);
            m_items.Add(item);
        }
    }
    Changed();
}
