/*
 * Keeps a set of text colours with a name and two header words, and fills it from built-in
 * defaults, a colour array, a versioned binary record or a configuration store. SaveToStream and
 * ReadRecord are the two halves of the record and must agree on field order; the store functions
 * pass that same record through a memory stream. Both load functions set defaults before reading,
 * because an older record leaves the newer colours untouched. The first header word, m_pageSet,
 * also decides which property pages AddPropertyPages offers.
 */
#include "kolvane/TextColourTable.h"

#include <utility>

#include "platform/Gdi.h"
#include "kolvane/ColourPages.h"
#include "kolvane/ConfigStore.h"
#include "tavrel/ChainedException.h"
#include "tavrel/MemoryStream.h"

IMPLEMENT_DYNAMIC(CTextColourTable, CObject)

namespace {

// ReadRecord accepts versions from kFirstVersion to kVersion, and SaveToStream writes kVersion. A
// colour added to the record needs a higher kVersion and its own version test in ReadRecord, or
// records already stored would be read past their end.
constexpr DWORD kFirstVersion = 257;
constexpr DWORD kVersion = 261;
// The memory stream a configuration object is built and read in.
constexpr int kConfigStreamSize = 8192;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kCyan = RGB(0, 255, 255);
constexpr COLORREF kLightGrey = RGB(192, 192, 192);
constexpr COLORREF kOrange = RGB(255, 128, 0);
constexpr COLORREF kNotCaptioned = RGB(64, 128, 128);

// Entries 0 to 4 of the palettes are the ones the texts' colour codes select.
constexpr int kDefaultEntries = 5;

void ReadColours(CStream& stream, COLORREF* colours, int count) {
    for (int i = 0; i < count; ++i)
        stream.read_DWORD(colours[i]);
}

void WriteColours(CStream& stream, const COLORREF* colours, int count) {
    for (int i = 0; i < count; ++i)
        stream.write_DWORD(colours[i]);
}

} // namespace

CTextColourTable::CTextColourTable() = default;

// The base is default-constructed and the rest comes from CopyColours, so the new table does not
// take the source's name or log target.
CTextColourTable::CTextColourTable(const CTextColourTable& source) : CObject() {
    CopyColours(source);
}

CTextColourTable& CTextColourTable::operator=(const CTextColourTable& source) {
    if (this != &source)
        CopyColours(source);
    return *this;
}

CTextColourTable::~CTextColourTable() = default;

// Copies the header words and the colours but not m_name or m_logTarget, so a table that is
// assigned to keeps its own. A new colour member must be added here too, or copies would silently
// miss it.
void CTextColourTable::CopyColours(const CTextColourTable& source) {
    m_pageSet = source.m_pageSet;
    m_headerWord2 = source.m_headerWord2;
    m_background = source.m_background;
    for (int i = 0; i < kPaletteSize; ++i) {
        m_text[i] = source.m_text[i];
        m_leadingEdge[i] = source.m_leadingEdge[i];
        m_trailingEdge[i] = source.m_trailingEdge[i];
    }
    m_endLine = source.m_endLine;
    m_shotLock = source.m_shotLock;
    m_selection = source.m_selection;
    m_hitText = source.m_hitText;
    m_spellingError = source.m_spellingError;
    m_urlText = source.m_urlText;
    m_notPrompted = source.m_notPrompted;
    m_notCaptioned = source.m_notCaptioned;
    m_presenterText = source.m_presenterText;
    m_presenterBox = source.m_presenterBox;
    m_highlightBox = source.m_highlightBox;
    m_styleGuideWord = source.m_styleGuideWord;
}

// Sets the background and main text as opposites: white on black when dark is nonzero, black on
// white otherwise. Only the first kDefaultEntries entries of each palette are set; later entries,
// the name and the header words keep what they held.
void CTextColourTable::InitDefaultValues(int dark) {
    m_background = dark ? kBlack : kWhite;
    m_text[0] = dark ? kWhite : kBlack;
    m_text[1] = kRed;
    m_text[2] = kGreen;
    m_text[3] = kBlue;
    m_text[4] = kYellow;
    for (int i = 0; i < kDefaultEntries; ++i) {
        m_leadingEdge[i] = m_background;
        m_trailingEdge[i] = m_background;
    }
    m_endLine = kMagenta;
    m_hitText = kMagenta;
    m_urlText = kMagenta;
    m_shotLock = kCyan;
    m_selection = kLightGrey;
    m_spellingError = kRed;
    m_notPrompted = kOrange;
    m_notCaptioned = kNotCaptioned;
    m_presenterText = kYellow;
    m_presenterBox = kYellow;
    m_highlightBox = kBlue;
    m_styleGuideWord = kGreen;
}

void CTextColourTable::InitDefaultValues(const WCHAR* name, ULONGLONG headerWords, int dark,
                                         CLogTarget* logTarget) {
    m_name = name;
    // The low 32 bits become the page set and the high 32 bits the second word: 0x0000000200000005
    // gives m_pageSet 5 and m_headerWord2 2. A page set of 5 has bits 0x1 and 0x4, so
    // AddPropertyPages adds two pages.
    m_pageSet = static_cast<DWORD>(headerWords);
    m_headerWord2 = static_cast<DWORD>(headerWords >> 32);
    m_logTarget = logTarget;
    InitDefaultValues(dark);
}

// Reads 16 entries, so the array must hold at least that many: 0 is the background, 1 to 5 the
// text colours, 6 to 10 the leading edges and 11 to 15 the trailing edges. Null leaves the table
// unchanged.
void CTextColourTable::InitialiseFromPromptDibColourTable(const COLORREF* dib) {
    if (!dib)
        return;
    m_background = dib[0];
    for (int i = 0; i < kDefaultEntries; ++i) {
        m_text[i] = dib[1 + i];
        m_leadingEdge[i] = dib[6 + i];
        m_trailingEdge[i] = dib[11 + i];
    }
    // Entry 5 serves three times, as m_text[4] (1 + 4) and as both presenter colours. The colours
    // the array has no entry for take the background, entry 0.
    m_presenterText = dib[5];
    m_presenterBox = dib[5];
    m_endLine = dib[0];
    m_shotLock = dib[0];
    m_selection = dib[0];
    m_hitText = dib[0];
    m_spellingError = dib[0];
    m_urlText = dib[0];
    m_notPrompted = dib[0];
    m_notCaptioned = dib[0];
    m_highlightBox = dib[0];
    m_styleGuideWord = dib[0];
}

// Swaps only the background and the main text colour, so a second call restores the first state.
// LoadFromConfig relies on this to turn a stored table into a light one.
void CTextColourTable::Invert() {
    std::swap(m_background, m_text[0]);
}

void CTextColourTable::SetBackgroundAndMainTextColour(COLORREF background, COLORREF text) {
    m_background = background;
    m_text[0] = text;
}

// The order of the writes is the record format: version, two header words, background, three whole
// palettes, then twelve single colours. That makes 16 DWORDs plus three times kPaletteSize. The
// last five colours are in the order in which ReadRecord's version tests admit them.
resultCode CTextColourTable::SaveToStream(CStream& stream) const {
    stream.write_DWORD(kVersion);
    stream.write_DWORD(m_pageSet);
    stream.write_DWORD(m_headerWord2);
    stream.write_DWORD(m_background);
    WriteColours(stream, m_text, kPaletteSize);
    WriteColours(stream, m_leadingEdge, kPaletteSize);
    WriteColours(stream, m_trailingEdge, kPaletteSize);
    for (COLORREF colour :
         {m_endLine, m_shotLock, m_selection, m_notCaptioned, m_notPrompted, m_hitText, m_urlText,
          m_presenterText, m_presenterBox, m_spellingError, m_highlightBox, m_styleGuideWord})
        stream.write_DWORD(colour);
    return resultCode();
}

// The version is checked before any member is read, so a record outside the accepted range changes
// nothing here. The caller must have set defaults first, since colours newer than the record are
// not assigned.
void CTextColourTable::ReadRecord(CStream& stream) {
    DWORD version = 0;
    stream.read_DWORD(version);
    if (version < kFirstVersion || version > kVersion)
        ThrowInvalidVersionException("CTextColourTable", version, kVersion);
    stream.read_DWORD(m_pageSet);
    stream.read_DWORD(m_headerWord2);
    stream.read_DWORD(m_background);
    ReadColours(stream, m_text, kPaletteSize);
    ReadColours(stream, m_leadingEdge, kPaletteSize);
    ReadColours(stream, m_trailingEdge, kPaletteSize);
    for (COLORREF* colour : {&m_endLine, &m_shotLock, &m_selection, &m_notCaptioned, &m_notPrompted,
                             &m_hitText, &m_urlText})
        stream.read_DWORD(*colour);
    // Each test admits the colours that begin with that version. A version 258 record ends after
    // m_presenterBox, so the spelling, highlight and style guide colours keep their earlier
    // values.
    if (version >= 258) {
        stream.read_DWORD(m_presenterText);
        stream.read_DWORD(m_presenterBox);
    }
    if (version >= 259)
        stream.read_DWORD(m_spellingError);
    if (version >= 260)
        stream.read_DWORD(m_highlightBox);
    if (version >= 261)
        stream.read_DWORD(m_styleGuideWord);
}

// Reads the colours as they stand in the record, without the swap LoadFromConfig makes for a light
// table; dark only chooses the defaults.
int CTextColourTable::LoadFromStream(CStream& stream, int dark) {
    InitDefaultValues(dark);
    ReadRecord(stream);
    return 1;
}

resultCode CTextColourTable::SaveToConfig(CConfigStore* store) const {
    if (!store)
        return resultCode::MakeBugCheck("CTextColourTable::SaveToConfig",
                                        "Kolvane\\TextColourTable", __LINE__, u"no store");
    CMemoryStream stream(kConfigStreamSize, kConfigStreamSize);
    SaveToStream(stream);
    sConfigObjectHeader header;
    InitConfigObjectHeader(header, m_name);
    // The two words are also in the record itself, but LoadFromConfig takes the header's values
    // last, so these are the ones that count there.
    header.userData1 = m_pageSet;
    header.userData2 = m_headerWord2;
    resultCode result = store->SaveObject(kConfigType, header, stream);
    // 159 (a queued mirror creation) is success, and the caller is told plain success.
    if (result.Failed())
        return result;
    return resultCode();
}

// Returns 1 when an object was read, and 0 with default colours when there is no store or the
// fetch fails. The name and header words are taken over only after a successful read.
int CTextColourTable::LoadFromConfig(CConfigStore* store, const WCHAR* name, int dark) {
    InitDefaultValues(dark);
    if (!store)
        return 0;
    CMemoryStream stream(kConfigStreamSize, kConfigStreamSize);
    sConfigObjectHeader header;
    InitConfigObjectHeader(header, nullptr);
    resultCode result = store->GetObjectA(kConfigType, name, header, stream);
    if (result.Failed()) {
        InitDefaultValues(dark);
        return 0;
    }
    // ReadRecord expects the version at the current position, so the stream is rewound after the
    // store has used it. With dark zero, a stored black background and white main text then come
    // out as white and black.
    stream.SeekToPos(0);
    ReadRecord(stream);
    // Objects are kept in the dark arrangement; a light table reads them the other way
    // round.
    if (!dark)
        Invert();
    m_name = name;
    m_pageSet = header.userData1;
    m_headerWord2 = header.userData2;
    return 1;
}

// The bits are tested in the order 0x1, 0x4, 0x8, 0x2, which puts the palette page last: a page
// set of 6 adds the text attributes page, then the palette. Zero adds none.
void CTextColourTable::AddPropertyPages(CWJPropertySheet& sheet) {
    if (m_pageSet & 0x1)
        sheet.AddPage(new PPage_TextColourTable5(this));
    if (m_pageSet & 0x4)
        sheet.AddPage(new PPage_TextAttributes(this));
    if (m_pageSet & 0x8)
        sheet.AddPage(new PPage_TextAttributesAndEditorBits(this));
    if (m_pageSet & 0x2)
        sheet.AddPage(new PPage_RGB_Palette_16(m_text, this));
}

void CTextColourTable::AddRgbPropPage(CWJPropertySheet& sheet, COLORREF* colour) {
    sheet.AddPage(new PPage_RGB_Setting(colour));
}

void CTextColourTable::Add16ColourPalettePage(CWJPropertySheet& sheet, COLORREF* palette) {
    // The palette need not belong to a table, so null is passed where AddPropertyPages passes
    // this.
    sheet.AddPage(new PPage_RGB_Palette_16(palette, nullptr));
}

void CTextColourTable::AddTwinPropPage(CWJPropertySheet& sheet, unsigned int captionId,
                                       COLORREF* colourA, COLORREF* colourB, unsigned int labelA,
                                       unsigned int labelB) {
    sheet.AddPage(new PPage_RGBSettingTwin(captionId, colourA, colourB, labelA, labelB));
}
