/*
 * Keeps one column of a text section as a list of line slots, each either empty or owning its
 * entry. Lines come in groups of m_lineSpacing slots: InsertEntry and DeleteEntry work on a
 * group's worth of slots, and a group's height is read from its first slot. GetEntryCreate makes
 * entries on demand, while GetEntry only looks, so its callers have to expect null. The stream
 * methods mark the empty slots too, which keeps line numbers the same after a round trip.
 */
#include "kolvane/MCColumn.h"

#include <algorithm>
#include <utility>

#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "multicolumn/MCStoredData.h"
#include "text/WireStreamCounts.h"
#include "tavrel/ChainedException.h"
#include "tavrel/Stream.h"
#include "tavrel/UnicodeManager.h"

IMPLEMENT_DYNAMIC(CMCColumn, CObject)

namespace {

constexpr DWORD kVersion = 256;
constexpr int kUnmeasuredHeight = 12;

// Groups of zero slots would never advance: a layout without a spacing counts as single.
int UsableSpacing(int spacing) {
    return spacing < 1 ? 1 : spacing;
}

bool DocumentRunsRightToLeft(const CMCTextSection* owner) {
    CMultiColumnText* document = owner != nullptr ? owner->GetOwner() : nullptr;
    CUnicodeManager* manager = CUnicodeManager::GetObjectA();
    return document != nullptr && manager != nullptr &&
           manager->IsLocaleRTL(document->GetDefaultLocale());
}

} // namespace

CMCColumn::CMCColumn(CMCTextSection* owner, int column, int createFirst)
    : m_owner(owner), m_column(column),
      m_lineSpacing(UsableSpacing(owner != nullptr ? owner->GetLineSpacing(column) : 1)) {
    if (createFirst)
        GetEntryCreate(0);
}

CMCColumn::CMCColumn(CMCTextSection* owner, const CMCColumn& other)
    : CObject(), m_owner(owner), m_column(other.m_column), m_lineSpacing(other.m_lineSpacing) {
    m_slots.reserve(other.m_slots.size());
    // Empty slots are copied as empty slots, so each line keeps its number; entries are cloned,
    // not shared.
    for (const auto& slot : other.m_slots)
        m_slots.push_back(slot ? std::make_unique<CMCEntry>(*slot) : nullptr);
}

CMCColumn::~CMCColumn() {
    Empty();
}

CMCEntry* CMCColumn::GetEntry(int line) const {
    return Inside(line) ? m_slots[static_cast<size_t>(line)].get() : nullptr;
}

// Returns the entry at line, making it if the slot is empty or past the end; the column keeps
// ownership. A new entry takes the alignment of the nearest entry above, or 2 in a right-to-left
// document when there is none above.
CMCEntry* CMCColumn::GetEntryCreate(int line) {
    if (line < 0)
        return nullptr;
    if (CMCEntry* existing = GetEntry(line))
        return existing;
    auto entry = std::make_unique<CMCEntry>();
    const CMCEntry* above = nullptr;
    for (int i = std::min(line - 1, GetLineCount() - 1); i >= 0 && above == nullptr; --i)
        above = GetEntry(i);
    if (above != nullptr)
        entry->SetAlignment(above->GetAlignment());
    else if (DocumentRunsRightToLeft(m_owner))
        entry->SetAlignment(2);
    if (line >= GetLineCount())
        m_slots.resize(static_cast<size_t>(line) + 1);
    m_slots[static_cast<size_t>(line)] = std::move(entry);
    return m_slots[static_cast<size_t>(line)].get();
}

void CMCColumn::DeleteEntry(int line) {
    if (!Inside(line))
        return;
    const int count = std::min(m_lineSpacing, GetLineCount() - line);
    m_slots.erase(m_slots.begin() + line, m_slots.begin() + line + count);
}

void CMCColumn::InsertEntry(int line) {
    if (line < 0 || line > GetLineCount())
        return;
    for (int k = 0; k < m_lineSpacing; ++k)
        m_slots.insert(m_slots.begin() + line, nullptr);
}

void CMCColumn::RemoveEntry(int line) {
    if (Inside(line))
        m_slots.erase(m_slots.begin() + line);
}

// Gives up the entry without deleting it, so the pointer needs another owner; the slot itself
// stays and line numbers hold.
void CMCColumn::SetEntryNull(int line) {
    if (Inside(line))
        (void)m_slots[static_cast<size_t>(line)].release();
}

void CMCColumn::AppendEntry(CMCEntry* entry) {
    m_slots.emplace_back(entry);
}

void CMCColumn::SwapEntries(int a, int b) {
    if (Inside(a) && Inside(b))
        std::swap(m_slots[static_cast<size_t>(a)], m_slots[static_cast<size_t>(b)]);
}

int CMCColumn::GetLineHeight(int line) const {
    const CMCEntry* entry = GetEntry(line / m_lineSpacing * m_lineSpacing);
    return entry != nullptr ? entry->GetHeight() : kUnmeasuredHeight;
}

void CMCColumn::Empty() {
    m_slots.clear();
}

BOOL CMCColumn::IsEmpty() const {
    for (const auto& slot : m_slots)
        if (slot && !slot->IsEmpty())
            return FALSE;
    return TRUE;
}

void CMCColumn::WriteStream(CStream& stream) const {
    stream.write_DWORD(kVersion);
    stream.write_DWORD(static_cast<DWORD>(m_column));
    stream.write_DWORD(static_cast<DWORD>(m_lineSpacing));
    stream.write_DWORD(static_cast<DWORD>(m_slots.size()));
    for (const auto& slot : m_slots) {
        stream.write_DWORD(slot ? 1 : 0);
        if (slot)
            slot->WriteStream(stream);
    }
}

void CMCColumn::ReadStream(CStream& stream) {
    DWORD version = 0;
    stream.read_DWORD(version);
    if (version != kVersion)
        ThrowInvalidVersionException("CMCColumn", version, kVersion);
    DWORD column = 0;
    DWORD spacing = 0;
    stream.read_DWORD(column);
    stream.read_DWORD(spacing);
    // GetLineHeight divides by the spacing, so a stored value is checked before it is taken over.
    MCStoredData::Require(column == static_cast<DWORD>(m_column) &&
                          MCStoredData::IsLineSpacing(spacing));
    m_lineSpacing = static_cast<int>(spacing);
    Empty();
    DWORD count = 0;
    stream.read_DWORD(count);
    // A slot takes at least its 4-byte marker, so the count is held against the stream before any
    // slot is made; the 64-bit product keeps a huge count from wrapping.
    WireStreamCounts::Require(stream, ULONGLONG{count} * 4);
    for (DWORD i = 0; i < count; ++i) {
        DWORD present = 0;
        stream.read_DWORD(present);
        std::unique_ptr<CMCEntry> entry;
        if (present != 0) {
            entry = std::make_unique<CMCEntry>();
            entry->ReadStream(stream);
        }
        m_slots.push_back(std::move(entry));
    }
}
