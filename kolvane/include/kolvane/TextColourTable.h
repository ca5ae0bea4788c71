#pragma once

// CTextColourTable: the colours script text is drawn with in the editor and on the
// prompter: a background, three palettes of 16 (text, leading edge and trailing edge of
// highlighted text) and twelve colours of particular marks. Kept as a configuration object
// of type 2 or inside other records through its stream.

#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "kolvane/ResultCode.h"
#include "tavrel/StringW.h"

class CConfigStore;
class CLogTarget;
class CStream;
class CWJPropertySheet;

class KOLVANE_API CTextColourTable : public CObject {
    DECLARE_DYNAMIC(CTextColourTable)
public:
    static constexpr int kPaletteSize = 16;
    // The configuration-object type the table is stored as.
    static constexpr int kConfigType = 2;

    // Empty name, no log target, both header words and every colour 0.
    CTextColourTable();
    // The copy has an empty name and no log target.
    CTextColourTable(const CTextColourTable& source);
    // Copies the same fields; the target keeps its own name and log target.
    CTextColourTable& operator=(const CTextColourTable& source);
    ~CTextColourTable() override;

    // The built-in colours; dark chooses a black background with white text. Entries 5 to
    // 15 of the palettes keep their values.
    void InitDefaultValues(int dark);
    // The page set is the low 32 bits of headerWords, the second word the high ones.
    void InitDefaultValues(const WCHAR* name, ULONGLONG headerWords, int dark,
                           CLogTarget* logTarget);
    // From a prompt bitmap's 16-entry colour table.
    void InitialiseFromPromptDibColourTable(const COLORREF* dib);
    // Exchanges the background and text colour 0.
    void Invert();
    void SetBackgroundAndMainTextColour(COLORREF background, COLORREF text);

    COLORREF GetBackground() const { return m_background; }
    // An index outside 0-15 gives entry 0.
    COLORREF GetText(int i) const { return m_text[PaletteIndex(i)]; }
    COLORREF GetLeadingEdge(int i) const { return m_leadingEdge[PaletteIndex(i)]; }
    COLORREF GetTrailingEdge(int i) const { return m_trailingEdge[PaletteIndex(i)]; }
    COLORREF GetEndLineColour() const { return m_endLine; }
    COLORREF GetShotLockColour() const { return m_shotLock; }
    COLORREF GetSelectionColour() const { return m_selection; }
    COLORREF GetHitTextColour() const { return m_hitText; }
    COLORREF GetSpellingErrorColour() const { return m_spellingError; }
    COLORREF GetURLTextColour() const { return m_urlText; }
    COLORREF GetNotPromptedColour() const { return m_notPrompted; }
    COLORREF GetNotCaptionedColour() const { return m_notCaptioned; }
    COLORREF GetPresenterTextColour() const { return m_presenterText; }
    COLORREF GetPresenterBoxColour() const { return m_presenterBox; }
    COLORREF GetHighlightBoxColour() const { return m_highlightBox; }
    COLORREF GetStyleGuideWordColour() const { return m_styleGuideWord; }

    // The colours one at a time, as the colour pages write them; an index outside 0-15
    // changes nothing.
    void SetBackground(COLORREF colour) { m_background = colour; }
    void SetText(int i, COLORREF colour) {
        if (i >= 0 && i < kPaletteSize)
            m_text[i] = colour;
    }
    void SetEndLineColour(COLORREF colour) { m_endLine = colour; }
    void SetShotLockColour(COLORREF colour) { m_shotLock = colour; }
    void SetSelectionColour(COLORREF colour) { m_selection = colour; }
    void SetHitTextColour(COLORREF colour) { m_hitText = colour; }
    void SetSpellingErrorColour(COLORREF colour) { m_spellingError = colour; }
    void SetURLTextColour(COLORREF colour) { m_urlText = colour; }
    void SetNotPromptedColour(COLORREF colour) { m_notPrompted = colour; }
    void SetNotCaptionedColour(COLORREF colour) { m_notCaptioned = colour; }
    void SetPresenterTextColour(COLORREF colour) { m_presenterText = colour; }
    void SetPresenterBoxColour(COLORREF colour) { m_presenterBox = colour; }
    void SetHighlightBoxColour(COLORREF colour) { m_highlightBox = colour; }
    void SetStyleGuideWordColour(COLORREF colour) { m_styleGuideWord = colour; }
    // The 16 text colours, which the palette page edits in place.
    COLORREF* GetTextPalette() { return m_text; }

    StringW GetName() const { return m_name; }
    CLogTarget* GetLogTarget() const { return m_logTarget; }
    // Bit 0 text colours page, 1 palette page, 2 text attributes, 3 attributes and
    // editor bits.
    DWORD GetPageSet() const { return m_pageSet; }
    // Page set in the low 32 bits, the second header word in the high ones.
    ULONGLONG GetHeaderWords() const { return (ULONGLONG(m_headerWord2) << 32) | m_pageSet; }

    // Writes the record (version 261, 256 bytes); always success.
    resultCode SaveToStream(CStream& stream) const;
    // Defaults for the dark flag, then the record's fields; a version outside 257-261
    // throws, the table keeping the defaults and what was read. Returns 1.
    int LoadFromStream(CStream& stream, int dark);
    // Stores the record as an object of type 2 under the table's name, the header words
    // as the header's user data.
    resultCode SaveToConfig(CConfigStore* store) const;
    // 1 when loaded; 0 (and the defaults) when the store cannot give the object. A
    // damaged record throws as LoadFromStream does. With the dark flag 0 the background
    // and text colour 0 are exchanged after reading.
    int LoadFromConfig(CConfigStore* store, const WCHAR* name, int dark);

    // The pages of the page set on the caller's sheet, in the order text colours (bit 0),
    // text attributes (bit 2), attributes and editor bits (bit 3), palette of the text
    // colours (bit 1).
    void AddPropertyPages(CWJPropertySheet& sheet);
    // One page each over the caller's colours: one colour, a 16-colour palette (no table),
    // and two colours under labels from the string table with the caption's string as the
    // tab's text.
    static void AddRgbPropPage(CWJPropertySheet& sheet, COLORREF* colour);
    static void Add16ColourPalettePage(CWJPropertySheet& sheet, COLORREF* palette);
    static void AddTwinPropPage(CWJPropertySheet& sheet, unsigned int captionId, COLORREF* colourA,
                                COLORREF* colourB, unsigned int labelA, unsigned int labelB);

private:
    static int PaletteIndex(int i) { return i >= 0 && i < kPaletteSize ? i : 0; }
    void CopyColours(const CTextColourTable& source);
    void ReadRecord(CStream& stream);

    CLogTarget* m_logTarget = nullptr;
    StringW m_name;
    DWORD m_pageSet = 0;
    DWORD m_headerWord2 = 0;
    COLORREF m_background = 0;
    COLORREF m_text[kPaletteSize] = {};
    COLORREF m_leadingEdge[kPaletteSize] = {};
    COLORREF m_trailingEdge[kPaletteSize] = {};
    COLORREF m_endLine = 0;
    COLORREF m_shotLock = 0;
    COLORREF m_selection = 0;
    COLORREF m_hitText = 0;
    COLORREF m_spellingError = 0;
    COLORREF m_urlText = 0;
    COLORREF m_notPrompted = 0;
    COLORREF m_notCaptioned = 0;
    COLORREF m_presenterText = 0;
    COLORREF m_presenterBox = 0;
    COLORREF m_highlightBox = 0;
    COLORREF m_styleGuideWord = 0;
};
