#pragma once

// The framework's property sheet and its pages. A sheet is a dialog window holding a tab
// control (one tab per page, the page's caption), the pages as its own children, and its
// buttons: OK and Cancel (and Apply unless PSH_NOAPPLYNOW), or for a wizard Back, Next,
// Finish and Cancel, with the tabs hidden. A sheet made as a child of another window
// (Create with WS_CHILD) has no buttons: its parent ends it.
//
// Pages are made lazily: a page's window is made from its template, as a child of the
// sheet, only when the page is first activated; a page never shown has no window and is
// asked for nothing. The sheet first shows the page its constructor named.
//
// The sheet speaks to its pages in this order:
//  - changing pages: OnKillActive to the page left (FALSE keeps it), then OnSetActive to
//    the new one (FALSE keeps the old one);
//  - OK: OnKillActive to the current page, then OnApply to every page whose window
//    exists, in page order; a refusal stops the walk and leaves the sheet open on the
//    refusing page; otherwise a modal sheet ends with IDOK;
//  - Cancel: OnReset to every page whose window exists, then a modal sheet ends with
//    IDCANCEL;
//  - wizard Back and Next: OnWizardBack or OnWizardNext of the current page: -1 stays, 0
//    goes to the page before or after in order, another value to the page whose template
//    has that id. Finish: OnWizardFinish; TRUE ends the wizard with IDOK.
// An exception that leaves a page's handler leaves the sheet open on that page; the
// window's dispatcher shows it.

#include <vector>

#include "platform/CString.h"
#include "platform/Dialog.h"
#include "platform/TabControl.h"

// The sheet header's flags.
inline constexpr DWORD PSH_DEFAULT = 0x0000;
inline constexpr DWORD PSH_WIZARDHASFINISH = 0x0010;
inline constexpr DWORD PSH_WIZARD = 0x0020;
inline constexpr DWORD PSH_NOAPPLYNOW = 0x0080;

struct PROPSHEETHEADERA {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    LPCSTR pszCaption;
    UINT nPages;
    UINT nStartPage;
};

// The wizard's buttons (PSM_SETWIZBUTTONS' lParam).
inline constexpr DWORD PSWIZB_BACK = 0x0001;
inline constexpr DWORD PSWIZB_NEXT = 0x0002;
inline constexpr DWORD PSWIZB_FINISH = 0x0004;
inline constexpr DWORD PSWIZB_DISABLEDFINISH = 0x0008;

// Sent or posted to the sheet: wParam 0, lParam the PSWIZB_ bits. Back and Next are
// enabled by their bits; Finish is enabled by PSWIZB_FINISH and disabled by
// PSWIZB_DISABLEDFINISH. Without PSH_WIZARDHASFINISH, Finish stands in Next's place while
// either finish bit is set.
inline constexpr UINT PSM_SETWIZBUTTONS = WM_USER + 112;
// The sheet's tab control.
inline constexpr UINT PSM_GETTABCONTROL = WM_USER + 116;

// The ids of the sheet's own buttons (OK and Cancel are IDOK and IDCANCEL).
inline constexpr int ID_APPLY_NOW = 0x3021;
inline constexpr int ID_WIZBACK = 0x3023;
inline constexpr int ID_WIZNEXT = 0x3024;
inline constexpr int ID_WIZFINISH = 0x3025;

class CPropertySheet;

class PLATFORM_API CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    // The template and the caption's string id (0: the template's caption is the tab's
    // text). A name is the template's "#<id>"; a page made from a name has no id of its
    // own (m_nIDTemplate is 0).
    explicit CPropertyPage(UINT templateId, UINT captionId = 0);
    explicit CPropertyPage(LPCSTR templateName, UINT captionId = 0);
    ~CPropertyPage() override;

    // The page becomes the current one: TRUE lets it. The first activation follows the
    // window's making, which loaded the controls; later ones load them again from the
    // members (UpdateData(FALSE)).
    virtual BOOL OnSetActive();
    // The page is left: saves and validates the members (UpdateData(TRUE)); FALSE keeps
    // the page.
    virtual BOOL OnKillActive();
    // OK (or Apply) reached this page: OnOK, then TRUE. FALSE keeps the sheet open.
    virtual BOOL OnApply();
    // Cancel reached this page: OnCancel.
    virtual void OnReset();
    // Nothing: the sheet, not the page, ends.
    void OnOK() override;
    void OnCancel() override;
    // -1 stays, 0 goes on in page order, another value names the next page's template.
    virtual LRESULT OnWizardBack();
    virtual LRESULT OnWizardNext();
    // TRUE ends the wizard.
    virtual BOOL OnWizardFinish();

    // The framework's own changed state of the page: it enables the sheet's Apply.
    void SetModified(BOOL changed = TRUE);
    BOOL IsModified() const { return m_bModified; }

    // Return and Escape are the sheet's.
    BOOL PreTranslateMessage(MSG* msg) override;

    LPCSTR m_lpszTemplateName = nullptr;
    UINT m_nIDCaption = 0;

protected:
    // The page's window, from its template, as a hidden child of the sheet.
    DWORD TemplateWindowStyle(DWORD templateStyle) const override;

private:
    friend class CPropertySheet;
    // The template's id for a page made from a number or a "#<id>" name, else 0.
    __attribute__((visibility("hidden"))) UINT ResolvedTemplateId() const;
    __attribute__((visibility("hidden"))) BOOL CreatePage(CPropertySheet* sheet);
    // The tab's text: the caption string, else the template's caption.
    __attribute__((visibility("hidden"))) CString GetCaption() const;

    CString m_templateName;
    BOOL m_bModified = FALSE;
    BOOL m_bFirstSetActive = TRUE;
};

class PLATFORM_API CPropertySheet : public CWnd {
    DECLARE_DYNAMIC(CPropertySheet)
    DECLARE_MESSAGE_MAP()
public:
    explicit CPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
    explicit CPropertySheet(LPCSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;

    // Pages stay their owner's: the sheet never deletes one. Added or removed while the
    // sheet's window exists, the tabs follow; a page added to a sheet showing none is
    // shown.
    void AddPage(CPropertyPage* page);
    void RemovePage(CPropertyPage* page);
    void RemovePage(int index);

    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    // Null for an index out of range.
    CPropertyPage* GetPage(int index) const;
    // -1 for a page the sheet does not hold.
    int GetPageIndex(CPropertyPage* page) const;
    // Before the window exists: the page that will be shown first.
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    // Leaves the current page (FALSE when it refuses) and shows the other. Before the
    // window exists it names the page shown first.
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page);

    // The tab control, null while the sheet has no window.
    CTabCtrl* GetTabControl();
    // Makes the next DoModal a wizard (PSH_WIZARD).
    void SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }

    // Runs the sheet modally (its owner disabled, as a dialog's) and returns IDOK,
    // IDCANCEL, or -1 when it could not be made.
    virtual INT_PTR DoModal();
    // A modeless sheet; style -1 is a visible pop-up with a caption. With WS_CHILD the
    // sheet is a child of parent, at its top-left corner, without buttons.
    virtual BOOL Create(CWnd* parent = nullptr, DWORD style = static_cast<DWORD>(-1),
                        DWORD exStyle = 0);
    using CWnd::Create;
    // Ends a modal sheet with result; a modeless one is hidden.
    void EndDialog(int result);
    BOOL EndedUnanswered() const { return m_bUnanswered; }

    // The window, its tabs and buttons exist: shows the first page. TRUE gives it the
    // focus.
    virtual BOOL OnInitDialog();

    BOOL PreTranslateMessage(MSG* msg) override;

    PROPSHEETHEADERA m_psh;

protected:
    afx_msg __attribute__((visibility("hidden"))) void OnOK();
    afx_msg __attribute__((visibility("hidden"))) void OnCancel();
    afx_msg __attribute__((visibility("hidden"))) void OnApplyNow();
    afx_msg __attribute__((visibility("hidden"))) void OnWizBack();
    afx_msg __attribute__((visibility("hidden"))) void OnWizNext();
    afx_msg __attribute__((visibility("hidden"))) void OnWizFinish();
    afx_msg __attribute__((visibility("hidden"))) LRESULT HandleInitDialog(WPARAM wParam,
                                                                           LPARAM lParam);
    afx_msg __attribute__((visibility("hidden"))) LRESULT HandleSetWizButtons(WPARAM wParam,
                                                                              LPARAM lParam);
    afx_msg __attribute__((visibility("hidden"))) LRESULT HandleGetTabControl(WPARAM wParam,
                                                                              LPARAM lParam);
    afx_msg __attribute__((visibility("hidden"))) LRESULT HandleShowNeighbour(WPARAM wParam,
                                                                              LPARAM lParam);
    afx_msg __attribute__((visibility("hidden"))) void OnTabChanging(NMHDR* header,
                                                                     LRESULT* result);
    afx_msg __attribute__((visibility("hidden"))) void OnTabChange(NMHDR* header, LRESULT* result);

    std::vector<CPropertyPage*> m_pages;

private:
    __attribute__((visibility("hidden"))) void Construct(CWnd* parent, UINT selectPage);
    __attribute__((visibility("hidden"))) BOOL CreateSheet(CWnd* parent, DWORD style, DWORD exStyle,
                                                           HWND owner);
    // Where pages go: the tab control's display area, in sheet client coordinates.
    __attribute__((visibility("hidden"))) RECT PageRect() const;
    // Shows page index; leaving asks the current page first unless force.
    __attribute__((visibility("hidden"))) BOOL ShowPage(int index, bool askCurrent);
    // The page whose template has the id, or -1.
    __attribute__((visibility("hidden"))) int FindTemplate(LRESULT id) const;
    __attribute__((visibility("hidden"))) void Navigate(LRESULT answer, int step);
    bool IsWizardSheet() const { return (m_psh.dwFlags & PSH_WIZARD) != 0; }

    CString m_strCaption;
    CWnd* m_pParentWnd = nullptr;
    CTabCtrl m_tabCtrl;
    HFONT m_hFont = nullptr;
    int m_nCurPage = -1;
    UINT m_nStartPage = 0;
    BOOL m_bModalRunning = FALSE;
    BOOL m_bModalEnded = FALSE;
    BOOL m_bUnanswered = FALSE;
    int m_nModalResult = -1;
};
