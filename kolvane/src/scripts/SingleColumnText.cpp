// The single-column document: its lines, positions, streams, queries and factories. The
// layout, field and validation operations are in SingleColumnTextLayout.cpp.

#include "kolvane/SingleColumnText.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "kolvane/ExtMarkerTextEvent.h"
#include "kolvane/FieldStore.h"
#include "kolvane/PowerPointTextEvent.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/ScriptCharClasses.h"
#include "kolvane/ScriptControlChars.h"
#include "kolvane/SingleColumnPromptText.h"
#include "kolvane/TR55TextEvent.h"
#include "kolvane/TextEventList.h"
#include "KolvaneStrings.h"
#include "scripts/ScriptElementScanner.h"
#include "text/WireStreamCounts.h"
#include "tavrel/ChainedException.h"
#include "tavrel/Stream.h"
#include "tavrel/BidiReorder.h"
#include "tavrel/UnicodeManager.h"

IMPLEMENT_DYNAMIC(CSingleColumnText, CTextObject)

const GUID CSingleColumnText::kClassId = {
    0x42619480, 0x9AE3, 0x11D1, {0xBD, 0x7B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

namespace {

// Version 256 has no version stamp and 257 adds it. Version 258 is taken by ReadStreamVer13 alone
// and is read with the layout of 257.
constexpr DWORD kFirstVersion = 256;
constexpr DWORD kVersion = 257;
constexpr DWORD kLastVer13Version = 258;
// The smallest line record: an empty text (its length word) and four words.
constexpr ULONGLONG kMinLineBytes = 18;
constexpr int kExportFontScaleFactor = 14;
// The line array grows by this many pointers at a time, which keeps reallocations rare while lines
// are added one by one.
constexpr int kGrowBy = 8192;

// The owner of a document that has none.
class CFallbackOwner : public CSCTextOwnerInterface {
public:
    int GetPromptWidth() override { return 0; }
    // Never null here, but another owner may answer null, so callers still test the result.
    CPresenterTable* GetPresenterTable() override { return &m_presenters; }
    CFontDescriptor GetDefaultFont() override { return CFontDescriptor(); }
    int GetDefaultReadRate() override { return 0; }

private:
    CPresenterTable m_presenters;
};

// One instance serves all documents without an owner, so they share its presenter table.
CFallbackOwner& FallbackOwner() {
    static CFallbackOwner owner;
    return owner;
}

// A result of 0 means that no manager was there to ask.
WORD CurrentKeyboardLocale() {
    CUnicodeManager* manager = CUnicodeManager::GetObjectA();
    return manager != nullptr ? manager->GetCurrentKeyboardLocale() : WORD{0};
}

// Without a manager, text counts as left to right.
int LocaleRunsRightToLeft(WORD locale) {
    CUnicodeManager* manager = CUnicodeManager::GetObjectA();
    return manager != nullptr && manager->IsLocaleRTL(locale) ? 1 : 0;
}

// Sums of heights stop at the ends of the int range: positions stay in order however
// tall a hostile record makes its lines.
int Saturated(long long value) {
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

// Multiplies in double and drops the fraction: position 33 at spacing 1.25 is 41.25 and gives 41.
int ScaledScanLine(int position, float spacing) {
    const double scaled = static_cast<double>(position) * static_cast<double>(spacing);
    // Only NaN differs from itself. It would pass both range tests below and reach a cast that is
    // undefined for it.
    if (scaled != scaled) // 0 x an infinite spacing
        return 0;
    // Both ends are tested before the cast, because converting a double outside the int range is
    // undefined.
    if (scaled >= 2147483647.0)
        return 0x7FFFFFFF;
    if (scaled <= -2147483648.0)
        return static_cast<int>(0x80000000u);
    return static_cast<int>(scaled);
}

bool HoldsMarker(const SCTEntry* line) {
    return line != nullptr &&
           (line->ContainsChar(SCCH_MARKER) || line->ContainsChar(SCCH_EXT_MARKER_EVENT));
}

} // namespace

// The owner is borrowed and the destructor doesn't delete it, so it must outlive the document.
// Null is allowed; Owner() then supplies the fallback.
CSingleColumnText::CSingleColumnText(CSCTextOwnerInterface* owner)
    : m_width(0), m_promptAdjustment(0), m_versionStamp(0), m_topLocale(0), m_totalEditHeight(0),
      m_totalPromptHeight(0), m_lineSpacing(0), m_extraScanlines(0), m_owner(owner) {
    m_lines.SetSize(0, kGrowBy);
}

// Copies each line but shares the owner pointer. The base is built fresh instead of being copied.
// No lock is taken on the source here, so a caller that shares it between threads must hold one,
// as CreateCopy does.
CSingleColumnText::CSingleColumnText(const CSingleColumnText& other)
    : CTextObject(), m_width(other.m_width), m_promptAdjustment(other.m_promptAdjustment),
      m_versionStamp(other.m_versionStamp), m_topLocale(other.m_topLocale),
      m_defaultFont(other.m_defaultFont), m_totalEditHeight(other.m_totalEditHeight),
      m_totalPromptHeight(other.m_totalPromptHeight), m_lineSpacing(other.m_lineSpacing),
      m_extraScanlines(other.m_extraScanlines), m_owner(other.m_owner) {
    m_lines.SetSize(0, kGrowBy);
    for (SCTEntry* line : other.m_lines) {
        // Held until the array has stored the pointer, so a failing Add frees this copy.
        std::unique_ptr<SCTEntry> copy(new SCTEntry(*line));
        m_lines.Add(copy.get());
        copy.release();
    }
}

CSingleColumnText::~CSingleColumnText() {
    DeleteLines();
}

// Works from the end so that no remaining pointers have to shift, and takes each pointer out
// before deleting it, so the array never holds a dead line. The height totals are left alone.
void CSingleColumnText::DeleteLines() {
    while (!m_lines.IsEmpty()) {
        SCTEntry* last = m_lines[m_lines.GetUpperBound()];
        m_lines.RemoveAt(m_lines.GetUpperBound());
        delete last;
    }
}

// Never returns null, so callers can use the result directly.
CSCTextOwnerInterface* CSingleColumnText::Owner() const {
    return m_owner != nullptr ? m_owner : &FallbackOwner();
}

// ---- The text-object operations.

GUID CSingleColumnText::GetClassID() {
    return kClassId;
}

UINT CSingleColumnText::GetTypeNameIDS() {
    return IDS_SINGLE_COLUMN_TEXT;
}

// The order of the fields must match ReadRecord, and the version written is 257 whatever version
// was read. Line spacing and extra scan lines are not stored. The lock keeps the count written in
// step with the lines that follow it.
void CSingleColumnText::WriteStream(CStream& stream) {
    CCriticalLock lock(this);
    stream.write_DWORD(kVersion);
    stream.write_DWORD(static_cast<DWORD>(m_width));
    stream.write_DWORD(static_cast<DWORD>(m_promptAdjustment));
    stream.write_WORD(m_topLocale);
    m_defaultFont.WriteStream(stream);
    stream.write_DWORD(m_versionStamp);
    stream.write_DWORD(static_cast<DWORD>(m_totalEditHeight));
    stream.write_DWORD(static_cast<DWORD>(m_totalPromptHeight));
    stream.write_DWORD(static_cast<DWORD>(GetLineCount()));
    for (SCTEntry* line : m_lines)
        line->WriteStream(stream);
}

// Reads all that follows the version word, which the caller has already consumed and checked. The
// readStamp argument decides from that version whether a stamp is present; without one the
// document keeps the stamp it had.
template <class ReadFn>
void CSingleColumnText::ReadRecord(CStream& stream, DWORD version, ReadFn readStamp) {
    // Everything is read aside first, so a record that fails leaves the document whole.
    DWORD width = 0, adjustment = 0, stamp = m_versionStamp, editHeight = 0, promptHeight = 0;
    DWORD count = 0;
    WORD locale = 0;
    CFontDescriptor font;
    stream.read_DWORD(width);
    stream.read_DWORD(adjustment);
    stream.read_WORD(locale);
    font.ReadStream(stream);
    if (readStamp(version))
        stream.read_DWORD(stamp);
    stream.read_DWORD(editHeight);
    stream.read_DWORD(promptHeight);
    stream.read_DWORD(count);
    // The product is formed in 64 bits: in 32 bits a count of 0x10000000 times 18 would wrap to
    // 0x20000000 and ask for far too few bytes. This has to come before the reserve, which
    // allocates by the same count.
    WireStreamCounts::Require(stream, ULONGLONG{count} * kMinLineBytes);
    std::vector<std::unique_ptr<SCTEntry>> lines;
    lines.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        auto line = std::make_unique<SCTEntry>();
        // If a line throws, the vector frees those read so far and the document still holds its
        // old ones.
        line->ReadStream(stream);
        lines.push_back(std::move(line));
    }
    // The lines read replace those held, as the totals do.
    DeleteLines();
    for (auto& line : lines)
        m_lines.Add(line.release());
    m_width = static_cast<int>(width);
    m_promptAdjustment = static_cast<int>(adjustment);
    m_topLocale = locale;
    m_defaultFont = font;
    m_versionStamp = stamp;
    // The totals are taken as stored, not worked out again from the lines.
    m_totalEditHeight = static_cast<int>(editHeight);
    m_totalPromptHeight = static_cast<int>(promptHeight);
}

void CSingleColumnText::ReadStream(CStream& stream) {
    CCriticalLock lock(this);
    DWORD version = 0;
    stream.read_DWORD(version);
    // Stricter than ReadStreamVer13: version 258 is refused here.
    if (version != kFirstVersion && version != kVersion)
        ThrowInvalidVersionException("CSingleColumnText", version, kVersion);
    ReadRecord(stream, version, [](DWORD v) { return v >= kVersion; });
}

// Takes the whole range 256 to 258; the stamp is read for 257 and 258.
void CSingleColumnText::ReadStreamVer13(CStream& stream) {
    DWORD version = 0;
    stream.read_DWORD(version);
    if (version < kFirstVersion || version > kLastVer13Version)
        ThrowInvalidVersionException("CSingleColumnText", version, kVersion);
    ReadRecord(stream, version, [](DWORD v) { return v >= kVersion; });
}

// Holds the lock for the whole copy, since the copy constructor takes none. The caller owns the
// new object.
CTextObject* CSingleColumnText::CreateCopy() {
    CCriticalLock lock(this);
    return new CSingleColumnText(*this);
}

int CSingleColumnText::CanExportToFilter() {
    return 1;
}

int CSingleColumnText::GetExportFontScaleFactor() {
    return kExportFontScaleFactor;
}

// Adds to the list without emptying it first, unlike GetExtMarkerList. The position of an event is
// just its line index, so several events on one line share it.
void CSingleColumnText::GetAutomationEvents(CTextEventList& events) {
    for (int j = 0; j < GetLineCount(); ++j) {
        const StringW& text = m_lines[j]->GetData();
        const CScriptElementScanner scan(text, eScriptGroupEnd::SameCode);
        sScriptElement e;
        // Each step resumes at the end of the element just read, so the contents of a group are
        // not scanned as text.
        for (int pos = 0; scan.ElementAt(pos, e); pos = e.end) {
            if (!e.IsGroup() || !chIsAutomationControl(e.code))
                continue;
            // The group's code goes in front of its data because MakeTextEventFromData picks the
            // event type from the first character and hands on the rest.
            const StringW data =
                StringW(e.code, 1) + text.Mid(e.dataStart, e.dataEnd - e.dataStart);
            CTextEvent* event = MakeTextEventFromData(data);
            if (event != nullptr)
                events.AddEvent(static_cast<ULONGLONG>(j), event);
        }
    }
}

void CSingleColumnText::GetExtMarkerList(CTextEventList& markers) {
    markers.Empty();
    for (int j = 0; j < GetLineCount(); ++j) {
        const StringW& text = m_lines[j]->GetData();
        const CScriptElementScanner scan(text, eScriptGroupEnd::SameCode);
        sScriptElement e;
        for (int pos = 0; scan.ElementAt(pos, e); pos = e.end) {
            if (!e.IsGroup() || e.code != SCCH_EXT_MARKER_EVENT)
                continue;
            const StringW data =
                StringW(e.code, 1) + text.Mid(e.dataStart, e.dataEnd - e.dataStart);
            CTextEvent* event = MakeTextEventFromData(data);
            if (event != nullptr)
                markers.AddEvent(
                    (static_cast<ULONGLONG>(e.start) << 32) + static_cast<ULONGLONG>(j), event);
        }
    }
}

void CSingleColumnText::GetIndexWordList(CArray<StringW, const WCHAR*>&) {}

// The first element outside a group with class 0 or 1 decides, and that class is the answer. Other
// classes are passed over; -1 means that nothing in the line decides.
int CSingleColumnText::LineBaseDirection(const StringW& text) {
    const CScriptElementScanner scan(text, eScriptGroupEnd::SameCode);
    sScriptElement e;
    for (int pos = 0; scan.ElementAt(pos, e); pos = e.end) {
        if (e.IsGroup())
            continue;
        const int type = BidiCharacterClass(e.code);
        if (type == 0)
            return 0;
        if (type == 1)
            return 1;
    }
    return -1;
}

// The argument is ignored. Lines are asked from the top until one decides; if none does, or there
// are no lines, the direction of the document's locale is used.
int CSingleColumnText::GetBaseDirection(int) {
    for (SCTEntry* line : m_lines) {
        const int direction = LineBaseDirection(line->GetData());
        if (direction >= 0)
            return direction;
    }
    return LocaleRunsRightToLeft(m_topLocale);
}

WORD CSingleColumnText::GetDefaultLocale() {
    return m_topLocale;
}

// Reports that there are no tokens: position -1, an emptied list and a count of 0.
int CSingleColumnText::BuildNaloScriptTokenList(int& position,
                                                CArray<StringW, const WCHAR*>& tokens) {
    position = -1;
    tokens.RemoveAll();
    return 0;
}

void CSingleColumnText::GetNaloScriptTokenArray(CArray<StringW, const WCHAR*>&) {}

// ---- Creation.

void CSingleColumnText::CreateNew(int width, const CFontDescriptor& font, int addEndLine,
                                  WORD locale) {
    CCriticalLock lock(this);
    m_width = width;
    // Added to the height of each line in prompt positions, but not in edit positions.
    m_promptAdjustment = 2;
    m_totalEditHeight = 0;
    m_totalPromptHeight = 0;
    // Locale 0 asks for that of the current keyboard. It must be settled before the end line is
    // made, which takes its justification from it.
    m_topLocale = locale != 0 ? locale : CurrentKeyboardLocale();
    m_defaultFont = font;
    if (addEndLine) {
        auto line = std::make_unique<SCTEntry>();
        line->SetData(StringW(SCCH_FILE_END, 1));
        line->SetRightJustify(LocaleRunsRightToLeft(m_topLocale));
        // With this height and the adjustment of 2, a single end line gives an edit total of 60
        // and a prompt total of 62.
        line->SetSize(CSize(0, 60));
        m_lines.Add(line.release());
        CalculatePositions(0);
    }
    CPresenterTable* presenters = Owner()->GetPresenterTable();
    m_versionStamp = presenters != nullptr ? presenters->GetVersionStamp() : 0;
}

void CSingleColumnText::SetDefaultFont(const CFontDescriptor& font) {
    m_defaultFont = font;
}

// ---- Lines.

SCTEntry* CSingleColumnText::GetLine(int index) const {
    // An index out of range gives null, which the position queries turn into -1 or 0. The line
    // returned still belongs to the document and dies with DeleteLine or a new read.
    if (index < 0 || index >= GetLineCount())
        return nullptr;
    return m_lines[index];
}

// Takes ownership of the line; null is ignored. An index below 0 inserts at the front and one past
// the end appends. Neither this nor the other insert and delete methods updates positions or
// totals: CalculatePositions must run afterwards from the changed index.
void CSingleColumnText::InsertLine(int index, SCTEntry* line) {
    CCriticalLock lock(this);
    std::unique_ptr<SCTEntry> owned(line);
    if (line == nullptr)
        return;
    m_lines.InsertAt(std::clamp(index, 0, GetLineCount()), owned.release());
}

void CSingleColumnText::InsertEmptyLine(int index) {
    CCriticalLock lock(this);
    index = std::clamp(index, 0, GetLineCount());
    auto line = std::make_unique<SCTEntry>();
    // The new line takes its flags from the line it pushes down, or from the last line when it is
    // appended. In an empty document it keeps the defaults.
    if (index < GetLineCount())
        line->CopyFlags(*m_lines[index]);
    else if (GetLineCount() > 0)
        line->CopyFlags(*m_lines[GetLineCount() - 1]);
    m_lines.InsertAt(index, line.release());
}

void CSingleColumnText::DeleteLine(int index) {
    CCriticalLock lock(this);
    if (index < 0 || index >= GetLineCount())
        return;
    SCTEntry* line = m_lines[index];
    // Removed from the array before the delete, so the array doesn't point at a dead line.
    m_lines.RemoveAt(index);
    delete line;
}

// ---- Positions.

void CSingleColumnText::CalculatePositions(int from) {
    CCriticalLock lock(this);
    // Lines above this index are trusted to have correct positions. An index equal to the count is
    // valid and refreshes only the totals.
    from = std::clamp(from, 0, GetLineCount());
    long long edit = 0;
    long long prompt = 0;
    if (from > 0) {
        const SCTEntry* above = m_lines[from - 1];
        edit = static_cast<long long>(above->GetEditPos()) + above->GetSize().cy;
        prompt = static_cast<long long>(above->GetPromptPos()) + above->GetSize().cy +
                 m_promptAdjustment;
    }
    // With heights 60 and 40 and an adjustment of 2, edit positions are 0 and 60 with a total of
    // 100; prompt positions are 0 and 62 with a total of 104.
    for (int i = from; i < GetLineCount(); ++i) {
        SCTEntry* line = m_lines[i];
        line->SetEditPos(Saturated(edit));
        line->SetPromptPos(Saturated(prompt));
        // Adds to the limited value in 64 bits, so the sum can't overflow, and once a position
        // reaches the int maximum later ones stay there.
        edit = Saturated(edit) + static_cast<long long>(line->GetSize().cy);
        prompt =
            Saturated(prompt) + static_cast<long long>(line->GetSize().cy) + m_promptAdjustment;
    }
    m_totalEditHeight = Saturated(edit);
    m_totalPromptHeight = Saturated(prompt);
}

// Each prompt position depends on the adjustment, so a change lays out the text again from the
// first line.
void CSingleColumnText::SetPromptAdjustment(int adjustment) {
    CCriticalLock lock(this);
    if (adjustment == m_promptAdjustment)
        return;
    m_promptAdjustment = adjustment;
    CalculatePositions(0);
}

// Spacing and extra scan lines exclude each other here: setting one above zero clears the other,
// while zero or less clears only itself. Stored prompt positions don't change; ScanLine applies
// the setting when asked.
void CSingleColumnText::SetPromptLineSpacing(float spacing) {
    if (spacing > 0) {
        m_lineSpacing = spacing;
        m_extraScanlines = 0;
    } else {
        m_lineSpacing = 0;
    }
}

void CSingleColumnText::SetExtraScanlines(int extra) {
    if (extra > 0) {
        m_extraScanlines = extra;
        m_lineSpacing = 0;
    } else {
        m_extraScanlines = 0;
    }
}

int CSingleColumnText::GetLineEditPos(int line) const {
    const SCTEntry* entry = GetLine(line);
    return entry != nullptr ? entry->GetEditPos() : -1;
}

int CSingleColumnText::GetLineEditHeight(int line) const {
    const SCTEntry* entry = GetLine(line);
    return entry != nullptr ? entry->GetSize().cy : 0;
}

// Includes the adjustment, so height 60 gives 62, but not the line spacing or the extra scan
// lines.
int CSingleColumnText::GetLinePromptHeight(int line) const {
    const SCTEntry* entry = GetLine(line);
    return entry != nullptr
               ? Saturated(static_cast<long long>(m_promptAdjustment) + entry->GetSize().cy)
               : 0;
}

int CSingleColumnText::ScanLine(int line) const {
    const int prompt = m_lines[line]->GetPromptPos();
    if (m_lineSpacing > 0)
        return ScaledScanLine(prompt, m_lineSpacing);
    if (m_extraScanlines > 0)
        return Saturated(static_cast<long long>(prompt) +
                         static_cast<long long>(line) * m_extraScanlines);
    return prompt;
}

int CSingleColumnText::GetLinePromptPos(int line) const {
    if (line < 0 || line >= GetLineCount())
        return -1;
    return ScanLine(line);
}

// Follows the rule of ScanLine, but counts the extra scan lines once per line, the last included:
// 3 lines with a total of 186 and 10 extra give 216.
int CSingleColumnText::GetTotalPromptHeight() const {
    if (m_lineSpacing > 0)
        return ScaledScanLine(m_totalPromptHeight, m_lineSpacing);
    if (m_extraScanlines > 0)
        return Saturated(static_cast<long long>(m_totalPromptHeight) +
                         static_cast<long long>(GetLineCount()) * m_extraScanlines);
    return m_totalPromptHeight;
}

// Walks up from the end to the last line that starts at or above y. A y below the text therefore
// gives the last line; -1 means that no line starts early enough or that there are none.
int CSingleColumnText::LineFromEditPos(int y) {
    CCriticalLock lock(this);
    for (int i = GetLineCount() - 1; i >= 0; --i)
        if (m_lines[i]->GetEditPos() <= y)
            return i;
    return -1;
}

int CSingleColumnText::LineFromPromptPos(int scanLine) {
    CCriticalLock lock(this);
    // Positions only rise in a laid-out text: search halves while they do, and fall back
    // on a walk from the end for a record whose positions do not.
    const int count = GetLineCount();
    if (count == 0)
        return -1;
    int low = 0, high = count - 1, found = -1;
    bool ordered = true;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        const int s = ScanLine(mid);
        // A line above that starts further down proves the positions unordered, so halving can't
        // be relied on.
        if (mid > 0 && ScanLine(mid - 1) > s) {
            ordered = false;
            break;
        }
        if (s <= scanLine) {
            found = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    if (ordered && (found + 1 >= count || ScanLine(found + 1) > scanLine))
        return found;
    for (int i = count - 1; i >= 0; --i)
        if (ScanLine(i) <= scanLine)
            return i;
    return -1;
}

// Looks strictly below the line that holds the scan line and returns where the marker's line
// starts. LineFromPromptPos takes the lock again, so it has to be one that the same thread can
// enter twice.
int CSingleColumnText::FindNextMarkerPrompt(int scanLine) {
    CCriticalLock lock(this);
    const int from = LineFromPromptPos(scanLine);
    if (from < 0)
        return -1;
    for (int j = from + 1; j < GetLineCount(); ++j)
        if (HoldsMarker(m_lines[j]))
            return ScanLine(j);
    return -1;
}

int CSingleColumnText::FindPreviousMarkerPrompt(int scanLine) {
    CCriticalLock lock(this);
    const int from = LineFromPromptPos(scanLine);
    if (from <= 0)
        return -1;
    for (int j = from - 1; j >= 0; --j)
        if (HoldsMarker(m_lines[j]))
            return ScanLine(j);
    return -1;
}

// ---- Text queries.

void CSingleColumnText::GetColumnTopState(CScriptState& state) {
    CCriticalLock lock(this);
    // Starts from a fresh state so that nothing the caller left in it survives, then sets what
    // holds before the first line.
    state = CScriptState();
    state.SetFlags(0);
    state.SetLocale(m_topLocale);
    state.SetFont(m_defaultFont);
    state.SetDirectionState(__mc_direction_state());
}

StringW CSingleColumnText::GetPromptCaptionText(int line) const {
    const SCTEntry* entry = GetLine(line);
    if (entry == nullptr)
        return StringW();
    CScriptState state;
    // A line can begin inside a stretch that is not captioned, which only its cached state tells.
    // Without a cached state it starts as captioned.
    bool notCaptioned =
        entry->GetCachedState(state) && (state.GetFlags() & SCRIPT_STATE_NOT_CAPTIONED);
    const StringW& text = entry->GetData();
    std::u16string out;
    const CScriptElementScanner scan(text, eScriptGroupEnd::SameCode);
    sScriptElement e;
    for (int pos = 0; scan.ElementAt(pos, e); pos = e.end) {
        switch (e.kind) {
            case eScriptElementKind::Character:
                if (!notCaptioned)
                    out.push_back(static_cast<char16_t>(e.code));
                break;
            case eScriptElementKind::FormatCode:
                // The switch takes effect from the next element on: AB, on, CD, off, EF gives
                // ABEF.
                if (e.code == SCCH_NOT_CAPTIONED_ON)
                    notCaptioned = true;
                else if (e.code == SCCH_NOT_CAPTIONED_OFF)
                    notCaptioned = false;
                break;
            case eScriptElementKind::HardControl:
                // Hard returns are kept only while captioning is off, so a skipped stretch leaves
                // its line breaks but none of its characters.
                if (e.code == SCCH_HARD_RETURN && notCaptioned)
                    out.push_back(u'\r');
                break;
            default:
                break;
        }
    }
    return StringW(out.data(), static_cast<int>(out.size()));
}

// ---- Text events.

CTextEvent* CSingleColumnText::MakeTextEventForControl(WCHAR code) {
    // A code without a known kind gives null, and so does a kind that has no class in the switch
    // below. Otherwise the caller receives a new event.
    const sTextEventKind* kind = CTextEvent::FindSingleColumnKind(code);
    if (kind == nullptr)
        return nullptr;
    switch (kind->type) {
        case eTextEventTypePowerPoint:
            return new CPowerPointTextEvent;
        case eTextEventTypeTR55:
            return new CTR55TextEvent;
        case eTextEventTypeExtMarker:
            return new CExtMarkerTextEvent;
        default:
            return nullptr;
    }
}

// An unknown code gives an all-zero GUID, not an error.
GUID CSingleColumnText::GetTextEventClassID(WCHAR code) {
    const sTextEventKind* kind = CTextEvent::FindSingleColumnKind(code);
    return kind != nullptr ? kind->classId : GUID{};
}

// The first character selects the event type and the rest becomes its data. Null comes back for
// null text or an unknown code, so callers must test the result.
CTextEvent* CSingleColumnText::MakeTextEventFromData(const WCHAR* text) {
    if (text == nullptr)
        return nullptr;
    CTextEvent* event = MakeTextEventForControl(text[0]);
    if (event != nullptr)
        event->SetData(text + 1);
    return event;
}

// ---- The prompt text.

resultCode CSingleColumnText::CreatePromptText(CPromptText*& result, int, int,
                                               const CFieldStore& fields, int value3, int value4,
                                               int value5, float lineSpacing, int extraScanlines) {
    // Held here until Initialise succeeds. On failure it is freed, and neither the caller's
    // pointer nor this document's settings change.
    auto prompt = std::make_unique<CSingleColumnPromptText>();
    CPresenterTable* presenters = Owner()->GetPresenterTable();
    // Without a presenter table the prompt text gets an empty one.
    const CPresenterTable table = presenters != nullptr ? *presenters : CPresenterTable();
    const resultCode answer = prompt->Initialise(this, fields, table, value3, value4, value5,
                                                 lineSpacing, extraScanlines);
    if (answer.Failed())
        return answer;
    result = prompt.release();
    // Stored as given, without the rule that lets only one of the two be set.
    m_lineSpacing = lineSpacing;
    // When both values are above zero, ScanLine and GetTotalPromptHeight use the spacing and pass
    // over this one.
    m_extraScanlines = extraScanlines;
    return resultCode(rcSuccess);
}
