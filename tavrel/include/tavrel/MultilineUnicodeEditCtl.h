#pragma once

// A multi-line edit control for UTF-16 text in any script the Unicode manager supports: it
// takes characters from the manager's keyboards, wraps text into display lines, shows
// right-to-left text in display order, keeps the caret in view by scrolling lines and
// characters, edits the text (typing, deleting, line breaks, the clipboard, one step of
// undo), and tells its owner through a sink about the keys and events the owner handles
// (Return, Escape, Tab, leaving the first or last line, losing the focus). A right click, the
// menu key or Shift+F10 shows the edit's menu of the layer's edit fields (Controls.h) unless
// a window above it takes WM_CONTEXTMENU. The layout rules live in UnicodeEditLayout.h.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Dc.h"
#include "platform/Gdi.h"
#include "platform/Menu.h"
#include "platform/Object.h"
#include "platform/Window.h"
#include "tavrel/Export.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/StringW.h"
#include "tavrel/UnicodeEditLayout.h"

class CUnicodeManager;
class CUniRender;
class CScrollBar;

// What the control tells its owner. The control does not own the sink.
class TAVREL_API CMultilineUnicodeEditCtlSink : public CObject {
    DECLARE_DYNAMIC(CMultilineUnicodeEditCtlSink)
public:
    // Return without Shift or Ctrl.
    virtual void OnReturnPressed() = 0;
    virtual void OnEscapePressed() = 0;
    // shift: 1 with Shift held.
    virtual void OnTabPressed(int shift) = 0;
    // After the caret moved under the pointer.
    virtual void OnMouseButtonDown() = 0;
    virtual void OnMouseButtonUp() = 0;
    // Up or Down without Shift on the first or last display line; the caret stays.
    virtual void OnCursorUpFromFirstLine() = 0;
    virtual void OnCursorDownFromLastLine() = 0;
    // The focus went to a window that is neither the control nor one holding it.
    virtual void OnFocusLost() = 0;
};

class TAVREL_API CMultilineUnicodeEditCtl : public CWnd {
    DECLARE_DYNAMIC(CMultilineUnicodeEditCtl)
    DECLARE_MESSAGE_MAP()
public:
    CMultilineUnicodeEditCtl();
    ~CMultilineUnicodeEditCtl() override;

    // A visible child with a vertical bar and a tab stop; FALSE when creation fails.
    int Create(CWnd* parent, unsigned int id, const CRect& rect);

    void RegisterSink(CMultilineUnicodeEditCtlSink* sink) { m_sink = sink; }
    void RevokeSink() { m_sink = nullptr; }

    void SetString(const unsigned short* text);
    StringW GetString() const { return Text(); }
    // font: the combined-string form of a font descriptor (malformed text gives Arial 12).
    void SetFontData(const char* font, int bold, int italic);
    void SetColours(COLORREF text, COLORREF background);
    // 0 left, 1 centred, 2 right.
    void SetAlignment(int alignment);
    void SetWrap(int wrap);
    void SetBorder(int border);
    void SetInitialHighlightOff() { m_initialHighlightOff = 1; }
    void MoveCursorToEnd();
    // Replaces the selected text (nothing without a selection); the selection's ends stay.
    void ReplaceSel(const unsigned short* text);
    // The most characters typing fills the text with (0: no limit; negative: none may be
    // typed). A positive limit cuts the content to it, a negative one empties it.
    void SetLimitText(short limit);
    // Typed characters are upper-cased; setting it upper-cases the content at once.
    void SetMakeUpper(int makeUpper);
    // The height of a display line, measured once per font.
    int GetTextHeight();

    // Read-outs for hosts and tests: display positions and the horizontal offset.
    int GetCaretPosition() const { return m_caret; }
    int GetSelectionAnchor() const { return m_selectionAnchor; }
    int GetSelectionEnd() const { return m_selectionEnd; }
    int GetHorizontalOffset() const { return m_horizontalOffset; }
    int GetAlignment() const { return m_alignment; }
    POINT GetCaretPoint() const { return POINT{m_caretX, m_caretY}; }
    // The layout the control keeps (built now if it is out of date); the window is needed.
    const CUnicodeEditLayout& GetLayout();
    // A layout built afresh from the current state, for comparison with the kept one.
    CUnicodeEditLayout BuildFreshLayout();

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    afx_msg int OnCreate(CREATESTRUCTA* create);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnChar(UINT character, UINT repeat, UINT flags);
    afx_msg void OnCCopy();
    afx_msg void OnCPaste();
    afx_msg void OnCCut();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg LRESULT OnCaptureChanged(WPARAM wParam, LPARAM lParam);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    // The field's own menu, when no window above it takes the request.
    afx_msg LRESULT OnContextMenu(WPARAM wParam, LPARAM lParam);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnSetFocus(CWnd* previous);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg LRESULT OnGetDlgCode(WPARAM wParam, LPARAM lParam);
    afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* bar);

    // Sets the text as SetString does but keeps the undo text: for a control that tidies what
    // the person's own edit left (a paste's line breaks taken out), which Ctrl+Z still undoes.
    void TidyString(const unsigned short* text);

    // Draws one part of a line (before, in or after the selection) into its rectangle.
    virtual void DrawStringPortion(CDC& dc, const CRect& rect, const std::u16string& part,
                                   const std::vector<int>& classes, bool selected);

private:
    // The caret's movements; each places the caret and then updates the selection.
    void DoCursorLeft(bool control, bool shift);
    void DoCursorRight(bool control, bool shift);
    void DoCursorUp(bool shift);
    void DoCursorDown(bool shift);
    void DoCursorHome(bool control, bool shift);
    void DoCursorEnd(bool control, bool shift);
    void MoveBackward(bool control);
    void MoveForward(bool control);
    void UpdateSelection(int before, bool shift);
    BOOL SelectAllText();

    // Editing. Each renews the bar, places the caret and repaints.
    void DoBackspace();
    void DoDelete();
    void OnSoftReturn();
    void OnHardReturn();
    void InsertLineFeed(bool hard);
    BOOL CopySelectedText();
    BOOL CutSelectedText();
    BOOL PasteText();
    void UndoChanges();
    // The clipboard's text: UTF-16 when there, else 8-bit converted; FALSE for none.
    BOOL GetClipboardText(StringW& text);
    // Deletes the selection's text, recording the text before for undo; the caret goes to
    // the selection's smaller end and the selection is emptied. Returns the text position
    // the selection started at, where what replaces it goes: the caret cannot stand there
    // when the deletion brought a lone CR and an LF (or two halves of a pair) together.
    int DeleteSelection();
    bool HasSelection() const { return m_selectionAnchor != m_selectionEnd; }
    // The text positions of the selection's smaller and larger end.
    std::pair<int, int> SelectionText();
    // Changes the text (removed units at text position at give way to count units) and
    // renews the kept layout from the change on.
    void ReplaceText(int at, int removed, const WCHAR* inserted, int count);
    // The display position for text position t: preferred when it stands for t and is a
    // place the caret may take, else the layout's own (or the place the caret takes there).
    int DisplayPositionFor(int t, int preferred);
    void TextChanged();
    bool LayoutIsCurrent() const;
    // The text, made again from the kept layout's when typing left it there.
    const StringW& Text() const;
    int TextLength() const;

    void MakeRenderers(int bold, int italic);
    // Every text position in the control back within 0 to the text length, the caret on a
    // place it may take.
    void LimitPositions();
    void PlaceCaret();
    void UpdateScrollBar();
    // The display position under a point; notes the side of the character it stands on.
    int CursorPosFromPoint(CPoint point);
    // The client inside the frame: where lines are drawn, the caret kept and points placed.
    CRect TextArea() const;
    // The first display line shown: the vertical bar's position.
    int ScrollPosition() const;
    void SetScrollPosition(int position);
    void SetVerticalBar(SCROLLINFO bar);
    int LogicalWidth(CUniRender& render, const WCHAR* text, int count);
    int GlyphWidth(CUniRender& render, const WCHAR* text, int count);
    int AvailableWrapWidth() const;
    bool Bidi() const;

    CMultilineUnicodeEditCtlSink* m_sink = nullptr;
    CUnicodeManager* m_manager = nullptr;
    std::unique_ptr<CUniRender> m_measuringRender;
    std::unique_ptr<CUniRender> m_drawingRender;
    CFontDescriptor m_font;
    // While m_textInLayout is set the kept layout holds the text and m_text is out of date:
    // a keystroke changes one copy of a long text, not two.
    mutable StringW m_text;
    mutable bool m_textInLayout = false;
    StringW m_undoText;
    int m_caret = 0;
    // The caret position a point, or typing, left behind the character before it: while the
    // caret is there it shows at that character's trailing side, not at the leading side of
    // the one after it (the two differ where directions meet); -1 for none.
    int m_caretBehindAt = -1;
    int m_horizontalOffset = 0;
    int m_hasFocus = 0;
    int m_caretX = 0;
    int m_caretY = 0;
    COLORREF m_textColour = 0;
    COLORREF m_backgroundColour = 0xFFFFFF;
    int m_alignment = 0;
    int m_selectionAnchor = 0;
    int m_selectionEnd = 0;
    int m_dragging = 0;
    int m_border = 1;
    int m_lineHeight = 0;
    int m_wrap = 1;
    // Made with WS_VSCROLL: the bar shows, greyed while there is nothing to scroll. Without
    // it the bar shows only while the text has lines to scroll to.
    bool m_verticalBar = true;
    int m_painting = 0;
    int m_onFirstLine = 0;
    int m_onLastLine = 0;
    int m_initialHighlightOff = 0;
    // The focus left the field's window with it (for another program, or a box the program
    // raised): when it comes back the selection and the caret are where the person left them.
    bool m_leftWithItsWindow = false;
    HACCEL m_accelerators = nullptr;
    int m_makeUpper = 0;
    int m_limit = 0;

    // The kept layout and what it was built from.
    CUnicodeEditLayout m_layout;
    bool m_layoutValid = false;
    int m_layoutWidth = 0;
    int m_layoutBidi = 0;
    // Bumped whenever the text, the font, the wrap or the border change.
    unsigned m_layoutGeneration = 0;
    unsigned m_layoutBuiltFor = ~0u;

    static LPCSTR s_className;
};
