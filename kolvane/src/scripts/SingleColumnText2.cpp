/*
 * Keeps a text of one column as an indexed list of paragraph slots, any of which may be empty, and
 * owns the paragraphs in them. Methods that add, remove or swap slots leave positions and total
 * heights alone, so CalculatePositions has to run afterwards to bring them up to date; CreateNew
 * does this for the first paragraph it makes. WriteStream and ReadStream carry the same record,
 * empty slots and stored totals included. CreatePromptText builds a separate prompt object from
 * this one and a copy of the owner's presenter table.
 */
#include "kolvane/SingleColumnText2.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "kolvane/PresenterTable.h"
#include "kolvane/SCTextOwnerInterface.h"
#include "kolvane/SingleColumnPromptText2.h"
#include "kolvane/SingleColumnText.h"
#include "kolvane/TextEventList.h"
#include "KolvaneStrings.h"
#include "text/WireStreamCounts.h"
#include "tavrel/ChainedException.h"
#include "tavrel/Stream.h"
#include "tavrel/UnicodeManager.h"

IMPLEMENT_DYNAMIC(CSingleColumnText2, CTextObject)

const GUID CSingleColumnText2::kClassId = {
    0x0ED28610, 0x7C91, 0x11D3, {0x9A, 0x9B, 0x00, 0xC0, 0x4F, 0x7D, 0xD9, 0x09}};

namespace {

// Written first and matched exactly on reading, so a change to the record's layout needs a new
// value and a reading path for records that carry this one.
constexpr DWORD kVersion = 256;
// The smallest slot of the record: its present flag.
constexpr ULONGLONG kMinSlotBytes = 4;
constexpr int kExportFontScaleFactor = 14;
constexpr int kPresenterNameField = 7;
constexpr int kRightToLeftAlignment = 2;

// Without a manager the answer is 0, left to right.
int LocaleRunsRightToLeft(WORD locale) {
    CUnicodeManager* manager = CUnicodeManager::GetObjectA();
    return manager != nullptr && manager->IsLocaleRTL(locale) ? 1 : 0;
}

// Sums of heights stop at the ends of the int range: positions stay in order however
// tall a record makes its entries.
int Saturated(long long value) {
    // For example 2147483000 + 1000 gives 2147484000, which comes back as 2147483647 instead of
    // wrapping to a negative position.
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

} // namespace

// The owner may be null; CreateNew and CreatePromptText test it before asking for the presenter
// table.
CSingleColumnText2::CSingleColumnText2(CSCTextOwnerInterface* owner)
    : m_owner(owner), m_defaultLocale(0), m_promptAdjustment(0), m_width(0), m_totalPromptHeight(0),
      m_totalEditHeight(0), m_versionStamp(0) {}

// The copy shares the owner but gets paragraphs of its own, so editing one document leaves the
// other's paragraphs alone.
CSingleColumnText2::CSingleColumnText2(const CSingleColumnText2& other)
    : CTextObject(), m_owner(other.m_owner), m_defaultFont(other.m_defaultFont),
      m_defaultLocale(other.m_defaultLocale), m_promptAdjustment(other.m_promptAdjustment),
      m_width(other.m_width), m_totalPromptHeight(other.m_totalPromptHeight),
      m_totalEditHeight(other.m_totalEditHeight), m_versionStamp(other.m_versionStamp) {
    m_entries.reserve(other.m_entries.size());
    // Empty slots are copied as empty slots, so each paragraph keeps its index.
    for (const auto& entry : other.m_entries)
        m_entries.push_back(entry ? std::make_unique<CSCEntry>(*entry) : nullptr);
}

CSingleColumnText2::~CSingleColumnText2() = default;

// ---- The text-object operations.

GUID CSingleColumnText2::GetClassID() {
    return kClassId;
}

UINT CSingleColumnText2::GetTypeNameIDS() {
    return IDS_SINGLE_COLUMN_TEXT;
}

// Order and widths must match ReadStream field by field. Signed values travel as their 32-bit
// pattern: -1 is written as 0xFFFFFFFF and cast back to -1 on reading.
void CSingleColumnText2::WriteStream(CStream& stream) {
    stream.write_uint32(kVersion);
    stream.write_uint16(m_defaultLocale);
    m_defaultFont.WriteStream(stream);
    stream.write_uint32(static_cast<DWORD>(m_width));
    stream.write_uint32(static_cast<DWORD>(m_promptAdjustment));
    stream.write_uint32(static_cast<DWORD>(m_totalEditHeight));
    stream.write_uint32(static_cast<DWORD>(m_totalPromptHeight));
    stream.write_uint32(m_versionStamp);
    stream.write_uint32(static_cast<DWORD>(m_entries.size()));
    for (const auto& entry : m_entries) {
        // The flag is written for an empty slot too, which keeps the indexes of later paragraphs.
        stream.write_uint32(entry ? 1 : 0);
        if (entry)
            entry->WriteStream(stream);
    }
}

void CSingleColumnText2::ReadStream(CStream& stream) {
    CCriticalLock lock(this);
    DWORD version = 0;
    stream.read_uint32(version);
    if (version != kVersion)
        ThrowInvalidVersionException("CSingleColumnText2", version, kVersion);
    // Everything is read aside first, so a record that fails leaves the document whole.
    WORD locale = 0;
    CFontDescriptor font;
    DWORD width = 0, adjustment = 0, editHeight = 0, promptHeight = 0, stamp = 0, count = 0;
    stream.read_uint16(locale);
    font.ReadStream(stream);
    stream.read_uint32(width);
    stream.read_uint32(adjustment);
    stream.read_uint32(editHeight);
    stream.read_uint32(promptHeight);
    stream.read_uint32(stamp);
    stream.read_uint32(count);
    // The count comes from the record, so it is checked against the stream before memory is
    // reserved for it. The product is made in 64 bits: a count of 0x40000000 asks for 0x100000000
    // bytes, where 32 bits would give 0.
    WireStreamCounts::Require(stream, ULONGLONG{count} * kMinSlotBytes);
    std::vector<std::unique_ptr<CSCEntry>> entries;
    entries.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        DWORD present = 0;
        stream.read_uint32(present);
        std::unique_ptr<CSCEntry> entry;
        if (present != 0) {
            entry = std::make_unique<CSCEntry>();
            entry->ReadStream(stream);
        }
        entries.push_back(std::move(entry));
    }
    // This destroys the paragraphs held until now, so pointers got earlier from GetEntry are no
    // longer valid.
    m_entries = std::move(entries);
    m_defaultLocale = locale;
    m_defaultFont = font;
    m_width = static_cast<int>(width);
    m_promptAdjustment = static_cast<int>(adjustment);
    m_totalEditHeight = static_cast<int>(editHeight);
    m_totalPromptHeight = static_cast<int>(promptHeight);
    m_versionStamp = stamp;
}

void CSingleColumnText2::ReadStreamVer13(CStream&) {}

// The caller receives the new object and has to delete it; nothing here keeps hold of it.
CTextObject* CSingleColumnText2::CreateCopy() {
    return new CSingleColumnText2(*this);
}

int CSingleColumnText2::CanExportToFilter() {
    return 1;
}

int CSingleColumnText2::GetExportFontScaleFactor() {
    return kExportFontScaleFactor;
}

resultCode CSingleColumnText2::ExportToFilter(CExportFilter*, const CFieldStore&, CProgressSink*) {
    return resultCode(rcSuccess);
}

resultCode CSingleColumnText2::ValidateData(CFontReplaceSink*, CProgressSink*, int, int&,
                                            CFieldStore&, int) {
    CCriticalLock lock(this);
    return resultCode(rcSuccess);
}

int CSingleColumnText2::CalculateFields(const CFieldStore&, CFieldWriteSink*) {
    CCriticalLock lock(this);
    return 0;
}

resultCode CSingleColumnText2::CalculateForChangedField(const CFieldStore&, int id) {
    return resultCode(id == kPresenterNameField ? rcSuccess : rcSilentFail);
}

void CSingleColumnText2::GetAutomationEvents(CTextEventList&) {}

void CSingleColumnText2::GetIndexWordList(CArray<StringW, const WCHAR*>&) {
    CCriticalLock lock(this);
}

// The paragraph index is ignored: the whole document takes its direction from the default locale.
int CSingleColumnText2::GetBaseDirection(int) {
    return LocaleRunsRightToLeft(m_defaultLocale);
}

WORD CSingleColumnText2::GetDefaultLocale() {
    return m_defaultLocale;
}

int CSingleColumnText2::BuildNaloScriptTokenList(int& count,
                                                 CArray<StringW, const WCHAR*>& tokens) {
    count = -1;
    tokens.RemoveAll();
    return 0;
}

void CSingleColumnText2::GetNaloScriptTokenArray(CArray<StringW, const WCHAR*>&) {}

void CSingleColumnText2::GetExtMarkerList(CTextEventList& markers) {
    markers.Empty();
}

// ---- Creation.

void CSingleColumnText2::CreateNew(int width, const CFontDescriptor& font, int addFirst,
                                   WORD locale) {
    CCriticalLock lock(this);
    m_width = width;
    m_promptAdjustment = 2;
    m_totalEditHeight = 0;
    m_totalPromptHeight = 0;
    CPresenterTable* presenters = m_owner != nullptr ? m_owner->GetPresenterTable() : nullptr;
    m_versionStamp = presenters != nullptr ? presenters->GetVersionStamp() : 0;
    // A locale of 0 asks for the current keyboard's. It must be settled before GetEntryCreate
    // runs, which reads m_defaultLocale to align the first paragraph.
    if (locale == 0) {
        CUnicodeManager* manager = CUnicodeManager::GetObjectA();
        locale = manager != nullptr ? manager->GetCurrentKeyboardLocale() : WORD{0};
    }
    m_defaultLocale = locale;
    m_defaultFont = font;
    if (addFirst) {
        GetEntryCreate(0);
        CalculatePositions();
    }
}

// ---- Paragraphs.

CSCEntry* CSingleColumnText2::GetEntry(int index) const {
    // Null means either an index out of range or an empty slot; compare with GetEntryCount to tell
    // them apart.
    if (index < 0 || index >= GetEntryCount())
        return nullptr;
    return m_entries[static_cast<size_t>(index)].get();
}

CSCEntry* CSingleColumnText2::GetEntryCreate(int index) {
    if (index < 0)
        return nullptr;
    if (CSCEntry* held = GetEntry(index))
        return held;
    auto entry = std::make_unique<CSCEntry>();
    int alignment = LocaleRunsRightToLeft(m_defaultLocale) ? kRightToLeftAlignment : 0;
    // The nearest paragraph above gives its alignment. With 3 slots and index 7 the search starts
    // at slot 2; if it finds none, the locale's alignment stays.
    for (int i = std::min(index - 1, GetEntryCount() - 1); i >= 0; --i) {
        if (m_entries[static_cast<size_t>(i)]) {
            alignment = m_entries[static_cast<size_t>(i)]->GetAlignment();
            break;
        }
    }
    entry->SetAlignment(alignment);
    // Slots in the gap are left empty: 3 slots and index 7 make 8, with 3 to 6 null.
    if (index >= GetEntryCount())
        m_entries.resize(static_cast<size_t>(index) + 1);
    m_entries[static_cast<size_t>(index)] = std::move(entry);
    return m_entries[static_cast<size_t>(index)].get();
}

void CSingleColumnText2::DeleteEntry(int index) {
    if (index < 0 || index >= GetEntryCount())
        return;
    // Destroys the paragraph and moves those after it down by one index.
    m_entries.erase(m_entries.begin() + index);
}

void CSingleColumnText2::RemoveEntry(int index) {
    DeleteEntry(index);
}

// Unlike DeleteEntry, this keeps the slot, so later indexes do not move. The caller must already
// hold the pointer, since it is not returned.
void CSingleColumnText2::SetEntryNull(int index) {
    if (index < 0 || index >= GetEntryCount())
        return;
    // The caller took the paragraph over: give up ownership without destroying it.
    static_cast<void>(m_entries[static_cast<size_t>(index)].release());
}

void CSingleColumnText2::InsertEntry(int index) {
    if (index < 0 || index > GetEntryCount())
        return;
    // The new slot is empty until GetEntryCreate fills it; an index equal to the count adds it at
    // the end.
    m_entries.insert(m_entries.begin() + index, nullptr);
}

void CSingleColumnText2::AppendEntry(CSCEntry* entry) {
    // Ownership is taken before the list grows, so the paragraph is freed if growing throws. A
    // null entry appends an empty slot.
    std::unique_ptr<CSCEntry> owned(entry);
    m_entries.push_back(std::move(owned));
}

void CSingleColumnText2::SwapEntries(int first, int second) {
    if (first < 0 || first >= GetEntryCount() || second < 0 || second >= GetEntryCount())
        return;
    // Only the pointers change places: each paragraph carries its old positions along until they
    // are recalculated.
    std::swap(m_entries[static_cast<size_t>(first)], m_entries[static_cast<size_t>(second)]);
}

// Empty slots count as empty text, and so does a document without slots.
bool CSingleColumnText2::IsEmpty() const {
    for (const auto& entry : m_entries)
        if (entry && !entry->IsEmpty())
            return false;
    return true;
}

// Stacks the paragraphs twice, the prompt stack adding m_promptAdjustment after each one, the last
// included. With heights 20 and 30 and an adjustment of 2, edit positions are 0 and 20 with a
// total of 50, prompt positions 0 and 22 with a total of 54. CreateNew calls this with the lock
// held, so the lock must allow nesting.
void CSingleColumnText2::CalculatePositions() {
    CCriticalLock lock(this);
    long long edit = 0;
    long long prompt = 0;
    for (const auto& entry : m_entries) {
        // An empty slot takes neither height nor adjustment.
        if (!entry)
            continue;
        entry->SetEditPos(Saturated(edit));
        entry->SetPromptPos(Saturated(prompt));
        const long long height = entry->GetSize().cy;
        // The running sum is clamped before each addition, so it stays far inside the 64-bit range
        // however many paragraphs follow.
        edit = Saturated(edit) + height;
        prompt = Saturated(prompt) + height + m_promptAdjustment;
    }
    m_totalEditHeight = Saturated(edit);
    m_totalPromptHeight = Saturated(prompt);
}

// ---- Import and the prompt text.

CImportTarget* CSingleColumnText2::CreateImportTarget(CSCTextOwnerInterface* owner,
                                                      CFieldStore* fields) {
    return CSingleColumnText::CreateImportTarget(owner, fields);
}

resultCode CSingleColumnText2::CreatePromptText(CPromptText*& result, int, int,
                                                const CFieldStore& fields) {
    auto prompt = std::make_unique<CSingleColumnPromptText2>();
    CPresenterTable* presenters = m_owner != nullptr ? m_owner->GetPresenterTable() : nullptr;
    // Without an owner or a table, a default table is used. This copy lives only until the method
    // returns.
    const CPresenterTable table = presenters != nullptr ? *presenters : CPresenterTable();
    const resultCode answer = prompt->Initialise(this, fields, table);
    // On failure the new prompt is destroyed here and result keeps its earlier value.
    if (answer.Failed())
        return answer;
    // From here the caller owns the prompt.
    result = prompt.release();
    return resultCode(rcSuccess);
}
