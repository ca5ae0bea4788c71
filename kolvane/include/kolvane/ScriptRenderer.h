#pragma once

// CScriptRenderer measures and draws one line of single-column script text (text with the
// in-band control characters of ScriptControlChars.h) on a device context, carrying a
// CScriptState through the line's format codes. With bidirectional support on, a line is
// first turned into text items put into visual order (ResolveBidiOrder); with it off, the
// line is walked in logical order.
//
// Calling order: Initialise, AttachDC, measure and draw, DetachDC. Without Initialise or
// a device context, measuring answers (0, 0) and x 0 and drawing draws nothing; so does a
// draw mode outside 0-4 (state application ignores the mode).
//
// The locale and font tables let a state be packed into an item word (6 bits of locale
// entry, 7 of font entry): at most 64 locales and 128 fonts; a further one replaces the
// last entry. Entries are never removed.

#include <memory>
#include <vector>

#include "platform/Collections.h"
#include "platform/Dc.h"
#include "platform/Geometry.h"
#include "platform/Object.h"
#include "kolvane/DirectionState.h"
#include "kolvane/Export.h"
#include "kolvane/MCItem.h"
#include "kolvane/ScriptState.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/StringW.h"
#include "tavrel/UniRender.h"

class CPresenterTable;
class CTextColourTable;
class CUnicodeManager;

enum eScriptDrawMode : int {
    sdmPromptEditor = 0,
    sdmPromptOutput = 1,
    sdmPromptMonitor = 2,
    sdmMultiColumnEditor = 3,
    sdmPromptEditorNoBlockMarkers = 4,
};

// Which palette colours prompt text. Both enums take any int: hosts may pass any value.
enum ePromptEdgeType : int {
    petLeadingEdge = 0,
    petText = 1,
    petTrailingEdge = 2,
};

class KOLVANE_API CScriptRenderer : public CObject {
    DECLARE_DYNCREATE(CScriptRenderer)
public:
    enum { MaxLocales = 64, MaxFonts = 128 };

    CScriptRenderer();
    ~CScriptRenderer() override;
    CScriptRenderer(const CScriptRenderer&) = delete;
    CScriptRenderer& operator=(const CScriptRenderer&) = delete;

    void Initialise(CPresenterTable* presenters, CTextColourTable* colours,
                    const CFontDescriptor& defaultFont);
    void AttachDC(HDC dc);
    void DetachDC();
    void SetParam_DrawHardReturnChars(int draw) { m_drawHardReturns = draw != 0; }

    // State application.
    void ApplyEmbeddedStates(eScriptDrawMode mode, CScriptState& state, const StringW& text);
    void ApplyPresTableStates(eScriptDrawMode mode, CScriptState& state,
                              const WCHAR* presenterName);
    void SetActiveState(eScriptDrawMode mode, const CScriptState& state, ePromptEdgeType edge);
    // Removes format codes that change nothing; after U+F106, those found in keep stay.
    void RemoveRedundantFormatting(eScriptDrawMode mode, StringW& text, CScriptState& state,
                                   const StringW& keep);

    // Measuring.
    CSize CalcStringSize(eScriptDrawMode mode, CScriptState state, const StringW& text,
                         int baseLevel);
    CSize CalcStringSizeApply(eScriptDrawMode mode, CScriptState& state, const StringW& text,
                              int baseLevel);
    // Measuring all the items adds this to each run of characters in one state.
    static constexpr int kOrderedRunAllowance = 4;
    CSize CalcOrderedStringSizeApply(eScriptDrawMode mode, CScriptState& state,
                                     CArray<CMCItem, CMCItem&>& items, int count);
    int CalcXCoord(eScriptDrawMode mode, CScriptState state, const StringW& text, int position,
                   int baseLevel);
    int FindXCoord(eScriptDrawMode mode, CScriptState state, const StringW& text, int x,
                   int baseLevel);

    // Drawing. On return the state holds the attributes at the end of the line and, with
    // bidirectional support on, the direction state after it.
    void Draw(eScriptDrawMode mode, int x, int y, const CRect& rect, CScriptState& state,
              const StringW& text, int baseLevel);
    void DrawEmptyRect(eScriptDrawMode mode, CScriptState& state, const CRect& rect);

    // The tables behind item words.
    int GetLocaleEntry(WORD locale);
    WORD TranslateLocale(int entry) const;
    int MapFont(const CFontDescriptor& font);
    CFontDescriptor MapFont(int entry) const;
    int GetLocaleCount() const { return static_cast<int>(m_locales.GetSize()); }
    int GetFontCount() const { return static_cast<int>(m_fonts.GetSize()); }

private:
    using Items = CArray<CMCItem, CMCItem&>;
    using ApplyCharFn = int (CScriptRenderer::*)(eScriptDrawMode, WCHAR, CScriptState&);
    using ApplyDataFn = int (CScriptRenderer::*)(eScriptDrawMode, const WCHAR*, CScriptState&);
    using ApplyObjectFn = void (CScriptRenderer::*)(eScriptDrawMode, const WCHAR*, CScriptState&);
    using SizeCharFn = CSize (CScriptRenderer::*)(eScriptDrawMode, WCHAR, CScriptState&);
    using SizeObjectFn = CSize (CScriptRenderer::*)(eScriptDrawMode, const WCHAR*, CScriptState&);
    using SizeTextFn = CSize (CScriptRenderer::*)(eScriptDrawMode, CScriptState&, const WCHAR*);
    using DrawCharFn = void (CScriptRenderer::*)(eScriptDrawMode, WCHAR, CScriptState&, int&, int,
                                                 const CRect&, int);
    using DrawObjectFn = void (CScriptRenderer::*)(eScriptDrawMode, const WCHAR*, CScriptState&,
                                                   int&, int, const CRect&);
    using DrawTextFn = void (CScriptRenderer::*)(eScriptDrawMode, const WCHAR*, int, CScriptState&,
                                                 int&, int, const CRect&, bool, CArray<int, int>&);

    static const ApplyCharFn m_tblApplyFormatChar[0x13];
    static const ApplyDataFn m_tblApplyFormatEmbedding[2];
    static const ApplyObjectFn m_tblApplyControlEmbedding[0x13];
    static const SizeCharFn m_tblCalcSizeControlChar[7];
    static const SizeObjectFn m_tblCalcSizeControlEmbedding[0x13];
    static const SizeTextFn m_tblCalcSizeText[5];
    static const DrawCharFn m_tblDrawControlChar[7];
    static const DrawObjectFn m_tblDrawControlEmbedding[0x13];
    static const DrawTextFn m_tblDrawText[5];

    // A table's row as a value: the sanitiser misreads a call made straight through an
    // array of member pointers.
    template <class Fn, size_t N> static Fn Row(const Fn (&table)[N], size_t row) {
        return table[row];
    }

    bool Ready() const { return m_hdc != nullptr && m_initialised; }

    // Dispatch by code; codes without a row change nothing and have no size.
    int ApplyFormatChar(eScriptDrawMode mode, WCHAR code, CScriptState& state);
    int ApplyFormatEmbedding(eScriptDrawMode mode, WCHAR code, const WCHAR* data,
                             CScriptState& state);
    void ApplyControlEmbedding(eScriptDrawMode mode, WCHAR code, const WCHAR* data,
                               CScriptState& state);
    CSize CalcSizeControlChar(eScriptDrawMode mode, WCHAR code, CScriptState& state);
    CSize CalcSizeControlEmbedding(eScriptDrawMode mode, WCHAR code, const WCHAR* data,
                                   CScriptState& state);
    CSize CalcSizeText(eScriptDrawMode mode, CScriptState& state, const WCHAR* run);

    CSize nbdCalcStringSizeApply(eScriptDrawMode mode, CScriptState& state, const StringW& text);
    int nbdCalcXCoord(eScriptDrawMode mode, const CScriptState& state, const StringW& text,
                      int position);
    int nbdFindXCoord(eScriptDrawMode mode, const CScriptState& state, const StringW& text, int x);
    void nbdDraw(eScriptDrawMode mode, int x, int y, const CRect& rect, CScriptState& state,
                 const StringW& text);
    void ConvertToOrderedMCItems(eScriptDrawMode mode, const StringW& text,
                                 const CScriptState& state, Items& items, CArray<int, int>& order,
                                 CArray<int, int>& types, __mc_direction_state& direction,
                                 int baseLevel, int flag, int endIndex);
    __mc_item_flags SetMCState(const CScriptState& state);
    void SetActiveStateFromMCState(eScriptDrawMode mode, __mc_item_flags flags,
                                   CScriptState& state);
    CString BuildCurrentStateString(const CScriptState& state) const;
    CUniRender& StateFontFor(const CString& key, const CScriptState& state);
    void DropStateFonts();
    void SetActiveColours(eScriptDrawMode mode, const CScriptState& state, ePromptEdgeType edge);
    void SetActiveEditorColours(const CScriptState& state);
    void SetActivePromptColours(const CScriptState& state, ePromptEdgeType edge);
    int MappedLineWidth(int width);
    CSize RawUnicodeCalcSize(const WCHAR* text, int length);
    void RawUnicodeDrawString(int x, int y, UINT options, const CRect& rect, const WCHAR* text,
                              int length);
    CSize CalcSizePresName_Prompt(const WCHAR* name);
    CSize CalcSizePresName_MultiColumnEditor(const WCHAR* name);
    CSize EventSize(eScriptDrawMode mode, const WCHAR* data, unsigned int bitmap);
    void DrawPresName_Prompt(const WCHAR* name, CScriptState& state, int& x, int y,
                             const CRect& rect);
    void DrawPresName_MultiColumnEditor(const WCHAR* name, CScriptState& state, int& x, int y,
                                        const CRect& rect);
    void DrawEvent(eScriptDrawMode mode, const WCHAR* data, CScriptState& state, int& x,
                   const CRect& rect, unsigned int bitmap);
    void FillCell(int left, const CRect& rect, int width);
    void DrawBitmapCell(CScriptState& state, int& x, const CRect& rect, unsigned int bitmap,
                        int left);

    // Apply rows.
    int apply_Bold(eScriptDrawMode, WCHAR, CScriptState&);
    int apply_Underline(eScriptDrawMode, WCHAR, CScriptState&);
    int apply_Italic(eScriptDrawMode, WCHAR, CScriptState&);
    int apply_Inverse(eScriptDrawMode, WCHAR, CScriptState&);
    int apply_Selection(eScriptDrawMode, WCHAR, CScriptState&);
    int apply_NotPrompted(eScriptDrawMode, WCHAR, CScriptState&);
    int apply_NotCaptioned(eScriptDrawMode, WCHAR, CScriptState&);
    int apply_Colour(eScriptDrawMode, WCHAR, CScriptState&);
    int apply_FontDescriptor(eScriptDrawMode, const WCHAR*, CScriptState&);
    int apply_Locale(eScriptDrawMode, const WCHAR*, CScriptState&);
    void apply_PresenterName(eScriptDrawMode, const WCHAR*, CScriptState&);
    void apply_ControlEmbeddingNoOp(eScriptDrawMode, const WCHAR*, CScriptState&);
    // Size rows.
    CSize calcsize_HardReturn(eScriptDrawMode, WCHAR, CScriptState&);
    CSize calcsize_MarkerControl(eScriptDrawMode, WCHAR, CScriptState&);
    CSize calcsize_ShotLockControl(eScriptDrawMode, WCHAR, CScriptState&);
    CSize calcsize_FileEndMarker(eScriptDrawMode, WCHAR, CScriptState&);
    CSize calcsize_BlockMarkerControl(eScriptDrawMode, WCHAR, CScriptState&);
    CSize calcsize_InternalCursor(eScriptDrawMode, WCHAR, CScriptState&);
    CSize calcsize_InternalCursor2(eScriptDrawMode, WCHAR, CScriptState&);
    CSize calcsize_PresenterName(eScriptDrawMode, const WCHAR*, CScriptState&);
    CSize calcsize_PowerPointEvent(eScriptDrawMode, const WCHAR*, CScriptState&);
    CSize calcsize_TR55StandEvent(eScriptDrawMode, const WCHAR*, CScriptState&);
    CSize calcsize_ExtMarkerEvent(eScriptDrawMode, const WCHAR*, CScriptState&);
    CSize calcsize_ControlEmbeddingNoOp(eScriptDrawMode, const WCHAR*, CScriptState&);
    CSize calcsizetext_PromptFormat(eScriptDrawMode, CScriptState&, const WCHAR*);
    // Draw rows.
    void draw_HardReturn(eScriptDrawMode, WCHAR, CScriptState&, int&, int, const CRect&, int);
    void draw_MarkerControl(eScriptDrawMode, WCHAR, CScriptState&, int&, int, const CRect&, int);
    void draw_ShotLockControl(eScriptDrawMode, WCHAR, CScriptState&, int&, int, const CRect&, int);
    void draw_FileEndMarker(eScriptDrawMode, WCHAR, CScriptState&, int&, int, const CRect&, int);
    void draw_BlockMarkerControl(eScriptDrawMode, WCHAR, CScriptState&, int&, int, const CRect&,
                                 int);
    void draw_InternalCursor(eScriptDrawMode, WCHAR, CScriptState&, int&, int, const CRect&, int);
    void draw_InternalCursor2(eScriptDrawMode, WCHAR, CScriptState&, int&, int, const CRect&, int);
    void draw_PresenterName(eScriptDrawMode, const WCHAR*, CScriptState&, int&, int, const CRect&);
    void draw_PowerPointEvent(eScriptDrawMode, const WCHAR*, CScriptState&, int&, int,
                              const CRect&);
    void draw_TR55StandEvent(eScriptDrawMode, const WCHAR*, CScriptState&, int&, int, const CRect&);
    void draw_ExtMarkerEvent(eScriptDrawMode, const WCHAR*, CScriptState&, int&, int, const CRect&);
    void draw_ControlEmbeddingNoOp(eScriptDrawMode, const WCHAR*, CScriptState&, int&, int,
                                   const CRect&);
    void drawtext_AsPromptEditor(eScriptDrawMode, const WCHAR*, int, CScriptState&, int&, int,
                                 const CRect&, bool, CArray<int, int>&);
    void drawtext_PromptOutput(eScriptDrawMode, const WCHAR*, int, CScriptState&, int&, int,
                               const CRect&, bool, CArray<int, int>&);
    void drawtext_PromptMonitor(eScriptDrawMode, const WCHAR*, int, CScriptState&, int&, int,
                                const CRect&, bool, CArray<int, int>&);
    void DrawRunOnce(const WCHAR* run, int length, CScriptState& state, int& x, int y,
                     const CRect& rect, bool last, CArray<int, int>& types);

    HDC m_hdc = nullptr;
    CDC m_dc; // attached to m_hdc
    CPresenterTable* m_presenters = nullptr;
    CTextColourTable* m_colours = nullptr;
    CUnicodeManager* m_unicode = nullptr;
    // The state fonts made so far, by state key: lines switch styles at every word, and
    // making a font goes through the system's font matching. Emptied when the tables or the
    // context change; a full cache starts again.
    struct StateFont {
        CString key;
        std::unique_ptr<CUniRender> render;
    };
    enum { MaxStateFonts = 16 };
    std::vector<StateFont> m_stateFonts;
    HDC m_stateFontsDC = nullptr;
    CUniRender m_noFont;                   // the state renderer before any state is active
    CUniRender* m_stateRender = &m_noFont; // attached to m_hdc while m_fontActive
    bool m_fontActive = false;
    CString m_stateKey;
    bool m_drawHardReturns = true;
    CFontDescriptor m_defaultFont;
    CUniRender m_defaultRender;
    CArray<DWORD, DWORD> m_locales;
    CArray<CFontDescriptor, CFontDescriptor&> m_fonts;
    // The working arrays of a measure (CalcStringSizeApply), kept from one measure to the
    // next: an import measures a long run many times, and arrays of its length made and
    // freed each time have the allocator hand their pages back and fault them in again.
    Items m_measuredItems;
    CArray<int, int> m_measuredOrder;
    CArray<int, int> m_measuredTypes;
    bool m_initialised = false;
};
