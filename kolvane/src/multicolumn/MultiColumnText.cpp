/*
 * Holds a script as an ordered list of sections that it owns, and gives access to their entries by
 * section, column and line. Inserting, appending or detaching a section ends in UpdateIndex, which
 * renumbers the sections and stacks their positions from the top; lookups by height depend on that
 * order. Reading a stream or rewrapping sets a flag that puts the indexing off until the end.
 * Defaults such as layout, presenters and read rate come from an owner, with a built-in one
 * standing in when none was given. The text events are made here too, chosen by a control
 * character.
 */
#include "kolvane/MultiColumnText.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "platform/Exception.h"
#include "kolvane/AudioClipTextEvent.h"
#include "kolvane/CGTextEvent.h"
#include "kolvane/DorvGraphicTextEvent.h"
#include "kolvane/ExtMarkerTextEvent.h"
#include "kolvane/FieldStore.h"
#include "kolvane/MCBreakSections.h"
#include "kolvane/MCLayout.h"
#include "kolvane/MCEntry.h"
#include "kolvane/MCScriptProfile.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MOSTextEvent.h"
#include "kolvane/PowerPointTextEvent.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/TR55TextEvent.h"
#include "kolvane/UserTextEvent.h"
#include "kolvane/VTRTextEvent.h"
#include "kolvane/VideoClipTextEvent.h"
#include "KolvaneStrings.h"
#include "text/WireStreamCounts.h"
#include "tavrel/ChainedException.h"
#include "tavrel/Stream.h"
#include "tavrel/BidiReorder.h"
#include "tavrel/UnicodeManager.h"

IMPLEMENT_DYNAMIC(CMultiColumnText, CTextObject)

const GUID CMultiColumnText::kClassId = {
    0x4036D23A, 0x9E47, 0x11D1, {0x92, 0x31, 0x00, 0x00, 0x92, 0x90, 0x4B, 0x7F}};

namespace {

constexpr DWORD kVersion = 256;
// ReadStreamVer13 accepts versions 256 to 258, while ReadStream takes 256 alone.
constexpr DWORD kLastVer13Version = 258;
// From this version on the record carries a version stamp; for an older one m_versionStamp keeps
// its value.
constexpr DWORD kVer13StampVersion = 257;
// The smallest section record: its type, the section's version, two empty table counts,
// the kind's version and one word (a break's height).
constexpr DWORD kMinSectionRecordBytes = 24;
// Four bytes fewer, because ReadStreamVer13 reads no section type ahead of each record.
constexpr DWORD kMinVer13SectionRecordBytes = kMinSectionRecordBytes - 4;
constexpr int kPresenterNameField = 7;

// These two spaces belong to the process and not to a document, so the setters below change them
// for every document at once.
int g_columnBorderSpaceLeft = 15;
int g_columnBorderSpaceRight = 45;

// The owner of a document that has none: it answers as the archive story's own owner.
class CFallbackOwner : public CMCScriptOwnerInterface {
public:
    // Points at a member of this owner, so callers must not delete it.
    CPresenterTable* GetPresenterTable() override { return &m_presenters; }
    // The caller takes ownership of the new layout; the callers here hold it in a unique_ptr.
    CMCLayout* CreateDefaultLayout() override {
        auto* layout = new CMCLayout;
        layout->CreateDefault();
        return layout;
    }
    int GetDefaultReadRate() override { return 180; }
    void GetClipStatus(GUID, eAudioClipEventStatus*) override {}
    void UpdateAudioEventStatusList(int, int) override {}

private:
    CPresenterTable m_presenters;
};

CFallbackOwner& FallbackOwner() {
    // Built on first use and then shared, presenter table included, by all documents without an
    // owner.
    static CFallbackOwner owner;
    return owner;
}

WORD CurrentKeyboardLocale() {
    // Without a Unicode manager the locale is 0, and LocaleRunsRightToLeft then answers false.
    CUnicodeManager* manager = CUnicodeManager::GetObjectA();
    return manager != nullptr ? manager->GetCurrentKeyboardLocale() : WORD{0};
}

bool LocaleRunsRightToLeft(WORD locale) {
    CUnicodeManager* manager = CUnicodeManager::GetObjectA();
    return manager != nullptr && manager->IsLocaleRTL(locale);
}

} // namespace

CMultiColumnText::CMultiColumnText(CMCScriptOwnerInterface* owner)
    : m_totalHeight(0), m_defaultLocale(0), m_versionStamp(0), m_owner(owner) {}

// Sections are cloned with this document as their parent, while the owner pointer is only shared.
// The reading and rewrapping state isn't taken over from the source.
CMultiColumnText::CMultiColumnText(const CMultiColumnText& other)
    : CTextObject(), m_totalHeight(other.m_totalHeight), m_defaultLocale(other.m_defaultLocale),
      m_controlFont(other.m_controlFont), m_versionStamp(other.m_versionStamp),
      m_owner(other.m_owner) {
    for (CMCSection* section : other.m_sections) {
        // The unique_ptr keeps the clone until Add has succeeded, so an exception from Add doesn't
        // leak it.
        std::unique_ptr<CMCSection> clone(section->CreateClone(this));
        m_sections.Add(clone.get());
        clone.release();
    }
    UpdateIndex();
}

CMultiColumnText::~CMultiColumnText() {
    DeleteSections();
}

void CMultiColumnText::DeleteSections() {
    while (!m_sections.IsEmpty()) {
        CMCSection* last = m_sections[m_sections.GetUpperBound()];
        // The pointer leaves the array before the delete, so the array never holds a dead section
        // while a destructor runs. Going from the end also spares moving the rest.
        m_sections.RemoveAt(m_sections.GetUpperBound());
        delete last;
    }
}

// Never returns null, so callers use the result directly; the presenter table and layout it hands
// out are still checked by them.
CMCScriptOwnerInterface* CMultiColumnText::Owner() const {
    return m_owner != nullptr ? m_owner : &FallbackOwner();
}

// ---- The text-object operations.

GUID CMultiColumnText::GetClassID() {
    return kClassId;
}

UINT CMultiColumnText::GetTypeNameIDS() {
    return IDS_MULTI_COLUMN_TEXT;
}

// The order of fields must match ReadStream exactly. Each section's type goes before its data,
// because the reader needs it to choose the class to construct.
void CMultiColumnText::WriteStream(CStream& stream) {
    stream.write_DWORD(kVersion);
    stream.write_WORD(m_defaultLocale);
    stream.write_DWORD(m_versionStamp);
    m_controlFont.WriteStream(stream);
    stream.write_DWORD(static_cast<DWORD>(m_sections.GetSize()));
    for (CMCSection* section : m_sections) {
        stream.write_DWORD(static_cast<DWORD>(section->GetSectionType()));
        section->WriteStream(stream);
    }
}

// While sections are read, the index each asks for is put off: a section's height and
// what it holds do not depend on its number or position, so indexing once at the end
// gives what indexing after each gave. Should the read fail, the document is indexed as
// the last request found it.
struct CMultiColumnText::sReading {
    CMultiColumnText& text;
    explicit sReading(CMultiColumnText& t) : text(t) {
        text.m_reading = true;
        // -1 means that nobody has asked for an index, in which case the destructor does no
        // indexing.
        text.m_indexAskedFor = -1;
    }
    ~sReading() {
        // The count is capped at the sections present, because IndexSections takes each element up
        // to it without a check.
        text.m_reading = false;
        if (text.m_indexAskedFor >= 0)
            text.IndexSections(std::min(text.m_indexAskedFor, text.GetSectionCount()));
    }
    // A copy would clear the flag and index the document a second time, possibly while the read is
    // still going on.
    sReading(const sReading&) = delete;
    sReading& operator=(const sReading&) = delete;
};

void CMultiColumnText::ReadStream(CStream& stream) {
    DWORD version = 0;
    stream.read_DWORD(version);
    if (version != kVersion)
        ThrowInvalidVersionException("CMultiColumnText", version, kVersion);
    stream.read_WORD(m_defaultLocale);
    stream.read_DWORD(m_versionStamp);
    m_controlFont.ReadStream(stream);
    DWORD count = 0;
    stream.read_DWORD(count);
    // The count comes from the stream, so the bytes it implies are put to Require before the loop:
    // 10 sections need at least 240. The product is taken in 64 bits, as a large DWORD count times
    // 24 would wrap in 32.
    WireStreamCounts::Require(stream, ULONGLONG{count} * kMinSectionRecordBytes);
    sReading reading(*this);
    for (DWORD i = 0; i < count; ++i) {
        DWORD type = 0;
        stream.read_DWORD(type);
        std::unique_ptr<CMCSection> section;
        switch (type) {
            case MC_SECTION_TEXT:
                section = std::make_unique<CMCTextSection>(this);
                break;
            case MC_SECTION_PAGE_BREAK:
                section = std::make_unique<CMCPageBreakSection>(this);
                break;
            case MC_SECTION_SECTION_BREAK:
                section = std::make_unique<CMCSectionBreakSection>(this);
                break;
            default:
                // A record states no length of its own, so one of unknown type can't be skipped
                // and the read has to stop.
                AfxThrowNotSupportedException();
        }
        // A section that fails to read is deleted as the exception leaves.
        section->ReadStream(stream);
        // Sections are added behind those already present; nothing here clears the list first.
        m_sections.Add(section.get());
        section.release();
    }
    // Sections go in through Add and not AppendSection, so the full index has to be asked for
    // here. An exception never reaches this line, which leaves the last earlier request standing
    // for the destructor.
    reading.text.m_indexAskedFor = GetSectionCount();
}

void CMultiColumnText::ReadStreamVer13(CStream& stream) {
    DWORD version = 0;
    stream.read_DWORD(version);
    if (version < kVersion || version > kLastVer13Version)
        ThrowInvalidVersionException("CMultiColumnText", version, kVersion);
    // Fields that are no longer kept are still read, in order, to bring the stream to the next
    // one.
    DWORD skipped = 0;
    WORD skippedWord = 0;
    stream.read_DWORD(skipped);
    stream.read_DWORD(skipped);
    stream.read_WORD(skippedWord);
    m_controlFont.ReadStream(stream);
    if (version >= kVer13StampVersion)
        stream.read_DWORD(m_versionStamp);
    DWORD totalHeight = 0;
    stream.read_DWORD(totalHeight);
    m_totalHeight = static_cast<int>(totalHeight);
    stream.read_DWORD(skipped);
    DWORD count = 0;
    stream.read_DWORD(count);
    WireStreamCounts::Require(stream, ULONGLONG{count} * kMinVer13SectionRecordBytes);
    // This layout reads into an existing section, so an empty document first gets one text
    // section. It is built from the owner's default layout, or from a plain default when the owner
    // supplies none.
    if (m_sections.IsEmpty()) {
        std::unique_ptr<CMCLayout> layout(Owner()->CreateDefaultLayout());
        CMCLayout fallback;
        if (layout == nullptr)
            fallback.CreateDefault();
        auto section = std::make_unique<CMCTextSection>(this, layout ? *layout : fallback);
        m_sections.Add(section.get());
        section.release();
    }
    // Each record replaces what the one before put into the first section.
    {
        sReading reading(*this);
        for (DWORD i = 0; i < count; ++i)
            m_sections[0]->ReadStream(stream);
    }
    // The section's own indexing has renumbered the document; the stored height stands.
    m_totalHeight = static_cast<int>(totalHeight);
}

// The caller owns the copy.
CTextObject* CMultiColumnText::CreateCopy() {
    return new CMultiColumnText(*this);
}

int CMultiColumnText::CanExportToFilter() {
    return 1;
}

int CMultiColumnText::GetExportFontScaleFactor() {
    return 100;
}

// During a rewrap the answer is kept per column, with a negative entry meaning not yet worked out,
// so the characters are scanned once for each column. Outside a rewrap it is worked out afresh on
// every call, since the text may have changed.
int CMultiColumnText::GetBaseDirection(int column) {
    static_assert(sizeof m_rewrapBaseDirection / sizeof m_rewrapBaseDirection[0] == MC_MAX_COLUMNS);
    if (m_rewrapping && column >= 0 && column < MC_MAX_COLUMNS) {
        int& found = m_rewrapBaseDirection[column];
        if (found < 0)
            found = FindBaseDirection(column);
        return found;
    }
    return FindBaseDirection(column);
}

// The first character of class 0 or 1 in the column decides: 0 for left to right, 1 for right to
// left. String items and characters of other classes are passed over. Only the first section is
// looked at; if it is missing, has the column disabled or settles nothing, the default locale
// decides.
int CMultiColumnText::FindBaseDirection(int column) {
    if (!m_sections.IsEmpty() && m_sections[0]->ColumnEnabled(column)) {
        CMCSection* first = m_sections[0];
        for (int line = 0; line < first->GetLineCount(); ++line) {
            const CMCEntry* entry = first->GetEntry(column, line);
            if (entry == nullptr)
                continue;
            for (const CMCItem& item : entry->GetArray()) {
                if (item.IsString())
                    continue;
                const int type = BidiCharacterClass(item.GetChar());
                if (type == 0)
                    return 0;
                if (type == 1)
                    return 1;
            }
        }
    }
    return LocaleRunsRightToLeft(m_defaultLocale) ? 1 : 0;
}

WORD CMultiColumnText::GetDefaultLocale() {
    return m_defaultLocale;
}

// ---- Creation and the owner.

void CMultiColumnText::CreateEmpty(CMCScriptProfile* profile, const WCHAR* name, WORD locale) {
    if (profile != nullptr) {
        CreateEmptyText(profile->GetMCLayout(), name, locale);
        return;
    }
    // The layout from the owner is released on return, which is fine because CreateEmptyText works
    // on its own copy.
    std::unique_ptr<CMCLayout> layout(Owner()->CreateDefaultLayout());
    CMCLayout fallback;
    if (layout == nullptr)
        fallback.CreateDefault();
    CreateEmptyText(layout ? layout.get() : &fallback, name, locale);
}

void CMultiColumnText::CreateEmptyText(CMCLayout* layout, const WCHAR*, WORD locale) {
    // Locale 0 stands for "not given" and takes the current keyboard's locale.
    m_defaultLocale = locale != 0 ? locale : CurrentKeyboardLocale();
    CMCLayout copy;
    if (layout != nullptr)
        copy = *layout;
    else
        copy.CreateDefault();
    m_controlFont = copy.GetRawUnicodeFont();
    CPresenterTable* presenters = Owner()->GetPresenterTable();
    m_versionStamp = presenters != nullptr ? presenters->GetVersionStamp() : 0;
    // AppendSection makes the document the section's owner and indexes it at once.
    AppendSection(new CMCTextSection(this, copy));
}

int CMultiColumnText::GetDefaultReadRate() {
    return Owner()->GetDefaultReadRate();
}

void CMultiColumnText::SetControlFontSize(int size) {
    m_controlFont.SetSize(size);
}

void CMultiColumnText::ResetControlFont(int size, const char* face) {
    // Emptied first, so that the given face is the only one left in the font.
    m_controlFont.Empty();
    m_controlFont.AddFont(face);
    m_controlFont.SetSize(size);
}

// ---- Sections.

void CMultiColumnText::InsertSection(CMCSection* section, int index) {
    // An index out of range goes to the nearer end: with three sections, -1 inserts at the front
    // and 9 appends. The document owns the section from here on and deletes it with the rest.
    index = std::clamp(index, 0, GetSectionCount());
    m_sections.InsertAt(index, section);
    UpdateIndex();
}

int CMultiColumnText::AppendSection(CMCSection* section) {
    const int index = static_cast<int>(m_sections.Add(section));
    UpdateIndex();
    return index;
}

// Ownership passes to the caller, who must delete the section or insert it again. An index out of
// range gives null and changes nothing.
CMCSection* CMultiColumnText::DetachSection(int index) {
    if (index < 0 || index >= GetSectionCount())
        return nullptr;
    CMCSection* section = m_sections[index];
    m_sections.RemoveAt(index);
    UpdateIndex();
    return section;
}

// Call after any change to the list of sections or their heights. During a read only the current
// count is noted, for sReading's destructor to use.
void CMultiColumnText::UpdateIndex() {
    if (m_rewrapping)
        return; // ReWrapAllSections brings it up to date at the end
    if (m_reading) {
        m_indexAskedFor = GetSectionCount();
        return;
    }
    IndexSections(GetSectionCount());
}

void CMultiColumnText::IndexSections(int count) {
    // The sum stops at the ends of the int range: sections a record makes absurdly tall
    // still lie in order.
    long long position = 0;
    // Each section starts where the one before ends: heights 100, 50 and 70 give positions 0, 100
    // and 150 and a total of 220. With count below the number of sections, the rest keep their old
    // positions and the total leaves them out.
    for (int i = 0; i < count; ++i) {
        CMCSection* section = m_sections[i];
        section->SetSectionPos(static_cast<int>(position));
        section->SetSectionNumber(i);
        position =
            std::clamp<long long>(position + section->GetEditorHeight(),
                                  std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    }
    m_totalHeight = static_cast<int>(position);
}

// The index isn't checked here, nor in the line and entry calls below, so callers must pass a
// section that exists.
int CMultiColumnText::GetSectionTop(int section) const {
    return m_sections[section]->GetSectionPos();
}

// Searches from the end for the last section starting at or above y, which needs the positions
// IndexSections gave. With positions 0, 100 and 150, y 120 gives section 1 and y 9999 gives
// section 2, as there is no test against the total height. A negative y gives -1.
int CMultiColumnText::FindSectionFromYPos(int y) const {
    for (int i = GetSectionCount() - 1; i >= 0; --i)
        if (m_sections[i]->GetSectionPos() <= y)
            return i;
    return -1;
}

int CMultiColumnText::GetLineHeight(int section, int line) const {
    return m_sections[section]->GetLineHeight(line);
}

int CMultiColumnText::GetLineYPos(int section, int line) const {
    return m_sections[section]->GetLinePos(line);
}

int CMultiColumnText::GetMaxSectionWidthEditor() const {
    // A document without sections has width 0.
    int width = 0;
    for (CMCSection* section : m_sections)
        width = std::max(width, section->GetEditorWidth());
    return width;
}

int CMultiColumnText::GetMaxSectionWidthPrint(int scriptOnly) const {
    int width = 0;
    for (CMCSection* section : m_sections)
        width = std::max(width, section->GetPrintWidth(scriptOnly));
    return width;
}

CMCEntry* CMultiColumnText::GetEntry(const CMCCursor& cursor) const {
    return GetEntry(cursor.section, cursor.column, cursor.line);
}

CMCEntry* CMultiColumnText::GetEntryCreate(const CMCCursor& cursor) const {
    return GetEntryCreate(cursor.section, cursor.column, cursor.line);
}

CMCEntry* CMultiColumnText::GetEntry(int section, int column, int line) const {
    return m_sections[section]->GetEntry(column, line);
}

CMCEntry* CMultiColumnText::GetEntryCreate(int section, int column, int line) const {
    return m_sections[section]->GetEntryCreate(column, line);
}

void CMultiColumnText::GetScriptColumnDefaultState(__mc_item_flags& flags, CFontDescriptor& font,
                                                   WORD& locale, const CFieldStore& fields) {
    // The outputs are reset before any lookup, so the early returns below leave plain flags, an
    // empty font and the document's locale.
    flags = __mc_item_flags();
    font.Empty();
    locale = m_defaultLocale;
    CPresenterTable* presenters = Owner()->GetPresenterTable();
    if (presenters == nullptr)
        return;
    StringW name;
    fields.GetValue(kPresenterNameField, name);
    const CPresenter* presenter = presenters->GetPresenter(name, 1);
    if (presenter == nullptr)
        return;
    // The locks decide which of the presenter's settings count: a setting whose lock bit is clear
    // stays at the reset value.
    const DWORD locks = presenters->GetLocks().m_bits;
    const CPresLockableData& data = presenter->GetLockableData();
    // With underline locked, bit 1, the loop clears flag value 8 and then puts in the attribute's
    // 2 shifted to 8, or nothing when the attribute is off. A locked attribute can therefore
    // switch a style off as well as on.
    const DWORD attributes = data.m_attributes;
    // Lock bits 0-3 and attribute bits 0-3 are bold, underline, italic and inverse; the
    // item flags hold them from bit 2.
    for (DWORD bit = 0; bit < 4; ++bit)
        if (locks & (1u << bit))
            flags.value = (flags.value & ~(4u << bit)) | ((attributes & (1u << bit)) << 2);
    // The colour is stored as a field inside the attributes, so it is masked and shifted down to a
    // plain number first.
    if (locks & presLockColour)
        flags.SetColour(static_cast<int>((attributes & presAttrColourMask) >> presAttrColourShift));
    if (locks & presLockFont)
        font = data.m_font;
}

int CMultiColumnText::GetColumnBorderSpace_Left() {
    return g_columnBorderSpaceLeft;
}

void CMultiColumnText::SetColumnBorderSpace_Left(int space) {
    g_columnBorderSpaceLeft = space;
}

int CMultiColumnText::GetColumnBorderSpace_Right() {
    return g_columnBorderSpaceRight;
}

void CMultiColumnText::SetColumnBorderSpace_Right(int space) {
    g_columnBorderSpaceRight = space;
}

// ---- Text events.

CTextEvent* CMultiColumnText::MakeTextEventForControl(WCHAR code) {
    // The control character is looked up in the shared table of kinds, and the kind's type picks
    // the class. The caller owns the new event. Null comes back both for a character not in the
    // table and for a kind that has no case below, so a new kind needs a case here as well.
    const sTextEventKind* kind = CTextEvent::FindMultiColumnKind(code);
    if (kind == nullptr)
        return nullptr;
    switch (kind->type) {
        case eTextEventTypeCG:
            return new CCGTextEvent;
        case eTextEventTypeTR55:
            return new CTR55TextEvent;
        case eTextEventTypePowerPoint:
            return new CPowerPointTextEvent;
        case eTextEventTypeUser:
            return new CUserTextEvent;
        case eTextEventTypeVideoClip:
            return new CVideoClipTextEvent;
        case eTextEventTypeVTR:
            return new CVTRTextEvent;
        case eTextEventTypeAudioClip:
            return new CAudioClipTextEvent;
        case eTextEventTypeDorvGraphic:
            return new CDorvGraphicTextEvent;
        case eTextEventTypeMOS:
            return new CMOSTextEvent;
        case eTextEventTypeExtMarker:
            return new CExtMarkerTextEvent;
    }
    return nullptr;
}

GUID CMultiColumnText::GetTextEventClassID(WCHAR code) {
    const sTextEventKind* kind = CTextEvent::FindMultiColumnKind(code);
    // An unknown character gives a GUID of all zeros.
    return kind != nullptr ? kind->classId : GUID{};
}

CTextEvent* CMultiColumnText::MakeTextEventFromData(const WCHAR* data) {
    if (data == nullptr)
        return nullptr;
    // The first character selects the kind and the rest is the event's own data: a kind's
    // character followed by "abc" gives that event the data "abc". Null data or an unknown first
    // character gives null, and otherwise the caller owns the event.
    CTextEvent* event = MakeTextEventForControl(data[0]);
    if (event != nullptr)
        event->SetData(data + 1);
    return event;
}
