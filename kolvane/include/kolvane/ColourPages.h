#pragma once

// The colour pages. Three pages edit a colour table one named colour at a time (chosen by
// a radio button, shown under its title in a sample, set with the colour selector); they
// read the table again whenever they become active and write it whenever they are left,
// so that pages showing the same colour agree. A palette page edits 16 colours, each in a
// sheet of its own; a single and a twin page edit one and two colours. The pages that know
// a colour table with a log target write numbered trace lines to it.

#include <vector>

#include "platform/Dialog.h"
#include "platform/Types.h"
#include "kolvane/ColourSelectCtrl.h"
#include "kolvane/Export.h"
#include "kolvane/FancyTextCtrl.h"
#include "tavrel/WJPropertySheet.h"

class CTextColourTable;

namespace dialogs {
struct ColourEntry;
struct ColourEntryTrace;
} // namespace dialogs

// What the three entry pages share: a working copy of each entry's colour, the current
// entry, the colour being edited (the selector's Colour) and the sample's text colour.
class KOLVANE_API CTextColourEntryPage : public CWJPropertyPage {
    DECLARE_DYNAMIC(CTextColourEntryPage)
    DECLARE_MESSAGE_MAP()
public:
    void LoadInitialData() override;
    // Every working copy into the table.
    BOOL CommitData() override;
    void SetControlStates() override;
    // The table read again and the current entry shown.
    BOOL OnSetActive() override;
    // The controls read and the table written before the page is left.
    BOOL OnKillActive() override;

    int GetCurrentEntry() const { return m_current; }

protected:
    CTextColourEntryPage(UINT templateId, CTextColourTable* table,
                         const dialogs::ColourEntry* entries, int count, int firstEntry,
                         const dialogs::ColourEntryTrace& trace);

    void DoDataExchange(CDataExchange* dx) override;
    void TakeFromTable();
    // The group's title, the colour being edited and the sample for the current entry.
    void SelectEntry();
    // The colour being edited into the current entry's working copy, and the sample.
    void UpdateSample();
    void Trace(int line) const;
    afx_msg void OnRadio();
    afx_msg void OnColourChanged();

    CTextColourTable* m_table;
    const dialogs::ColourEntry* m_entries;
    int m_count;
    const dialogs::ColourEntryTrace& m_trace;
    std::vector<COLORREF> m_working;
    int m_current;
    int m_colour;
    COLORREF m_sampleText;
    CFancyTextCtrl m_sample;
};

// Background, normal text and colours 1 to 4.
class KOLVANE_API PPage_TextColourTable5 : public CTextColourEntryPage {
    DECLARE_DYNAMIC(PPage_TextColourTable5)
    DECLARE_MESSAGE_MAP()
public:
    explicit PPage_TextColourTable5(CTextColourTable* table);
};

// Not-captioned and not-prompted text.
class KOLVANE_API PPage_TextAttributes : public CTextColourEntryPage {
    DECLARE_DYNAMIC(PPage_TextAttributes)
    DECLARE_MESSAGE_MAP()
public:
    explicit PPage_TextAttributes(CTextColourTable* table);
};

// The text attributes and the editor's marks: selection, end lines, underlines, links,
// background, shot locks, presenters, highlight boxes, style-guide words.
class KOLVANE_API PPage_TextAttributesAndEditorBits : public CTextColourEntryPage {
    DECLARE_DYNAMIC(PPage_TextAttributesAndEditorBits)
    DECLARE_MESSAGE_MAP()
public:
    explicit PPage_TextAttributesAndEditorBits(CTextColourTable* table);
};

// Sixteen colours in place, each shown as a swatch; a click on one edits it in a sheet of
// its own. table, which may be null, only takes the trace lines.
class KOLVANE_API PPage_RGB_Palette_16 : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_RGB_Palette_16)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr int kColours = 16;

    PPage_RGB_Palette_16(COLORREF* palette, CTextColourTable* table);

    BOOL OnInitDialog() override;
    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override;

    COLORREF GetWorkingColour(int i) const { return m_working[i]; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void EditColour(int i);
    void ShowSwatch(int i);
    void Trace(int line) const;
    template <int I> void OnSwatch() { EditColour(I); }

    COLORREF* m_palette;
    CTextColourTable* m_table;
    COLORREF m_working[kColours];
    CFancyTextCtrl m_swatches[kColours];
};

// One colour, written through the pointer.
class KOLVANE_API PPage_RGB_Setting : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_RGB_Setting)
    DECLARE_MESSAGE_MAP()
public:
    explicit PPage_RGB_Setting(COLORREF* colour);

    BOOL OnInitDialog() override;
    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override;
    // The sample in the working colour, bold and italic off.
    void SetSampleState();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnChangedRgbColourSetting();

    COLORREF* m_colour;
    int m_working;
    CFancyTextCtrl m_sample;
};

// Two colours side by side, each under a label from the string table; the caption's string
// gives the tab's text.
class KOLVANE_API PPage_RGBSettingTwin : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_RGBSettingTwin)
    DECLARE_MESSAGE_MAP()
public:
    PPage_RGBSettingTwin(UINT captionId, COLORREF* colourA, COLORREF* colourB, UINT labelA,
                         UINT labelB);

    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnChangedA();
    afx_msg void OnChangedB();

    COLORREF* m_colourA;
    COLORREF* m_colourB;
    UINT m_labelA;
    UINT m_labelB;
    int m_workingA = 0;
    int m_workingB = 0;
    CFancyTextCtrl m_sampleA;
    CFancyTextCtrl m_sampleB;
};

// A single-colour page, and a palette page with no colour table, on the caller's sheet.
KOLVANE_API void AddRGBSettingPPage(CWJPropertySheet& sheet, COLORREF* colour);
KOLVANE_API void AddRGBPalette16PPage(CWJPropertySheet& sheet, COLORREF* palette);
