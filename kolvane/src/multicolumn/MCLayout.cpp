/*
 * Describes the columns of a multi-column text: a fixed array of column settings, which of them
 * are enabled, which is the script column, and a separate raw text font. A layout is filled by one
 * of the create methods, by copying, or from a stream, which InitFromField can take from a stored
 * field. Just the enabled columns are written, under a bit mask, and reading gives the others
 * their defaults. ReadStream insists on at least one enabled column and on a script column among
 * them, so code that changes columns has to keep both rules.
 */
#include "kolvane/MCLayout.h"

#include "kolvane/FieldStore.h"
#include "kolvane/FontReplaceSink.h"
#include "kolvane/MCLayoutPages.h"
#include "multicolumn/MCStoredData.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/Stream.h"

IMPLEMENT_DYNAMIC(CMCLayout, CObject)

namespace {

// Version 257 added the raw font, 258 the spell check setting of each column, and 259 a trailing
// DWORD that 260 no longer has. ReadStream accepts them all; WriteStream writes just the newest.
constexpr DWORD kFirstVersion = 256;
constexpr DWORD kRawFontVersion = 257;
constexpr DWORD kSpellCheckVersion = 258;
constexpr DWORD kTrailingWordVersion = 259;
constexpr DWORD kVersion = 260;
constexpr DWORD kMaxWidth = 32767;

// Both create methods enable this column, as ReadStream requires of a script column.
constexpr int kDefaultScriptColumn = 6;

void AddArial12(CFontDescriptor& font) {
    font.AddFont("Arial");
    font.SetSize(12);
}

} // namespace

CMCLayout::CMCLayout() : m_scriptColumn(0) {}

CMCLayout::CMCLayout(const CMCLayout& other) : CObject() {
    *this = other;
}

CMCLayout& CMCLayout::operator=(const CMCLayout& other) {
    if (this == &other)
        return *this;
    for (int c = 0; c < MC_MAX_COLUMNS; ++c)
        m_columns[c] = other.m_columns[c];
    m_scriptColumn = other.m_scriptColumn;
    m_rawUnicodeFont = other.m_rawUnicodeFont;
    return *this;
}

CMCLayout::~CMCLayout() = default;

void CMCLayout::SetDefaultColumn(Column& column, int index) {
    column.enabled = 0;
    column.spellCheck = 1;
    column.width = 200;
    column.lineSpacing = 1;
    AddArial12(column.font);
    column.wrapCharCount = 0;
    column.lockFont = 0;
    column.lockStyles = 0;
    column.captionChannel = 0;
    // Titles count from one while indexes count from zero: column 0 is "Column 1".
    column.title.Format(u"Column %d", index + 1);
}

// Leaves every column disabled. A layout written in this state has a zero mask, which ReadStream
// does not accept, so the create methods enable columns straight afterwards.
void CMCLayout::SetDefaults() {
    for (int c = 0; c < MC_MAX_COLUMNS; ++c)
        SetDefaultColumn(m_columns[c], c);
    m_scriptColumn = kDefaultScriptColumn;
    AddArial12(m_rawUnicodeFont);
}

// A negative column means every column and the raw font as well; otherwise just that column
// changes. Only the first font of a descriptor is replaced, or one is added where there is none.
void CMCLayout::SetDefaultFont(const char* face, int size, int column) {
    for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
        if (column >= 0 && c != column)
            continue;
        CFontDescriptor& font = m_columns[c].font;
        if (font.GetCount() > 0)
            font.ReplaceFont(0, face);
        else
            font.AddFont(face);
        font.SetSize(size);
    }
    if (column < 0) {
        if (m_rawUnicodeFont.GetCount() > 0)
            m_rawUnicodeFont.ReplaceFont(0, face);
        else
            m_rawUnicodeFont.AddFont(face);
        m_rawUnicodeFont.SetSize(size);
    }
}

void CMCLayout::CreateDefault() {
    SetDefaults();
    // Pairs of column index and width; the columns not named here stay disabled.
    const int widths[][2] = {{1, 20}, {2, 150}, {6, 150}, {7, 40}};
    for (const auto& [column, width] : widths) {
        m_columns[column].enabled = 1;
        m_columns[column].width = width;
    }
    m_columns[6].lineSpacing = 2;
}

void CMCLayout::CreateTwoColumnDefault() {
    SetDefaults();
    for (int column : {3, 6}) {
        m_columns[column].enabled = 1;
        m_columns[column].width = 250;
    }
}

// Disabled columns are compared too, though WriteStream does not store them. Two layouts that
// differ only there are unequal, yet they write the same stream.
bool CMCLayout::operator==(const CMCLayout& other) const {
    for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
        const Column& a = m_columns[c];
        const Column& b = other.m_columns[c];
        if (a.enabled != b.enabled || a.spellCheck != b.spellCheck || a.width != b.width ||
            a.lineSpacing != b.lineSpacing || a.font != b.font ||
            a.wrapCharCount != b.wrapCharCount || a.lockFont != b.lockFont ||
            a.lockStyles != b.lockStyles || a.captionChannel != b.captionChannel ||
            a.title != b.title)
            return false;
    }
    return m_scriptColumn == other.m_scriptColumn && !(m_rawUnicodeFont != other.m_rawUnicodeFont);
}

void CMCLayout::ReadStream(CStream& stream) {
    DWORD version = 0;
    stream.read_DWORD(version);
    if (version < kFirstVersion || version > kVersion)
        ThrowInvalidVersionException("CMCLayout", version, kVersion);
    DWORD mask = 0;
    stream.read_DWORD(mask);
    // Only the low eight bits stand for columns, so a mask with higher bits alone counts as empty.
    MCStoredData::Require((mask & 0xFF) != 0);
    for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
        Column& column = m_columns[c];
        if ((mask & (1u << c)) == 0) {
            // Nothing is stored for a disabled column, so reading on here would take the next
            // column's data.
            SetDefaultColumn(column, c);
            continue;
        }
        column.enabled = 1;
        DWORD value = 0;
        stream.read_DWORD(value);
        // Compared while still unsigned, so a stored -1 shows up as 4294967295 and is caught by
        // the same upper limit.
        MCStoredData::Require(value <= kMaxWidth);
        column.width = static_cast<int>(value);
        stream.read_DWORD(value);
        MCStoredData::Require(MCStoredData::IsLineSpacing(value));
        column.lineSpacing = static_cast<int>(value);
        column.font.ReadStream(stream);
        stream.read_DWORD(value);
        column.wrapCharCount = static_cast<int>(value);
        stream.read_DWORD(value);
        column.lockFont = static_cast<int>(value);
        stream.read_DWORD(value);
        column.lockStyles = static_cast<int>(value);
        stream.read_DWORD(value);
        column.captionChannel = static_cast<int>(value);
        stream.Read(column.title);
        if (version >= kSpellCheckVersion) {
            stream.read_DWORD(value);
            column.spellCheck = static_cast<int>(value);
        } else {
            column.spellCheck = 1;
        }
    }
    DWORD scriptColumn = 0;
    stream.read_DWORD(scriptColumn);
    // The range test has to come first: it keeps the shift within the width of the mask.
    MCStoredData::Require(scriptColumn < MC_MAX_COLUMNS && (mask & (1u << scriptColumn)) != 0);
    m_scriptColumn = static_cast<int>(scriptColumn);
    if (version >= kRawFontVersion)
        m_rawUnicodeFont.ReadStream(stream);
    else
        AddArial12(m_rawUnicodeFont);
    // The value has no use here, but it is read so that the stream ends up just past the layout
    // for whatever follows.
    if (version == kTrailingWordVersion) {
        DWORD ignored = 0;
        stream.read_DWORD(ignored);
    }
}

// The field order has to match ReadStream exactly, as nothing in the stream names the fields.
void CMCLayout::WriteStream(CStream& stream) const {
    stream.write_DWORD(kVersion);
    DWORD mask = 0;
    for (int c = 0; c < MC_MAX_COLUMNS; ++c)
        if (m_columns[c].enabled)
            mask |= 1u << c;
    // Bit c stands for column c. The layout from CreateDefault has columns 1, 2, 6 and 7, so its
    // mask is 2 + 4 + 64 + 128 = 198.
    stream.write_DWORD(mask);
    for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
        const Column& column = m_columns[c];
        if (!column.enabled)
            continue;
        stream.write_DWORD(static_cast<DWORD>(column.width));
        stream.write_DWORD(static_cast<DWORD>(column.lineSpacing));
        column.font.WriteStream(stream);
        stream.write_DWORD(static_cast<DWORD>(column.wrapCharCount));
        stream.write_DWORD(static_cast<DWORD>(column.lockFont));
        stream.write_DWORD(static_cast<DWORD>(column.lockStyles));
        stream.write_DWORD(static_cast<DWORD>(column.captionChannel));
        stream.Write(static_cast<const WCHAR*>(column.title));
        stream.write_DWORD(static_cast<DWORD>(column.spellCheck));
    }
    stream.write_DWORD(static_cast<DWORD>(m_scriptColumn));
    m_rawUnicodeFont.WriteStream(stream);
}

// Checks each font through sink and stops at the first failure, leaving changed as it was. On
// success changed is set to 1 if something was replaced and is otherwise not touched, so the
// caller sets it to 0 beforehand.
resultCode CMCLayout::ValidateData(CFontReplaceSink* sink, int* changed) {
    int replaced = 0;
    // The bound is inclusive on purpose: the extra last turn handles the raw font.
    for (int c = 0; c <= MC_MAX_COLUMNS; ++c) {
        CFontDescriptor& font = c < MC_MAX_COLUMNS ? m_columns[c].font : m_rawUnicodeFont;
        resultCode result = CFontReplaceSink::ValidateFont(sink, font, replaced, 1);
        if (result.Failed())
            return result;
    }
    if (replaced && changed != nullptr)
        *changed = 1;
    return resultCode();
}

// Returns 1 when the layout was filled, from the field or by default. With no field value and
// createDefault zero it returns 0 and the layout is unchanged.
int CMCLayout::InitFromField(const CFieldStore& fields, int fieldId, int createDefault) {
    CMemoryStream stream;
    if (fields.GetValue(fieldId, stream)) {
        ReadStream(stream);
        return 1;
    }
    if (!createDefault)
        return 0;
    CreateDefault();
    return 1;
}

// Leaves the raw font alone, which the assignment operator would also copy.
void CMCLayout::CopyColumns(const CMCLayout& other) {
    for (int i = 0; i < MC_MAX_COLUMNS; ++i)
        m_columns[i] = other.m_columns[i];
    m_scriptColumn = other.m_scriptColumn;
}

void CMCLayout::AddPropertyPages(CWJPropertySheet& sheet, CConfigStore* store,
                                 int scriptColumnChoice, int* modified, int fontDialogFlag) {
    sheet.AddPage(new PPage_MCLayout(this, store, scriptColumnChoice, modified, fontDialogFlag));
    sheet.AddPage(new PPage_MCLayout_2(this, store, modified));
}

void CMCLayout::AddColumnPropertyPage(CWJPropertySheet& sheet, CConfigStore* store,
                                      int scriptColumnChoice, int* modified, int fontDialogFlag) {
    sheet.AddPage(new PPage_MCLayout(this, store, scriptColumnChoice, modified, fontDialogFlag));
}
