#pragma once

// CMCScriptDraw lays out and draws the lines of multi-column scripts: it measures runs of
// text items (CMCItem) for word wrap and caret placement, and draws entries, controls,
// highlight boxes, underlines and break bars for the script editor, the printer, camera
// cards, the hardware prompter and the software prompter.
//
// Calling order: Initialise (colour table, base font, -1); AttachText, AttachPromptText or
// AttachCameraCardElement for the fonts; then per pass AttachDC, drawing, DetachDC.
// Measuring for layout (the editor-layout target) needs no device context: it uses a
// memory context of its own; colours are then left alone.
//
// Every drawing routine saves the device context's state on entry and puts it back on
// every way out, so a caller's colours, pens and brushes survive a call.
//
// Item words come from stored scripts: font and locale indexes outside their section's
// tables, offsets outside a line and missing entries are answered without reading past
// anything (a line stops, a run ends, 0 is answered).

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Collections.h"
#include "platform/Dc.h"
#include "platform/Geometry.h"
#include "platform/Object.h"
#include "kolvane/DirectionState.h"
#include "kolvane/Export.h"
#include "kolvane/MCCursor.h"
#include "kolvane/MCEntry.h"
#include "kolvane/MCItem.h"
#include "kolvane/SIPlugin.h"
#include "kolvane/TextColourTable.h"
#include "tavrel/FontDescriptor.h"

class CAudioClipTextEvent;
struct BidiReordering;
class CMultiColumnText;
class CPowerPointTextEvent;
class CTR55TextEvent;
class CUniRender;
class CUnicodeManager;

// The draw targets; the prompter targets are 2 and 4, the targets with section fonts 0, 5
// and 6, the editor targets 0 and 5, the print targets 3 and 6.
enum eMCDrawTarget : int {
    mcdtEditorLayout = 0,
    mcdtPromptOutput = 2,
    mcdtCameraCardPrint = 3,
    mcdtSoftwarePrompt = 4,
    mcdtEditor = 5,
    mcdtPrint = 6,
};

// The font table of a prompt text, as the prompter targets look their fonts up: 0 when the
// index names no font.
class KOLVANE_API CMCPromptFontSource {
public:
    virtual ~CMCPromptFontSource() = default;
    virtual int GetFontByIndex(int index, CFontDescriptor& out) const = 0;
    // The font at index where the source keeps it, to be read without a copy; null for a
    // source that keeps none there (GetFontByIndex answers then).
    virtual const CFontDescriptor* FontAt(int) const { return nullptr; }
};

class KOLVANE_API CMCScriptDraw : public CObject {
    DECLARE_DYNAMIC(CMCScriptDraw)
public:
    using Items = CArray<CMCItem, CMCItem&>;

    CMCScriptDraw();
    ~CMCScriptDraw() override;
    CMCScriptDraw(const CMCScriptDraw&) = delete;
    CMCScriptDraw& operator=(const CMCScriptDraw&) = delete;

    // ---- Set-up.

    void Initialise(const CTextColourTable& colours, const CFontDescriptor& baseFont, int value);
    void AttachDC(HDC dc);
    void DetachDC();
    void AttachText(CMultiColumnText* text) { m_text = text; }
    void DetachText() { m_text = nullptr; }
    void AttachPromptText(CMCPromptFontSource* promptText) { m_promptText = promptText; }
    void DetachPromptText() { m_promptText = nullptr; }
    void AttachCameraCardElement(const CFontDescriptor& font);
    void DetachCameraCardElement();
    // Pens and brushes keep the colours of the table given to Initialise.
    void SetColourTable(const CTextColourTable& colours) { m_colours = colours; }
    const CTextColourTable& GetColourTable() const { return m_colours; }

    void SetDrawParams(int hardReturnChars, int spellingErrors, int cutLinesDashed,
                       int verboseAutomation, int automationIcons, int cameraCardControls,
                       int searchHits, int hideWordBreaks);
    void SetParam_DrawHardReturnChars(int on) { m_drawHardReturnChars = on; }
    void SetParam_ShowSpellingErrors(int on) { m_showSpellingErrors = on; }
    void SetParam_UnderlineStyleGuideWords(int on) { m_underlineStyleGuideWords = on; }
    void SetParam_ShowSearchHits(int on) { m_showSearchHits = on; }
    void SetParam_VerboseAutomationControls(int on) { m_verboseAutomationControls = on; }
    void SetParam_CutLinesDashed(int on) { m_cutLinesDashed = on; }
    void SetParam_AutomationIcons(int on) { m_automationIcons = on; }
    void SetParam_CameraCardControls(int on) { m_cameraCardControls = on; }
    void SetParam_HideWordBreaks(int on) { m_hideWordBreaks = on; }

    // ---- Measuring (each on a copy of the caller's items).

    CSize Editor_CalcDataStringSize(const Items& items, int section, __mc_direction_state& dir,
                                    int baseDir);
    CSize Prompt_CalcDataStringSize(const Items& items, __mc_direction_state& dir, int baseDir);
    CSize Print_CalcCameraCardDataStringSize(const Items& items, __mc_direction_state& dir,
                                             int baseDir);
    // The same on the items as an entry holds them.
    CSize Editor_CalcDataStringSize(const CMCItemArray& items, int section,
                                    __mc_direction_state& dir, int baseDir);
    CSize Prompt_CalcDataStringSize(const CMCItemArray& items, __mc_direction_state& dir,
                                    int baseDir);
    CSize Print_CalcCameraCardDataStringSize(const CMCItemArray& items, __mc_direction_state& dir,
                                             int baseDir);
    // The size of count items from items on.
    CSize Prompt_CalcDataStringSize(const CMCItem* items, int count, __mc_direction_state& dir,
                                    int baseDir);
    // The size of the items of first followed by those of second, as one line.
    CSize Editor_CalcDataStringSize(const CMCItemArray& first, const CMCItemArray& second,
                                    int section, __mc_direction_state& dir, int baseDir);
    // The items of two stretches, one after the other.
    CSize Editor_CalcDataStringSize(const CMCItem* first, int firstCount, const CMCItem* second,
                                    int secondCount, int section, __mc_direction_state& dir,
                                    int baseDir);
    CSize Editor_CalcDataStringSize(const CMCItemArray& first, const CMCItem* second,
                                    int secondCount, int section, __mc_direction_state& dir,
                                    int baseDir);
    CSize Prompt_CalcDataStringSize(const CMCItemArray& first, const CMCItemArray& second,
                                    __mc_direction_state& dir, int baseDir);
    // The items this thread's measuring calls above have measured, in all: the work of
    // wrapping, which tests pin.
    static long long GetItemsMeasured();

    // ---- Entries and breaks.

    void Editor_DrawTextEntry(const CMCCursor& cursor, const CRect& cell, int selectionMode,
                              const CMCCursor& selectionStart, const CMCCursor& selectionEnd,
                              unsigned char columnMask, __mc_direction_state& dir, int baseDir,
                              int& lineEndsBoxed, int& nextLineStartsBoxed, int lineSpacing,
                              int commonBoxWidth);
    void Print_DrawTextEntry(const CMCCursor& cursor, const CRect& cell, __mc_direction_state& dir,
                             int baseDir, int& lineEndsBoxed, int& nextLineStartsBoxed,
                             int lineSpacing, int commonBoxWidth);
    void Prompt_DrawTextEntry(CMCEntry* entry, const CRect& cell, __mc_direction_state& dir,
                              int baseDir);
    void SoftwarePrompt_DrawTextEntry(CMCEntry* entry, const CRect& cell, __mc_direction_state& dir,
                                      int baseDir, int minimumItems);
    void Print_DrawCameraCardEntry(CMCEntry* entry, const CRect& cell, __mc_direction_state& dir,
                                   int baseDir);
    void Print_DrawCameraCardString(const WCHAR* text, const CRect& cell);
    void Print_DrawEmptyEntry(const CRect& cell, int locked, const CMCCursor& cursor);
    void Editor_DrawHardPageBreak(const CRect& rect);
    void Editor_DrawSectionBreak(const CRect& rect);
    void Editor_DrawPageBreak(const CRect& rect, int width);
    void Editor_DrawUnusedArea(CRect rect);
    void Print_DrawBorder(const CRect& rect);

    // ---- Caret positions and line queries.

    int XPosFromOffset(const CMCCursor& cursor, int offset, int columnWidth,
                       __mc_direction_state& dir, int baseDir);
    // -1 when x lies beyond the end of the line.
    int OffsetFromXPos(const CMCCursor& cursor, int x, int columnWidth, __mc_direction_state& dir,
                       int baseDir);
    // These reorder the array in place (and, for the end offset, extend it).
    int XPosFromOffset(Items& items, int offset, int section, __mc_direction_state& dir,
                       int baseDir);
    int OffsetFromXPos(Items& items, int x, int section, __mc_direction_state& dir, int baseDir);
    CSize Editor_CalcTextEntrySize(const CMCCursor& cursor, __mc_direction_state& dir, int unused);
    CSize Editor_CalcRawUnicodeSize(const WCHAR* text, int length);
    int CalcLinesLength(const CMCCursor& cursor, __mc_direction_state& dir, int baseDir);
    int LineStartsBoxed(const CMCCursor& cursor);
    int LineEndsBoxed(const CMCCursor& cursor);

    // ---- Automation events and the graphics plug-in (MCScriptDrawEvents.cpp).

    // Takes a counted reference to each interface, releasing those held; a null
    // interface leaves everything as it was.
    void AttachSIPlugin(ISIPluginCore* plugin, ISIControlEngine* engine);
    // Releases both references; the destructor does too.
    void DetachSIPlugin();
    // Audio clips shown as transmitted live: one icon, not inverted.
    void SetLiveAudioTXMode(int on) { m_liveAudioTXMode = on; }
    // Whether a click right of the audio icon at origin hits the clip's name.
    int IsAudioClipRequestEditOrCommand(CPoint click, CPoint origin);
    // Whether a click falls inside the clip's box (editor size, brief or verbose).
    int IsValidAudioClipRequest(CPoint click, CPoint origin, CAudioClipTextEvent* event);

private:
    friend class CMCScriptDrawProbe; // the tests' view of the private operations

    // ---- Set-up and states.
    bool ActivateState(int target, __mc_item_flags& flags, int section);
    void ActivatePromptColour(const __mc_item_flags& flags, int pass);
    CSize RawUnicodeCalcSize(int target, const WCHAR* text, int length);
    void RawUnicodeDrawString(int x, int y, unsigned options, const CRect& clip, const WCHAR* text,
                              int length);
    int MappedLineWidth(int width);
    // The font of an item state for a target; false when there is none.
    // The font of a state, read where its table keeps it or copied into m_stateFont; null
    // when the index names no font.
    const CFontDescriptor* StateFont(int target, int fontIndex, int section);
    std::unique_ptr<CUniRender> MakeStateRenderer(const CFontDescriptor& font,
                                                  const __mc_item_flags& flags, HDC dc);
    // The renderer that measures an item's font for a target.
    CUniRender* ItemRenderer(int target) const;
    bool HasTarget() const { return m_target.GetSafeHdc() != nullptr; }
    CDC& AttributeDC() { return HasTarget() ? m_target : m_measure; }
    // An opaque empty text output over rect in the colour given.
    void Fill(const CRect& rect, COLORREF colour);
    COLORREF SelectedBack(const __mc_item_flags& flags) const;
    CMCEntry* EntryAt(const CMCCursor& cursor) const;

    // ---- Data strings.
    void DrawDataString(int target, int x, const CRect& textRect, const CRect& entryRect,
                        Items& items, int section, __mc_direction_state& dir, int baseDir,
                        int& lineEndsBoxed, int& nextLineStartsBoxed, int lineSpacing,
                        int commonBoxWidth, int spaced);
    void DrawDataString_SoftwarePrompt(int x, const CRect& textRect, const CRect& entryRect,
                                       Items& items, int section, __mc_direction_state& dir,
                                       int baseDir, int minimumItems);
    void ReorderElements(Items& items, __mc_direction_state& dir, int baseDir, int, int);
    void ReorderElements(Items& items, __mc_direction_state& dir, int baseDir,
                         CArray<int, int>& levels, int, int);
    void ReorderElements(Items& items, CArray<int, int>& map, __mc_direction_state& dir,
                         int baseDir, int, int);
    void ReorderElements(Items& items, CArray<int, int>& map, __mc_direction_state& dir,
                         int baseDir, CArray<int, int>& levels, int, int);
    CSize CalcPreOrderedDataStringSize(int target, Items& items, int count, int section,
                                       int endAllowance, int spaced);
    // The items of a line where they lie: those of a, then those of b.
    struct ItemRange {
        const CMCItem* a = nullptr;
        int na = 0;
        const CMCItem* b = nullptr;
        int nb = 0;
        int Size() const { return na + nb; }
        const CMCItem& operator[](int i) const { return i < na ? a[i] : b[i - na]; }
    };
    CSize CalcPreOrderedDataStringSize(int target, const ItemRange& items, int count, int section,
                                       int endAllowance, int spaced);
    // The size of a line's items measured where they lie, when ordering them for display
    // would leave them as they are (dir then moves as the ordering would move it); false,
    // with nothing changed, when they must be ordered first.
    bool CalcInOrderDataStringSize(int target, const ItemRange& items, int section,
                                   __mc_direction_state& dir, int baseDir, CSize& out);
    // The size of a line whose order changes nothing but which item comes last, measured
    // in typing order; false when the order may change more (then nothing but the active
    // state has changed).
    bool CalcSummedDataStringSize(int target, const ItemRange& items, int section,
                                  const __mc_direction_state& dir, int baseDir, CSize& out);
    // The index of the item the display order puts last (a line without direction items).
    int VisualLastItem(const ItemRange& items, const __mc_direction_state& dir, int baseDir);
    // CalcDataStringSize of the items, copied only when they must be ordered.
    CSize MeasureItems(int target, const ItemRange& items, int section, __mc_direction_state& dir,
                       int baseDir);
    // CalcDataStringSize of a copy of the items.
    CSize MeasureCopyOrdered(int target, const ItemRange& items, int section,
                             __mc_direction_state& dir, int baseDir);
    // Makes m_orderedKey for a line of characters in one state measured by the measuring
    // renderer; false for any other line.
    bool OrderedLineKey(int target, const ItemRange& items, const __mc_direction_state& dir,
                        int baseDir);
    CSize CalcDataStringSize(int target, Items& items, int section, __mc_direction_state& dir,
                             int baseDir);
    void DrawBox(int advance, CRect box, int target, int& x, int starts, int ends, int lineSpacing);
    CSize CalcBoxSize(CRect& box);
    // Whether a text item with flags joins the run of the active state.
    bool JoinsRun(const __mc_item_flags& flags, int section, bool underlineSelect) const;

    // ---- Controls.
    void DrawSimpleControl(int target, WCHAR code, int& x, const CRect& textRect,
                           const CRect& entryRect, int baseDir, int hit);
    CSize CalcSizeSimpleControl(int target, WCHAR code);
    void DrawComplexControl(int target, const WCHAR* string, int& x, const CRect& textRect,
                            const CRect& entryRect, int hit);
    CSize CalcSizeComplexControl(int target, const WCHAR* string);
    void DrawHardReturn(int target, int& x, const CRect& textRect, int baseDir);
    CSize CalcHardReturnSize(int target);
    void DrawMarker(int target, int& x, const CRect& textRect);
    CSize CalcMarkerSize(int target);
    void DrawShotLock(int target, int& x, const CRect& textRect, const CRect& entryRect);
    CSize CalcShotLockSize(int target);
    void DrawHiddenWordBreak(int target, WCHAR code, int& x, const CRect& textRect);
    CSize CalcHiddenWordSize(int target);
    void DrawPresenterName(int target, int& x, const WCHAR* data, const CRect& textRect, int hit);
    CSize CalcPresenterNameSize(int target, const WCHAR* data);
    void DrawShotNumberCode(int target, int& x, const WCHAR* data, const CRect& textRect, int hit);
    CSize CalcShotNumberCodeSize(int target, const WCHAR* data);
    void DrawCameraCardCode(int target, int& x, const WCHAR* data, const CRect& textRect, int hit);
    CSize CalcCameraCardCodeSize(int target, const WCHAR* data);
    void DrawCameraInfoCode(int target, int& x, const WCHAR* data, const CRect& textRect, int hit);
    CSize CalcCameraInfoCodeSize(int target, const WCHAR* data);
    void DrawAutomationTextMarker(int target, int& x, const WCHAR* data, const CRect& textRect,
                                  int hit);
    CSize CalcAutomationTextMarkerSize(int target, const WCHAR* data);
    void DrawTR55StandEvent(int target, int& x, const WCHAR* data, const CRect& textRect, int hit);
    CSize CalcTR55StandEventSize(int target, const WCHAR* data);
    CSize CalcTR55StandEventSize(int target, CTR55TextEvent& event);
    void DrawPowerPointEvent(int target, int& x, const WCHAR* data, const CRect& textRect, int hit);
    CSize CalcPowerPointEventSize(int target, const WCHAR* data);
    CSize CalcPowerPointEventSize(int target, CPowerPointTextEvent& event);
    // The inverted cell of a stand or slide event: icon, then the comment.
    void DrawIconEvent(int target, int& x, const StringW& comment, unsigned icon,
                       const CRect& textRect);
    CSize CalcIconEventSize(int target, const StringW& comment, unsigned icon);
    // ---- Automation events: drawers and sizes from control data, and sizes from an
    // event; the plain names choose brief or verbose.
    void DrawCapGenEvent(int target, int& x, const WCHAR* data, const CRect& textRect, int hit);
    void DrawBriefCapGenEvent(int target, int& x, const WCHAR* data, const CRect& textRect,
                              int hit);
    void DrawVerboseCapGenEvent(int target, int& x, const WCHAR* data, const CRect& textRect,
                                int hit);
    CSize CalcCapGenEventSize(int target, const WCHAR* data);
    CSize CalcBriefCapGenEventSize(int target, const WCHAR* data);
    CSize CalcVerboseCapGenEventSize(int target, const WCHAR* data);
    void DrawUserEvent(int target, int& x, const WCHAR* data, const CRect& textRect, int hit);
    void DrawBriefUserEvent(int target, int& x, const WCHAR* data, const CRect& textRect, int hit);
    void DrawVerboseUserEvent(int target, int& x, const WCHAR* data, const CRect& textRect,
                              int hit);
    CSize CalcUserEventSize(int target, const WCHAR* data);
    CSize CalcBriefUserEventSize(int target, const WCHAR* data);
    CSize CalcVerboseUserEventSize(int target, const WCHAR* data);
    void DrawVTREvent(int target, int& x, const WCHAR* data, const CRect& textRect, int hit);
    void DrawBriefVTREvent(int target, int& x, const WCHAR* data, const CRect& textRect, int hit);
    void DrawVerboseVTREvent(int target, int& x, const WCHAR* data, const CRect& textRect, int hit);
    CSize CalcVTREventSize(int target, const WCHAR* data);
    CSize CalcBriefVTREventSize(int target, const WCHAR* data);
    CSize CalcVerboseVTREventSize(int target, const WCHAR* data);
    void DrawAudioClipEvent(int target, int& x, const WCHAR* data, const CRect& textRect, int hit);
    void DrawBriefAudioClipEvent(int target, int& x, const WCHAR* data, const CRect& textRect,
                                 int hit);
    void DrawVerboseAudioClipEvent(int target, int& x, const WCHAR* data, const CRect& textRect,
                                   int hit);
    CSize CalcAudioClipEventSize(int target, const WCHAR* data);
    CSize CalcAudioClipEventSize(int target, CAudioClipTextEvent& event);
    CSize CalcBriefAudioClipEventSize(int target, CAudioClipTextEvent& event);
    CSize CalcVerboseAudioClipEventSize(int target, CAudioClipTextEvent& event);
    void DrawVideoClipEvent(int target, int& x, const WCHAR* data, const CRect& textRect, int hit);
    CSize CalcVideoClipEventSize(int target, const WCHAR* data);
    void DrawMOSTextEvent(int target, int& x, const WCHAR* data, const CRect& textRect, int hit);
    CSize CalcMOSTextEventSize(int target, const WCHAR* data);
    void DrawDorvGraphicEvent(int target, int& x, const WCHAR* data, const CRect& textRect,
                              int hit);
    CSize CalcDorvGraphicEventSize(int target, const WCHAR* data);
    CSize CalcDorvGraphicEventSize(int target, const CArray<StringW, const WCHAR*>& lines);
    // The plug-in's display lines for a graphics control, or the line that says why
    // there are none.
    void GetDorvGraphicLines(const WCHAR* data, CArray<StringW, const WCHAR*>& lines);
    // The box of an event: icon block, frame and the lines.
    void DrawEventBox(int target, int& x, const CArray<StringW, const WCHAR*>& lines, unsigned icon,
                      bool reserveIcon, const CRect& textRect);
    CSize CalcEventBoxSize(int target, const CArray<StringW, const WCHAR*>& lines, unsigned icon);
    // The audio icon of a clip on a target (by its status on the section-font targets).
    unsigned AudioClipIcon(int target, const GUID& clip);

    // A dashed 1-pixel line along y from `from`: dashes `dash` long every `step` while a
    // whole dash ends before `to` (fits, with fits set), then, with lastPiece, the rest.
    void DashedLine(int from, int to, int y, int dash, int step, bool fits, bool lastPiece);

    // ---- Entries.
    int InSelection(const CMCCursor& cursor, int selectionMode, const CMCCursor& selectionStart,
                    const CMCCursor& selectionEnd, unsigned char columnMask);
    void DrawEmptyEntry(const CRect& cell, int selected, int locked, const CMCCursor& cursor);
    void Prompt_DrawEmptyEntry(const CRect& cell);
    void DrawLockedEntry(const CMCCursor& cursor, const CRect& cell);
    void DrawHitUnderline(int x, int y, int width);
    void DrawSpellingErrorUnderline(int x, int y, int width);
    // The locking column of the cursor's section (-1 when none) and whether its entry on
    // the cursor's line exists and is locked.
    int LockingColumn(const CMCCursor& cursor) const;
    bool LockingEntryLocked(const CMCCursor& cursor) const;
    void DrawBreakLabel(const CRect& rect, unsigned stringId);

    // ---- Character widths.
    // The sizes of the printable ASCII characters in one renderer's font, measured one by
    // one as they are first needed (cx -1 until then). The platform's advances are whole
    // pixels and it neither kerns nor forms ligatures, so on an unscaled context a text of
    // these characters in a one-face renderer measures the sum of its characters.
    // A label of one unit of any other kind (a trigger's letter past "~") is kept as it was
    // measured alone: the same unit in the same font measures the same.
    struct CharWidths {
        CharWidths();
        CSize sizes[95];
        std::vector<std::pair<WCHAR, CSize>> singles;
        // Runs that are not sums of the table's widths (right-to-left words, letters past
        // "~") as measured, keyed by RunKey: a script repeats its words.
        std::unordered_map<std::u16string, CSize> runs;
        // Lines of characters in this state as measured once ordered, keyed by
        // OrderedLineKey, with the level and override they end on: a line is measured again
        // and again as it grows and as its paragraph is laid out anew.
        struct OrderedLine {
            CSize size;
            int endLevel = 0;
            int endOverride = 0;
        };
        std::unordered_map<std::u16string, OrderedLine> ordered;
        size_t orderedUnits = 0; // the units of the keys kept
    };
    // The size of a run measured by a measuring renderer, kept in widths.
    CSize MeasureRun(CUniRender& renderer, CharWidths& widths, const std::u16string& run,
                     int spaced);
    // A renderer kept for its font and style with the widths it has measured, so that a
    // state coming back (bold on, then off) takes both back instead of making its fonts
    // again. Measuring and output renderers are kept apart, each on its own context.
    struct KeptState {
        CString combined; // the font's combined string
        DWORD bits = 0;
        CharWidths widths;
        std::unique_ptr<CUniRender> renderer; // detached; null while it is the active one
    };
    using KeptStates = std::vector<std::unique_ptr<KeptState>>;
    // The state of font and flags in states, added when missing. Called with every state's
    // renderer parked: past a few dozen states they all go.
    static KeptState* KeptStateFor(KeptStates& states, const CFontDescriptor& font,
                                   const __mc_item_flags& flags);
    // Detaches the active renderer and gives it back to its state.
    static void Park(std::unique_ptr<CUniRender>& active, KeptState*& state);
    // Makes the measuring renderer the one of font and flags; false when it cannot be made.
    bool UseMeasuringState(const CFontDescriptor& font, const __mc_item_flags& flags);
    // The widths that hold for renderer, or null.
    CharWidths* WidthsFor(const CUniRender* renderer);
    // Once the font catalogue has changed, fonts made before may open other faces than
    // fonts made now: the kept states, or the base font's renderer and widths, go. Each
    // is called where no renderer of its kind is in a caller's hands.
    void FollowFontCatalogueStates();
    void FollowFontCatalogueBase();
    // The size of length units of text from widths; false when a unit is not printable
    // ASCII or the renderer has more than one face.
    static bool SumWidths(CUniRender& renderer, CharWidths& widths, const WCHAR* text,
                          size_t length, CSize& out);

    // ---- Fields.
    CDC m_target;
    CDC m_measure;
    CTextColourTable m_colours;
    CMultiColumnText* m_text = nullptr;
    CMCPromptFontSource* m_promptText = nullptr;
    CFontDescriptor m_cameraCardFont;
    CFontDescriptor m_baseFont;
    // The active state: "none" until the first activation, so that it makes its renderers.
    bool m_hasActiveState = false;
    __mc_item_flags m_activeFlags;
    int m_activeSection = 0;
    int m_drawHardReturnChars = 1;
    int m_showSpellingErrors = 1;
    int m_cutLinesDashed = 1;
    int m_showSearchHits = 1;
    int m_underlineStyleGuideWords = 1;
    int m_verboseAutomationControls = 0;
    int m_automationIcons = 1;
    // Camera cards show in the print form until a host asks for the boxed form.
    int m_cameraCardControls = 0;
    std::unique_ptr<CUniRender> m_output;
    std::unique_ptr<CUniRender> m_measuring;
    KeptStates m_measuringStates;
    KeptState* m_measuringState = nullptr; // the one m_measuring belongs to
    KeptStates m_outputStates;
    CFontDescriptor m_stateFont; // ActivateState's look-up, kept to spare making one each time
    // VisualLastItem's working space.
    std::vector<WCHAR> m_orderCodes;
    std::vector<BYTE> m_orderClasses;
    std::vector<BYTE> m_orderLevels;
    // MeasureRun's key, kept to spare making one each time.
    std::u16string m_runKey;
    // MeasureItems' copy of items that must be ordered.
    Items m_orderedCopy;
    std::u16string m_orderedKey;
    std::unique_ptr<BidiReordering> m_ordering;
    KeptState* m_outputState = nullptr; // the one m_output belongs to
    // The base font's widths on the measuring context and on the attached one.
    CharWidths m_baseMeasureWidths;
    CharWidths m_baseTargetWidths;
    // The font catalogue's generation that the kept states and the base font were made in.
    unsigned m_statesGeneration = 0;
    unsigned m_baseGeneration = 0;
    CUnicodeManager* m_unicode = nullptr;
    std::unique_ptr<CUniRender> m_baseRender;
    int m_lockedLine = 0;
    int m_hideWordBreaks = 0;
    int m_initialiseValue = 0;
    CPen m_shotLockPen;
    CPen m_hitPen;
    CPen m_spellingPen;
    CPen m_presenterBoxPen;
    CPen m_cameraFramePen;
    CPen m_eventFramePen;
    CPen m_highlightBoxPen;
    CBrush m_backgroundBrush;
    CBrush m_textBrush;
    bool m_initialised = false;
    // The graphics plug-in and the live-audio mode.
    SIPluginRef<ISIControlEngine> m_controlEngine;
    SIPluginRef<ISIPluginCore> m_plugin;
    int m_liveAudioTXMode = 0;
};
