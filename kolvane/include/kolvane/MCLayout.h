#pragma once

// CMCLayout: the shape of a text section of a multi-column script: eight column records
// (enabled, spell check, width, line spacing, font, wrap character count, lock font, lock
// styles, caption channel, title), the index of the script column (the one the prompter
// reads) and the font of raw Unicode text. Sections, profiles and fields carry it.
//
// Stream record (version 260): u32 version, u32 mask of the enabled columns, then for each
// enabled column in index order u32 width, u32 line spacing, font, u32 wrap character
// count, u32 lock font, u32 lock styles, u32 caption channel, title (wide string), u32
// spell check; then u32 script column and the raw-Unicode font. Versions 256-259 are read
// too: before 258 without spell check, before 257 without the raw-Unicode font, and 259
// with one further u32 at the end. Disabled columns are not written; they read as the
// default record.
//
// A stored layout is refused with "Data is corrupt." when no column is enabled, its script
// column is outside 0-7 or not enabled, or a column's line spacing is outside 1-3 or its
// width outside 0-32,767: the sections built on it divide by the spacing and step through
// their slots by it.

#include "platform/Object.h"
#include "kolvane/Export.h"
#include "kolvane/ResultCode.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/StringW.h"

class CFieldStore;
class CFontReplaceSink;
class CStream;

inline constexpr int MC_MAX_COLUMNS = 8;

class KOLVANE_API CMCLayout : public CObject {
    DECLARE_DYNAMIC(CMCLayout)
public:
    // Empty fonts and titles, every number 0: fill it before use.
    CMCLayout();
    CMCLayout(const CMCLayout& other);
    CMCLayout& operator=(const CMCLayout& other);
    ~CMCLayout() override;

    // Accessors by column index; 0 <= column < 8 is the caller's limit.
    int Enabled(int column) const { return m_columns[column].enabled; }
    int GetSpellChecked(int column) const { return m_columns[column].spellCheck; }
    int GetWidth(int column) const { return m_columns[column].width; }
    int GetLineSpacing(int column) const { return m_columns[column].lineSpacing; }
    const CFontDescriptor& GetFont(int column) const { return m_columns[column].font; }
    int GetWrapCharCount(int column) const { return m_columns[column].wrapCharCount; }
    int LockFont(int column) const { return m_columns[column].lockFont; }
    int LockStyles(int column) const { return m_columns[column].lockStyles; }
    int GetCaptionChannel(int column) const { return m_columns[column].captionChannel; }
    StringW GetTitle(int column) const { return m_columns[column].title; }
    int GetScriptColumn() const { return m_scriptColumn; }
    const CFontDescriptor& GetRawUnicodeFont() const { return m_rawUnicodeFont; }

    void EnableColumn(int column, int value) { m_columns[column].enabled = value; }
    void SetColumnWidth(int column, int width) { m_columns[column].width = width; }
    void SetLineSpacing(int column, int spacing) { m_columns[column].lineSpacing = spacing; }
    void SetSpellChecked(int column, int value) { m_columns[column].spellCheck = value; }
    void SetWrapCharCount(int column, int count) { m_columns[column].wrapCharCount = count; }
    void SetScriptColumn(int column) { m_scriptColumn = column; }

    // Face 0 and the size of one column's font, or of every column's and the raw-Unicode
    // font when column is negative.
    void SetDefaultFont(const char* face, int size, int column);

    // Columns 1, 2, 6 and 7 (widths 20, 150, 150, 40; column 6 double-spaced).
    void CreateDefault();
    // Columns 3 and 6, 250 wide.
    void CreateTwoColumnDefault();

    // Every column record (enabled or not), the script column and the raw-Unicode font.
    bool operator==(const CMCLayout& other) const;
    bool operator!=(const CMCLayout& other) const { return !(*this == other); }

    // A failed read leaves what was read so far.
    void ReadStream(CStream& stream);
    void WriteStream(CStream& stream) const;

    // Checks every column font and then the raw-Unicode font through the sink; the first
    // failure is answered unchanged. changed (may be null) is set to 1 when a face was
    // replaced.
    resultCode ValidateData(CFontReplaceSink* sink, int* changed);

    // Reads the layout from the field's value: 1. Without the field: the default layout
    // and 1 when createDefault is set, else 0 with the layout unchanged. A stored value
    // that does not read throws as ReadStream does.
    int InitFromField(const CFieldStore& fields, int fieldId, int createDefault);

private:
    struct Column {
        int enabled = 0;
        int spellCheck = 0;
        int width = 0;
        int lineSpacing = 0;
        CFontDescriptor font;
        int wrapCharCount = 0;
        int lockFont = 0;
        int lockStyles = 0;
        int captionChannel = 0;
        StringW title;
    };

    // The record a disabled column reads as, and every column starts from in the
    // defaults; "Arial" 12 is added to the font's faces.
    static void SetDefaultColumn(Column& column, int index);
    void SetDefaults();

    Column m_columns[MC_MAX_COLUMNS];
    int m_scriptColumn;
    CFontDescriptor m_rawUnicodeFont;
};
