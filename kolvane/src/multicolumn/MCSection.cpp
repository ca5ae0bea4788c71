/*
 * Gives a section its locale and font tables, plus default answers for sections that have neither
 * columns nor text to lay out. A lookup returns an index, reusing a free slot or appending; an
 * appended value is also passed to neighbouring sections through the owner. Streaming handles the
 * two tables here and leaves the rest to WriteSectionData and ReadSectionData, which must run
 * after them in both directions.
 */
#include "kolvane/MCSection.h"

#include "kolvane/MultiColumnText.h"
#include "multicolumn/MCStoredData.h"
#include "text/WireStreamCounts.h"
#include "tavrel/ChainedException.h"
#include "tavrel/Stream.h"

IMPLEMENT_DYNAMIC(CMCSection, CObject)

namespace {

constexpr DWORD kVersion = 256;
// A font record is at least its face count and its size.
constexpr DWORD kMinFontBytes = 8;
// The line the base's shot collection has always reported.
constexpr int kCollectShotInformationLine = 319;

} // namespace

// Number -1 keeps SpreadToCompatibleSections from visiting anything until a real number is set.
CMCSection::CMCSection(CMultiColumnText* owner)
    : m_owner(owner), m_sectionNumber(-1), m_sectionPos(0) {}

// Takes over number, position and tables, but belongs to the owner passed in. CObject() is named
// because MFC's CObject cannot be copied.
CMCSection::CMCSection(CMultiColumnText* owner, const CMCSection& other)
    : CObject(), m_owner(owner), m_sectionNumber(other.m_sectionNumber),
      m_sectionPos(other.m_sectionPos) {
    CopyTablesFrom(other);
}

CMCSection::~CMCSection() = default;

void CMCSection::CopyTablesFrom(const CMCSection& other) {
    m_locales.Copy(other.m_locales);
    m_fonts.Copy(other.m_fonts);
}

// Walks both ways in steps of two, asking the section in between and going on only while it
// answers nonzero. From section 2 of 5 it asks 3 and visits 4, then asks 1 and visits 0.
template <class Spread> void CMCSection::SpreadToCompatibleSections(Spread spread) {
    if (m_owner == nullptr)
        return;
    const int count = m_owner->GetSectionCount();
    for (int k = m_sectionNumber; k >= 0 && k + 2 < count; k += 2) {
        if (!m_owner->GetSection(k + 1)->BreaksCompatibleSections())
            break;
        spread(m_owner->GetSection(k + 2));
    }
    for (int k = m_sectionNumber; k > 1 && k - 2 < count; k -= 2) {
        if (!m_owner->GetSection(k - 1)->BreaksCompatibleSections())
            break;
        spread(m_owner->GetSection(k - 2));
    }
}

int CMCSection::GetLocaleEntry(WORD locale) {
    // Searches from the end, so among duplicates the highest index wins: 1033, 1031, 1033 gives 2
    // for 1033. ReadStream can bring duplicates in, as it adds without looking.
    for (int i = GetLocaleCount() - 1; i >= 0; --i)
        if (m_locales[i] == locale)
            return i;
    // A locale of 0 marks a free slot. Reusing it keeps all other indexes as they are and involves
    // no other section.
    for (int i = 0; i < GetLocaleCount(); ++i) {
        if (m_locales[i] == 0) {
            m_locales[i] = locale;
            return i;
        }
    }
    // A full table answers index 0, which callers cannot tell from a real match there.
    if (GetLocaleCount() >= static_cast<int>(MCStoredData::kMaxLocales))
        return 0;
    // The value must be added before it is spread: a neighbour that appends it spreads it back,
    // and finding it here is what ends the recursion.
    const int index = static_cast<int>(m_locales.Add(locale));
    SpreadToCompatibleSections([locale](CMCSection* section) { section->GetLocaleEntry(locale); });
    return index;
}

// Follows the same steps as GetLocaleEntry, with a descriptor whose count is 0 as the free slot.
int CMCSection::MapFont(const CFontDescriptor& font) {
    for (int i = GetFontCount() - 1; i >= 0; --i)
        if (m_fonts[i] == font)
            return i;
    for (int i = 0; i < GetFontCount(); ++i) {
        if (m_fonts[i].GetCount() == 0) {
            m_fonts[i] = font;
            return i;
        }
    }
    if (GetFontCount() >= static_cast<int>(MCStoredData::kMaxFonts))
        return 0;
    // Added first for the same reason as a locale, so that the neighbour's call back finds it.
    const int index = static_cast<int>(m_fonts.Add(font));
    SpreadToCompatibleSections([&font](CMCSection* section) { section->MapFont(font); });
    return index;
}

// Copies the font out and returns 1; for a bad index or a free slot it returns 0 and leaves out
// untouched.
int CMCSection::GetFontByIndex(int index, CFontDescriptor& out) const {
    const CFontDescriptor* font = FontAt(index);
    if (font == nullptr)
        return 0;
    out = *font;
    return 1;
}

// The pointer leads into the table itself, so it must not be kept across a call that may add
// fonts, since growing a CArray moves its elements.
const CFontDescriptor* CMCSection::FontAt(int index) const {
    if (index < 0 || index >= GetFontCount() || m_fonts[index].GetCount() == 0)
        return nullptr;
    return &m_fonts[index];
}

void CMCSection::SetEditorFont(int size, const char* face) {
    for (CFontDescriptor& font : m_fonts) {
        font.SetSize(size);
        // Free slots get the size but no face, so they remain free. A null face changes sizes
        // only.
        if (face != nullptr && font.GetCount() > 0)
            font.ReplaceFont(0, face);
    }
}

void CMCSection::WriteStream(CStream& stream) {
    stream.write_DWORD(kVersion);
    // Free slots are written too, so indexes held elsewhere still fit after reading into empty
    // tables.
    stream.write_DWORD(static_cast<DWORD>(m_locales.GetSize()));
    for (int locale : m_locales)
        stream.write_WORD(static_cast<WORD>(locale));
    stream.write_DWORD(static_cast<DWORD>(m_fonts.GetSize()));
    for (const CFontDescriptor& font : m_fonts)
        font.WriteStream(stream);
    WriteSectionData(stream);
}

void CMCSection::ReadStream(CStream& stream) {
    DWORD version = 0;
    stream.read_DWORD(version);
    // Checked before either table is changed.
    if (version != kVersion)
        ThrowInvalidVersionException("CMCSection", version, kVersion);
    DWORD count = 0;
    stream.read_DWORD(count);
    // Locales are appended to those present, so the limit is the room left: with 3 in the table,
    // at most kMaxLocales - 3 may follow.
    MCStoredData::Require(count <=
                          MCStoredData::kMaxLocales - static_cast<DWORD>(GetLocaleCount()));
    // Two bytes per locale must be available before the loop starts; the product is 64 bits wide
    // so that it cannot wrap.
    WireStreamCounts::Require(stream, ULONGLONG{count} * 2);
    for (DWORD i = 0; i < count; ++i) {
        WORD locale = 0;
        stream.read_WORD(locale);
        m_locales.Add(locale);
    }
    stream.read_DWORD(count);
    MCStoredData::Require(count <= MCStoredData::kMaxFonts - static_cast<DWORD>(GetFontCount()));
    // The minimum size per record is enough to refuse an impossible count early: 100 fonts need at
    // least 800 bytes.
    WireStreamCounts::Require(stream, ULONGLONG{count} * kMinFontBytes);
    for (DWORD i = 0; i < count; ++i) {
        CFontDescriptor font;
        font.ReadStream(stream);
        m_fonts.Add(font);
    }
    ReadSectionData(stream);
}

int CMCSection::IsMCTextSection() {
    return 0;
}

// By default column 0 is the one enabled column, in step with GetEnabledColumnCount.
int CMCSection::ColumnEnabled(int column) {
    return column == 0 ? 1 : 0;
}

int CMCSection::GetEnabledColumnCount() {
    return 1;
}

int CMCSection::GetLineSpacing(int) {
    return 1;
}

int CMCSection::GetMaxLineSpacing() {
    return 1;
}

int CMCSection::GetScriptColumn() {
    return 0;
}

CMCLayout* CMCSection::GetLayout() {
    return nullptr;
}

int CMCSection::ColumnFromXCoord(int) {
    return 0;
}

int CMCSection::ColumnBarFromXCoord(int) {
    return -1;
}

int CMCSection::GetColumnLeftEdge(int) {
    return 0;
}

// The single column runs from 0 to the editor width, so edges and GetColumnWidth agree.
int CMCSection::GetColumnRightEdge(int) {
    return GetEditorWidth();
}

int CMCSection::GetColumnWidth(int) {
    return GetEditorWidth();
}

// Reports no shot: line becomes -1 and the text is empty.
StringW CMCSection::FindNextShotLine(int& line) {
    line = -1;
    return StringW();
}

// Reaching this default is reported as a bug check, so a section whose shots are collected has to
// override it.
resultCode CMCSection::CollectShotInformation(CMCShotInfoHelper*, int, const WCHAR*, int) {
    return resultCode::MakeBugCheck("CMCSection::CollectShotInformation", "MCSection",
                                    kCollectShotInformationLine, nullptr);
}

// ---- What the break kinds answer for painting, fields, validation and wrapping.

void CMCSection::PaintEditor(CMCScriptDraw&, const CRect&, const CRect&, int, const CMCCursor&,
                             const CMCCursor&, unsigned char, int, int) {}

// The reference argument keeps the value the caller gave it.
int CMCSection::CalculateSoftPageBreaks(const CRect&, const CRect&, int&, int) {
    return 0;
}

int CMCSection::GetSoftBreakCount() {
    return -1;
}

int CMCSection::CalculateScriptColumnSoftPageBreaks(const CRect&, const CRect&, int&, int, int,
                                                    int&) {
    return 0;
}

int CMCSection::PaintPrinter(int, CMCScriptDraw&, int&, const CRect&, int&, int, int, int, int) {
    return 1;
}

void CMCSection::CalculateFields(int, int, int, int, int&, int&, int&, int&, const CFieldStore&,
                                 CPresenterTable*, int&, int&) {}

void CMCSection::DASN_FirstColumnSequential(CMCScriptDraw&, int&) {}

resultCode CMCSection::ValidateData(CFontReplaceSink*, CProgressSink*, int&) {
    return resultCode();
}

resultCode CMCSection::RecalculateForChangedPresenterTable(const CFieldStore&, CPresenterTable*,
                                                           CProgressSink*) {
    return resultCode();
}

// With no text to measure, entries and data count as fitting.
int CMCSection::Wrap_EntryFitsInColumn(int, int) {
    return 1;
}

int CMCSection::Wrap_DataFitsInColumn(int, const CMCItemArray&, CSize) {
    return 1;
}

int CMCSection::WrapData(CMCScriptDraw&, int, int, int, CMCCursor&, CMCCursor&) {
    return 1;
}

void CMCSection::CalculateAllEntrySizesAndReWrap(CMCScriptDraw&, CProgressSink*, CMCCursor&) {}

// ---- Export text: a break section is a line break in plain text and nothing elsewhere.

int CMCSection::AppendSimpleString(StringW& text) {
    // Appends to what is there, so "A" becomes "A" followed by CR LF.
    text += u"\r\n";
    return 1;
}

void CMCSection::GenerateExportServerData(CArray<StringW, const WCHAR*>&,
                                          CArray<StringW, const WCHAR*>&, int,
                                          CVideoClipInterface*) {}

void CMCSection::GenerateMosExportServerData(CArray<StringW, const WCHAR*>&,
                                             CArray<StringW, const WCHAR*>&, int,
                                             CArray<StringW, const WCHAR*>&) {}

void CMCSection::GenerateGZXCompatibilityData(unsigned int, CArray<StringA, const char*>&,
                                              CArray<StringA, const char*>&) {}
