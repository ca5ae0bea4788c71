#include "kolvane/SCEntry.h"

#include <algorithm>
#include <utility>

#include "platform/Crt.h"
#include "kolvane/MCCharClasses.h"
#include "text/WireStreamCounts.h"
#include "tavrel/ChainedException.h"
#include "tavrel/Stream.h"

IMPLEMENT_DYNAMIC(CSCEntry, CObject)

namespace {

constexpr DWORD kVersion = 256;
// The smallest item record: a flag word and a character (or an empty string's count).
constexpr ULONGLONG kMinItemBytes = 6;

constexpr WCHAR kHardReturn = 0xF100;
constexpr WCHAR kShotLock = 0xF102;
constexpr WCHAR kLineCode = 0xF301;

// A character item that is text: no control flag and above the C0 controls.
bool IsPlain(const CMCItem& item) {
    return !item.IsString() && !item.IsControl() && item.GetChar() > 0x001F;
}

bool IsControlChar(const CMCItem& item, WCHAR code) {
    return !item.IsString() && item.IsControl() && item.GetChar() == code;
}

bool BreakBetween(const CMCItem& before, const CMCItem& after) {
    return mcchAllowBreakBefore(after.GetCode()) || mcchAllowBreakAfter(before.GetCode());
}

} // namespace

CSCEntry::CSCEntry() : m_alignment(0), m_size(0, 0), m_editPos(-1), m_promptPos(-1) {}

CSCEntry::CSCEntry(const CSCEntry& other)
    : CObject(), m_items(other.m_items), m_alignment(other.m_alignment), m_size(other.m_size),
      m_editPos(other.m_editPos), m_promptPos(other.m_promptPos) {}

CSCEntry& CSCEntry::operator=(const CSCEntry& other) {
    if (this != &other) {
        m_items = other.m_items;
        m_alignment = other.m_alignment;
        m_size = other.m_size;
        m_editPos = other.m_editPos;
        m_promptPos = other.m_promptPos;
    }
    return *this;
}

CSCEntry::~CSCEntry() = default;

// ---- Editing.

void CSCEntry::InsertItem(int pos, const __mc_item_flags& flags, WCHAR ch) {
    InsertItem(pos, CMCItem(flags, ch));
}

void CSCEntry::InsertItem(int pos, const __mc_item_flags& flags, const WCHAR* string) {
    InsertItem(pos, CMCItem(flags, string));
}

void CSCEntry::InsertItem(int pos, CMCItem item) {
    if (pos < 0)
        return;
    // InsertAt pads a position past the end with default items.
    m_items.InsertAt(pos, item);
}

void CSCEntry::DeleteItem(int index) {
    if (index < 0 || index >= GetCharCount())
        return;
    m_items.RemoveAt(index);
}

void CSCEntry::AppendHardReturn() {
    __mc_item_flags flags(MC_ITEM_CONTROL);
    if (!m_items.IsEmpty()) {
        flags = m_items[m_items.GetUpperBound()].GetFlags();
        flags.SetString(false);
        flags.SetControl(true);
    }
    m_items.Add(CMCItem(flags, kHardReturn));
}

void CSCEntry::Empty() {
    m_items.RemoveAll();
}

void CSCEntry::InsertDataAtStart(CArray<CMCItem>& items) {
    if (items.IsEmpty())
        return;
    CArray<CMCItem> joined;
    joined.Copy(items);
    joined.Append(m_items);
    m_items = std::move(joined);
}

void CSCEntry::AppendData(CArray<CMCItem>& items) {
    if (&items == &m_items) {
        const CArray<CMCItem> copy(items);
        m_items.Append(copy);
        return;
    }
    m_items.Append(items);
}

// ---- Queries.

BOOL CSCEntry::ContainsControl(WCHAR code) const {
    return std::any_of(m_items.begin(), m_items.end(), [code](const CMCItem& item) {
        return item.IsControl() && item.GetCode() == code;
    });
}

BOOL CSCEntry::ContainsControlChar(WCHAR code) const {
    return std::any_of(m_items.begin(), m_items.end(),
                       [code](const CMCItem& item) { return IsControlChar(item, code); });
}

BOOL CSCEntry::ContainsControlString(WCHAR code) const {
    return std::any_of(m_items.begin(), m_items.end(), [code](const CMCItem& item) {
        return item.IsString() && item.GetCode() == code;
    });
}

BOOL CSCEntry::ContainsAnyControl() const {
    return std::any_of(m_items.begin(), m_items.end(),
                       [](const CMCItem& item) { return item.IsControl(); });
}

BOOL CSCEntry::ForceBreakBefore() const {
    for (const CMCItem& item : m_items) {
        const bool lineCode = item.IsString() && item.GetCode() == kLineCode;
        if (!lineCode && !IsControlChar(item, kShotLock))
            return mcchForceBreakBefore(item.GetCode()) ? TRUE : FALSE;
    }
    return FALSE;
}

BOOL CSCEntry::ForceBreakAfter() const {
    if (m_items.IsEmpty())
        return FALSE;
    return mcchForceBreakAfter(m_items[m_items.GetUpperBound()].GetCode()) ? TRUE : FALSE;
}

// ---- Word-wrap chunks.

void CSCEntry::RemoveWrappableChunkFromEnd(CArray<CMCItem>& chunk) {
    const int count = GetCharCount();
    if (count == 0)
        return;
    if (count == 1) {
        chunk.RemoveAll();
        return;
    }
    int k = count - 1;
    while (k > 0 && !BreakBetween(m_items[k - 1], m_items[k]))
        --k;
    DisconnectSectionAtEnd(count - k, chunk);
}

int CSCEntry::GetFirstWrappableSection(CArray<CMCItem>& chunk) const {
    const int count = GetCharCount();
    int last = count - 1;
    for (int i = 0; i < count; ++i) {
        if (mcchAllowBreakAfter(m_items[i].GetCode()) ||
            (i + 1 < count && mcchAllowBreakBefore(m_items[i + 1].GetCode()))) {
            last = i;
            break;
        }
    }
    CArray<CMCItem> copy;
    for (int i = 0; i <= last; ++i)
        copy.Add(m_items[i]);
    chunk = std::move(copy);
    return 1;
}

void CSCEntry::DisconnectSectionAtStart(int n, CArray<CMCItem>& chunk) {
    if (n <= 0)
        return;
    n = std::min(n, GetCharCount());
    CArray<CMCItem> moved;
    for (int i = 0; i < n; ++i)
        moved.Add(m_items[i]);
    m_items.RemoveAt(0, n);
    chunk = std::move(moved);
}

void CSCEntry::DisconnectSectionAtEnd(int n, CArray<CMCItem>& chunk) {
    if (n <= 0)
        return;
    n = std::min(n, GetCharCount());
    const int first = GetCharCount() - n;
    CArray<CMCItem> moved;
    for (int i = first; i < GetCharCount(); ++i)
        moved.Add(m_items[i]);
    m_items.RemoveAt(first, n);
    chunk = std::move(moved);
}

// ---- Text.

int CSCEntry::GetAsSimpleString(StringW& text) const {
    for (const CMCItem& item : m_items) {
        if (IsPlain(item)) {
            text += item.GetChar();
        } else if (IsControlChar(item, kHardReturn)) {
            text += WCHAR(0x000D);
            text += WCHAR(0x000A);
        }
    }
    return 1;
}

int CSCEntry::GetAsPaddedString(StringW& text) const {
    for (const CMCItem& item : m_items)
        text += IsPlain(item) ? item.GetChar() : WCHAR(0x0020);
    return 1;
}

void CSCEntry::ConvertToWordsArray(CArray<StringW, const WCHAR*>& words) const {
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

// ---- Stream.

void CSCEntry::WriteStream(CStream& stream) const {
    stream.write_uint32(kVersion);
    stream.write_uint32(static_cast<DWORD>(m_alignment));
    stream.Write(m_size);
    stream.write_uint32(static_cast<DWORD>(m_editPos));
    stream.write_uint32(static_cast<DWORD>(m_promptPos));
    stream.write_uint32(static_cast<DWORD>(GetCharCount()));
    for (const CMCItem& item : m_items)
        item.WriteStream(stream);
}

void CSCEntry::ReadStream(CStream& stream) {
    DWORD version = 0;
    stream.read_uint32(version);
    if (version != kVersion)
        ThrowInvalidVersionException("CSCEntry", version, kVersion);
    DWORD alignment = 0, editPos = 0, promptPos = 0, count = 0;
    CSize size;
    stream.read_uint32(alignment);
    stream.Read(size);
    stream.read_uint32(editPos);
    stream.read_uint32(promptPos);
    stream.read_uint32(count);
    WireStreamCounts::Require(stream, ULONGLONG{count} * kMinItemBytes);
    // Read aside: a record that ends early leaves the paragraph as it was.
    CArray<CMCItem> items;
    items.SetSize(count);
    for (CMCItem& item : items)
        item.ReadStream(stream);
    m_items = std::move(items);
    m_alignment = static_cast<int>(alignment);
    m_size = size;
    m_editPos = static_cast<int>(editPos);
    m_promptPos = static_cast<int>(promptPos);
}
