// The framework's property sheet and pages: the sheet's window with its tabs and buttons,
// lazy page windows, the order in which pages hear of changes, OK, Cancel and the wizard.

#include "platform/PropertySheet.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "platform/App.h"
#include "platform/CodePage.h"
#include "platform/Crt.h"
#include "platform/Keyboard.h"
#include "platform/MessageQueue.h"
#include "platform/Resources.h"
#include "platform/SystemMetrics.h"
#include "framework/FrameworkText.h"
#include "framework/Placement.h"
#include "user/Display.h"
#include "user/LocalLoop.h"

// The run-time class records let SetModified and PreTranslateMessage tell, through
// DYNAMIC_DOWNCAST, whether a page's parent really is a property sheet.
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

namespace {

using framework::Ansi;
using framework::PreTranslate;
using framework::TopLevel;

constexpr UINT kTabId = 0x3020;
// Posted when the page on view was removed: another one is shown unless one is by then.
constexpr UINT kShowNeighbour = WM_USER + 0x1F0;

// The layout sizes are pixels and are added to window coordinates without scaling.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
// The least room for pages, so a sheet that gets its pages late is not a sliver.
constexpr int kMinimumPageWidth = 318;
constexpr int kMinimumPageHeight = 182;

// Styles that belong to a window standing on its own. TemplateWindowStyle strips them from a
// page's template, because WS_POPUP and WS_CHILD exclude each other and a caption or a disabled
// state would make no usable page.
constexpr DWORD kPageFrameStyles =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_DISABLED;

// PreTranslate goes first, so that the sheet can use a key for navigation. A message it has taken
// must not be dispatched as well, or the key would act twice.
void Dispatch(MSG& msg) {
    if (!PreTranslate(msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// A page's handler, asked by the sheet: an exception that leaves it is shown as the
// window's dispatcher would show it, and counts as a refusal.
template <class Call> bool Ask(Call call) {
    try {
        return call();
    } catch (CException* e) {
        // A user's cancellation has been told already.
        if (!e->IsKindOf(RUNTIME_CLASS(CUserException)))
            e->ReportError();
        // The exception was caught by pointer, so the catcher has to release it, and only after
        // the report has read it.
        e->Delete();
    } catch (const std::exception& e) {
        AfxMessageBox(e.what(), 0x10 /* OK button, stop icon */);
    }
    // Reached only after an exception, so callers need no separate path: a page that throws is
    // treated like one that returned FALSE.
    return false;
}

// For a child window the menu argument of CreateWindowExA carries the control's id, which is what
// GetDlgItem and the ON_COMMAND entries of the sheet go by.
HWND MakeButton(HWND sheet, int id, const char* text, DWORD style, int x, int y, HFONT font) {
    HWND button = CreateWindowExA(
        0, WC_BUTTONA, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y, kButtonWidth,
        kButtonHeight, sheet, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    if (button && font)
        SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return button;
}

// The focus to a page's control as the dialog manager gives it: an edit's text is selected,
// so that what is typed replaces it.
void FocusControl(HWND control) {
    ::SetFocus(control);
    // Only controls that report DLGC_HASSETSEL understand EM_SETSEL. To others the number could
    // mean something else, so they are asked first.
    if (::SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        ::SendMessageA(control, EM_SETSEL, 0, -1);
}

} // namespace

// ---- CPropertyPage

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId)
    : CDialog(templateId, nullptr), m_nIDCaption(captionId) {}

CPropertyPage::CPropertyPage(LPCSTR templateName, UINT captionId) : m_nIDCaption(captionId) {
    // The pointer may be a MAKEINTRESOURCE value, that is a small number and not an address. It
    // must be tested before anything reads it as text.
    if (IS_INTRESOURCE(templateName)) {
        m_nIDTemplate = static_cast<UINT>(reinterpret_cast<UINT_PTR>(templateName));
        m_nIDHelp = m_nIDTemplate;
    } else if (templateName) {
        m_templateName = templateName;
        m_lpszTemplateName = m_templateName;
    }
}

CPropertyPage::~CPropertyPage() = default;

// Gives the numeric template id, or 0 when there is none. A name in the form "#123" yields 123,
// while "#", "#12a", a plain name and "#70000" (above 0xFFFF) all yield 0. CreatePage, GetCaption,
// FindTemplate and the size calculation in CreateSheet all go by this number.
UINT CPropertyPage::ResolvedTemplateId() const {
    if (m_nIDTemplate)
        return m_nIDTemplate;
    const char* name = m_templateName;
    if (!name || name[0] != '#' || name[1] == '\0')
        return 0;
    for (const char* p = name + 1; *p; ++p)
        if (*p < '0' || *p > '9')
            return 0;
    const unsigned long id = std::strtoul(name + 1, nullptr, 10);
    return id <= 0xFFFF ? static_cast<UINT>(id) : 0;
}

DWORD CPropertyPage::TemplateWindowStyle(DWORD templateStyle) const {
    // DS_CONTROL lets Tab and mnemonics pass between the page's controls and those of the sheet
    // around it.
    return (templateStyle & ~kPageFrameStyles) | WS_CHILD | DS_CONTROL;
}

// Makes the page's window as a child of the sheet, called by ShowPage when the page is first put
// on view. A page whose template has no numeric id fails here, and ShowPage then leaves the
// current page where it is.
BOOL CPropertyPage::CreatePage(CPropertySheet* sheet) {
    m_pParentWnd = sheet;
    // Set for each new window, so that OnSetActive treats the activation that follows as the first
    // one again, also when the same page object serves a second DoModal.
    m_bFirstSetActive = TRUE;
    const UINT id = ResolvedTemplateId();
    return id ? CreateFromTemplate(id, sheet, nullptr) : FALSE;
}

// The string resource wins, then the caption in the page's template. If neither is found the
// result is empty and the tab has no text.
CString CPropertyPage::GetCaption() const {
    CString caption;
    if (m_nIDCaption && caption.LoadString(m_nIDCaption))
        return caption;
    if (const RESOURCE_DIALOG* tpl = FindResourceDialog(nullptr, ResolvedTemplateId()))
        caption = Ansi(tpl->caption).c_str();
    return caption;
}

// The first activation comes straight after the window was made and transfers nothing. Each later
// one writes the members into the controls again, so that values another page has changed
// meanwhile are seen.
BOOL CPropertyPage::OnSetActive() {
    if (m_bFirstSetActive)
        m_bFirstSetActive = FALSE;
    else
        UpdateData(FALSE);
    return TRUE;
}

// Reads the controls into the members, and a value that fails validation returns FALSE, which
// keeps the page on view. The sheet calls this on the current page before any OnApply, so the
// members are up to date by then.
BOOL CPropertyPage::OnKillActive() {
    return UpdateData(TRUE);
}

// The default accepts and passes the event on to OnOK, so a page may override either one. An
// override that does not call this loses the OnOK call.
BOOL CPropertyPage::OnApply() {
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset() {
    OnCancel();
}

void CPropertyPage::OnOK() {}

void CPropertyPage::OnCancel() {}

// The answer of this and of OnWizardNext is read by Navigate: 0 goes to the neighbouring page, -1
// stays, and any other value is the template id of the page to show.
LRESULT CPropertyPage::OnWizardBack() {
    return 0;
}

LRESULT CPropertyPage::OnWizardNext() {
    return 0;
}

BOOL CPropertyPage::OnWizardFinish() {
    return TRUE;
}

// Marks the page and sets the sheet's Apply button to match all pages together. Clearing one page
// therefore leaves Apply enabled while another is still modified. Before the page has a window
// only the flag is kept.
void CPropertyPage::SetModified(BOOL changed) {
    m_bModified = changed;
    if (!m_hWnd)
        return;
    // The permanent lookup finds only objects that are attached to their window. If the parent is
    // no sheet, the cast gives null and there is no button to update.
    auto* sheet = DYNAMIC_DOWNCAST(CPropertySheet, CWnd::FromHandlePermanent(::GetParent(m_hWnd)));
    if (!sheet)
        return;
    // A wizard, a child sheet and a sheet with PSH_NOAPPLYNOW have no Apply button, so its absence
    // is normal here.
    if (HWND apply = ::GetDlgItem(sheet->m_hWnd, ID_APPLY_NOW)) {
        BOOL any = FALSE;
        for (int i = 0; i < sheet->GetPageCount(); ++i)
            any = any || sheet->GetPage(i)->IsModified();
        ::EnableWindow(apply, any);
    }
}

BOOL CPropertyPage::PreTranslateMessage(MSG* msg) {
    // On a sheet, the keyboard is the sheet's: Tab goes on from the page to the sheet's
    // buttons and tabs, and Return and Escape are its OK and Cancel.
    if (m_hWnd && DYNAMIC_DOWNCAST(CPropertySheet, CWnd::FromHandlePermanent(::GetParent(m_hWnd))))
        return FALSE;
    // Under a parent that is not a sheet, Return and Escape are not consumed by the page, while
    // other keys get the usual dialog handling.
    if (msg && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) &&
        (msg->wParam == static_cast<WPARAM>(VK_RETURN) ||
         msg->wParam == static_cast<WPARAM>(VK_ESCAPE)))
        return FALSE;
    return CDialog::PreTranslateMessage(msg);
}

// ---- CPropertySheet

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
ON_MESSAGE(WM_INITDIALOG, &CPropertySheet::HandleInitDialog)
ON_MESSAGE(PSM_SETWIZBUTTONS, &CPropertySheet::HandleSetWizButtons)
ON_MESSAGE(PSM_GETTABCONTROL, &CPropertySheet::HandleGetTabControl)
ON_MESSAGE(kShowNeighbour, &CPropertySheet::HandleShowNeighbour)
ON_COMMAND(IDOK, &CPropertySheet::OnOK)
ON_COMMAND(IDCANCEL, &CPropertySheet::OnCancel)
ON_COMMAND(ID_APPLY_NOW, &CPropertySheet::OnApplyNow)
ON_COMMAND(ID_WIZBACK, &CPropertySheet::OnWizBack)
ON_COMMAND(ID_WIZNEXT, &CPropertySheet::OnWizNext)
ON_COMMAND(ID_WIZFINISH, &CPropertySheet::OnWizFinish)
ON_NOTIFY(TCN_SELCHANGING, kTabId, &CPropertySheet::OnTabChanging)
ON_NOTIFY(TCN_SELCHANGE, kTabId, &CPropertySheet::OnTabChange)
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage) {
    m_strCaption.LoadString(captionId);
    Construct(parent, selectPage);
}

CPropertySheet::CPropertySheet(LPCSTR caption, CWnd* parent, UINT selectPage) {
    m_strCaption = caption ? caption : "";
    Construct(parent, selectPage);
}

// Both constructors set m_strCaption before they call this, because the sheet's header takes the
// caption from it here. The start page is kept twice, in the header and in m_nStartPage, and the
// code below works from m_nStartPage.
void CPropertySheet::Construct(CWnd* parent, UINT selectPage) {
    m_psh = PROPSHEETHEADERA{
        sizeof(PROPSHEETHEADERA), PSH_DEFAULT, nullptr, m_strCaption, 0, selectPage};
    m_pParentWnd = parent;
    m_nStartPage = selectPage;
}

CPropertySheet::~CPropertySheet() {
    // The window is destroyed while the object is still a CPropertySheet, and before the font that
    // its controls were given. The pages are not deleted, so whoever added them keeps ownership.
    if (m_hWnd)
        DestroyWindow();
    if (m_hFont)
        DeleteObject(m_hFont);
}

void CPropertySheet::AddPage(CPropertyPage* page) {
    // Null and a page already on the sheet are ignored. An index thus stands for one page, and
    // GetPageIndex has a single answer.
    if (!page || GetPageIndex(page) >= 0)
        return;
    // Only the pointer is stored, so the page must outlive its stay on the sheet.
    m_pages.push_back(page);
    m_psh.nPages = static_cast<UINT>(m_pages.size());
    if (!m_hWnd)
        return;
    m_tabCtrl.InsertItem(GetPageCount() - 1, page->GetCaption());
    // A sheet that was created empty, or that has lost its current page, shows the new page at
    // once. There is no page to ask for leave.
    if (m_nCurPage < 0)
        ShowPage(GetPageCount() - 1, false);
}

void CPropertySheet::RemovePage(CPropertyPage* page) {
    const int index = GetPageIndex(page);
    if (index >= 0)
        RemovePage(index);
}

void CPropertySheet::RemovePage(int index) {
    if (index < 0 || index >= GetPageCount())
        return;
    // The pointer is taken before the erase, since the page's window still has to be destroyed
    // further down.
    CPropertyPage* page = m_pages[static_cast<size_t>(index)];
    m_pages.erase(m_pages.begin() + index);
    m_psh.nPages = static_cast<UINT>(m_pages.size());
    if (!m_hWnd) {
        // Without a window only the start index needs care. With three pages and start page 2,
        // removing one leaves two, so the start page becomes 1; with no pages left it becomes 0.
        if (m_nStartPage > 0 && m_nStartPage >= m_pages.size())
            m_nStartPage = static_cast<UINT>(m_pages.size() ? m_pages.size() - 1 : 0);
        return;
    }
    // The index of the page on view must follow the shifted list. With page 2 on view, removing
    // page 0 makes it 1, removing page 3 changes nothing, and removing page 2 itself gives -1,
    // meaning that no page is on view.
    const bool wasCurrent = index == m_nCurPage;
    if (index < m_nCurPage)
        --m_nCurPage;
    else if (wasCurrent)
        m_nCurPage = -1;
    if (page->m_hWnd)
        page->DestroyWindow();
    // The tabs are rebuilt from the list, because OnTabChange and ShowPage use a tab's position
    // directly as the page's index.
    m_tabCtrl.DeleteAllItems();
    for (int i = 0; i < GetPageCount(); ++i)
        m_tabCtrl.InsertItem(i, m_pages[static_cast<size_t>(i)]->GetCaption());
    m_tabCtrl.SetCurSel(m_nCurPage);
    // Showing the next page at once would make the windows of pages that the caller may be
    // removing too: it is shown when the caller is done.
    if (wasCurrent && !m_pages.empty())
        ::PostMessageA(m_hWnd, kShowNeighbour, static_cast<WPARAM>(index), 0);
}

// Out of range gives null, so callers may pass m_nCurPage even while it is -1.
CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* page) const {
    auto at = std::find(m_pages.begin(), m_pages.end(), page);
    return at == m_pages.end() ? -1 : static_cast<int>(at - m_pages.begin());
}

CPropertyPage* CPropertySheet::GetActivePage() const {
    return GetPage(GetActiveIndex());
}

// Before the window exists, and again after DoModal has closed it, this is the start page. While
// the window exists it is the page on view, or -1 if there is none.
int CPropertySheet::GetActiveIndex() const {
    return m_hWnd ? m_nCurPage : static_cast<int>(m_nStartPage);
}

BOOL CPropertySheet::SetActivePage(int index) {
    if (index < 0 || index >= GetPageCount())
        return FALSE;
    if (!m_hWnd) {
        m_nStartPage = static_cast<UINT>(index);
        m_psh.nStartPage = m_nStartPage;
        return TRUE;
    }
    // The page on view is asked first, so a call from code can be refused just as a click on a tab
    // can.
    return ShowPage(index, true);
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page) {
    // A page that is not on the sheet gives -1, which the range check of the other overload turns
    // into FALSE.
    return SetActivePage(GetPageIndex(page));
}

CTabCtrl* CPropertySheet::GetTabControl() {
    return m_tabCtrl.m_hWnd ? &m_tabCtrl : nullptr;
}

// The area a page fills, in the sheet's client coordinates: the tab control's window rectangle,
// less its border and rows of tabs. It depends on the tabs' captions, because these decide the
// number of rows.
RECT CPropertySheet::PageRect() const {
    RECT r{0, 0, 0, 0};
    if (!m_tabCtrl.m_hWnd)
        return r;
    ::GetWindowRect(m_tabCtrl.m_hWnd, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    ::SendMessageA(m_tabCtrl.m_hWnd, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    return r;
}

// The single way a page comes on view. It asks the old page for leave, makes the new page's window
// if needed, asks the new page, and only then hides the old one and moves m_nCurPage. A refusal at
// any step keeps the old page visible. With askCurrent false, OnKillActive is not called, as the
// caller has done so already or has no use for it.
BOOL CPropertySheet::ShowPage(int index, bool askCurrent) {
    if (index < 0 || index >= GetPageCount() || !m_hWnd)
        return FALSE;
    if (index == m_nCurPage)
        return TRUE;
    CPropertyPage* old = GetPage(m_nCurPage);
    if (old && askCurrent && old->m_hWnd && !Ask([&] { return old->OnKillActive() != FALSE; }))
        return FALSE;
    CPropertyPage* page = m_pages[static_cast<size_t>(index)];
    // Windows are made on first view, so a page the user never opened has no m_hWnd. OnOK,
    // OnApplyNow and OnCancel use that to skip it.
    if (!page->m_hWnd) {
        if (!page->CreatePage(this) || !page->m_hWnd)
            return FALSE;
        // A new window is placed on top of its siblings, which also puts the page ahead of the
        // buttons and tabs in the order of the Tab key.
        const RECT r = PageRect();
        ::SetWindowPos(page->m_hWnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOACTIVATE);
    }
    if (!Ask([&] { return page->OnSetActive() != FALSE; }))
        return FALSE;
    // The page's handlers may have changed the sheet.
    index = GetPageIndex(page);
    if (index < 0 || !page->m_hWnd || !m_hWnd)
        return FALSE;
    // The old page is looked up again, because OnSetActive may have added, removed or switched
    // pages and so changed m_nCurPage.
    old = GetPage(m_nCurPage);
    if (old && old != page && old->m_hWnd)
        old->ShowWindow(SW_HIDE);
    // The index is updated together with the selected tab. Selecting a tab by message sends no
    // TCN_SELCHANGE, so this does not come back through OnTabChange.
    m_nCurPage = index;
    m_tabCtrl.SetCurSel(index);
    page->ShowWindow(SW_SHOW);
    // The focus stays where it is if it is on the tabs, so that arrow keys can walk along them, or
    // already inside the new page. Otherwise it may be on a control of the hidden page and goes to
    // the new page's first tab stop.
    HWND focus = ::GetFocus();
    if (!focus || (focus != m_tabCtrl.m_hWnd && !::IsChild(page->m_hWnd, focus)))
        if (HWND first = ::GetNextDlgTabItem(page->m_hWnd, nullptr, FALSE))
            FocusControl(first);
    return TRUE;
}

// Finds the page a wizard handler named by its template id. If two pages share a template the
// first one wins, and -1 means that none matches.
int CPropertySheet::FindTemplate(LRESULT id) const {
    for (int i = 0; i < GetPageCount(); ++i)
        if (static_cast<LRESULT>(m_pages[static_cast<size_t>(i)]->ResolvedTemplateId()) == id)
            return i;
    return -1;
}

// Builds the window for both DoModal and Create: a small hidden frame first, then tabs, buttons,
// final size and position, and at last the first page through WM_INITDIALOG. The window is still
// hidden on return unless a handler showed it, and the callers show it. Returns FALSE if a window
// exists already.
BOOL CPropertySheet::CreateSheet(CWnd* parent, DWORD style, DWORD exStyle, HWND owner) {
    if (m_hWnd)
        return FALSE;
    const bool child = (style & WS_CHILD) != 0;
    const bool wizard = IsWizardSheet();
    if (!m_hFont)
        m_hFont = CreateFontA(-11, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0, "MS Sans Serif");

    int pageWidth = kMinimumPageWidth, pageHeight = kMinimumPageHeight;
    for (CPropertyPage* page : m_pages)
        if (const RESOURCE_DIALOG* tpl = FindResourceDialog(nullptr, page->ResolvedTemplateId())) {
            // Template sizes are in dialog units, taken here as 4 units to 6 pixels across and 8
            // units to 13 pixels down. A template of 252 by 140 gives 378 by 227. The largest page
            // decides, so that all of them fit.
            pageWidth = std::max(pageWidth, tpl->cx * 6 / 4);
            pageHeight = std::max(pageHeight, tpl->cy * 13 / 8);
        }

    // A child sheet needs its real parent, while a popup is given the owner window that the caller
    // worked out.
    CWnd* parentObject = child ? parent : (owner ? CWnd::FromHandle(owner) : nullptr);
    if (!CreateEx(exStyle, WC_DIALOGA, m_strCaption, style & ~WS_VISIBLE, RECT{0, 0, 100, 100},
                  parentObject, 0))
        return FALSE;
    ::SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), FALSE);

    // A wizard gets its tab control too, only hidden, because PageRect measures the place of the
    // pages by it.
    DWORD tabStyle = WS_CHILD | WS_TABSTOP | TCS_MULTILINE | (wizard ? 0 : WS_VISIBLE);
    if (!m_tabCtrl.Create(tabStyle, RECT{kMargin, kMargin, kMargin + pageWidth + 8, kMargin + 40},
                          this, kTabId)) {
        DestroyWindow();
        return FALSE;
    }
    m_tabCtrl.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), FALSE);
    for (int i = 0; i < GetPageCount(); ++i)
        m_tabCtrl.InsertItem(i, m_pages[static_cast<size_t>(i)]->GetCaption());
    // The tabs must be inserted before this step: AdjustRect with TRUE turns the page area into
    // the size of the whole control, and that includes the rows of tabs.
    RECT tab{0, 0, pageWidth, pageHeight};
    m_tabCtrl.AdjustRect(TRUE, &tab);
    // The result may start at negative coordinates, so only its size is used. A page area of 318
    // by 182 that comes back as (-4, -24, 322, 186) gives a control of 326 by 210, placed from (7,
    // 7) to (333, 217).
    tab =
        RECT{kMargin, kMargin, kMargin + (tab.right - tab.left), kMargin + (tab.bottom - tab.top)};
    m_tabCtrl.MoveWindow(tab.left, tab.top, tab.right - tab.left, tab.bottom - tab.top, FALSE);

    const int clientWidth = tab.right + kMargin;
    int clientHeight = tab.bottom + kMargin;
    if (!child) {
        const int y = tab.bottom + kMargin;
        // Buttons are laid from the right edge leftwards, so they are made in the reverse of the
        // order they are read in. With a client width of 340 they start at 258, 177 and 96.
        int x = clientWidth - kMargin - kButtonWidth;
        auto place = [&](int id, const char* text, DWORD buttonStyle) {
            HWND button = MakeButton(m_hWnd, id, text, buttonStyle, x, y, m_hFont);
            x -= kButtonWidth + kButtonGap;
            return button;
        };
        if (wizard) {
            place(IDCANCEL, "Cancel", 0);
            const bool hasFinish = (m_psh.dwFlags & PSH_WIZARDHASFINISH) != 0;
            HWND finish = place(ID_WIZFINISH, "Finish", 0);
            if (!hasFinish) {
                x += kButtonWidth + kButtonGap; // Finish stands in Next's place
                ::ShowWindow(finish, SW_HIDE);
            }
            place(ID_WIZNEXT, "&Next >", BS_DEFPUSHBUTTON);
            place(ID_WIZBACK, "< &Back", 0);
        } else {
            // Apply starts disabled and is enabled by SetModified once a page reports a change.
            if (!(m_psh.dwFlags & PSH_NOAPPLYNOW))
                ::EnableWindow(place(ID_APPLY_NOW, "&Apply", 0), FALSE);
            place(IDCANCEL, "Cancel", 0);
            place(IDOK, "OK", BS_DEFPUSHBUTTON);
        }
        clientHeight = y + kButtonHeight + kMargin;
        // Tab goes from the page to the buttons, left to right, then to the tabs (the
        // pages are put ahead of them all).
        static const int kOrder[] = {IDOK,         ID_WIZBACK, ID_WIZNEXT,
                                     ID_WIZFINISH, IDCANCEL,   ID_APPLY_NOW};
        // Each button goes to the bottom in turn, so the last one moved ends lowest and the final
        // order is that of kOrder. Ids that this kind of sheet does not have are skipped.
        for (int id : kOrder)
            if (HWND button = ::GetDlgItem(m_hWnd, id))
                ::SetWindowPos(button, HWND_BOTTOM, 0, 0, 0, 0,
                               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
        ::SetWindowPos(m_tabCtrl.m_hWnd, HWND_BOTTOM, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    }

    RECT outer, inner;
    ::GetWindowRect(m_hWnd, &outer);
    ::GetClientRect(m_hWnd, &inner);
    // The frame's own size is what the window has beyond its client area. If the window is 100
    // wide with 94 inside, a client width of 340 needs a window of 346.
    const int width = clientWidth + (outer.right - outer.left) - inner.right;
    const int height = clientHeight + (outer.bottom - outer.top) - inner.bottom;
    int x = 0, y = 0;
    if (!child) {
        const POINT at = framework::CentredOn(owner, width, height);
        x = at.x;
        y = at.y;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    // A wizard starts with Back and Next enabled and Finish not. The buttons must exist by now,
    // and a page's OnSetActive, which runs later, can still choose others.
    if (wizard)
        HandleSetWizButtons(0, PSWIZB_BACK | PSWIZB_NEXT);

    // No page is on view yet. ShowPage returns early for the index in m_nCurPage, so a stale value
    // could keep the start page from being created.
    m_nCurPage = -1;
    // As with a dialog, TRUE asks for the default focus and FALSE means that the handler has set
    // it. The window is tested again because the handler may have destroyed it.
    if (::SendMessageA(m_hWnd, WM_INITDIALOG, 0, 0) && m_hWnd) {
        CPropertyPage* page = GetActivePage();
        HWND first =
            page && page->m_hWnd ? ::GetNextDlgTabItem(page->m_hWnd, nullptr, FALSE) : nullptr;
        // With no page, or a page without a tab stop, the focus goes to the sheet's own first tab
        // stop.
        if (!first)
            first = ::GetNextDlgTabItem(m_hWnd, nullptr, FALSE);
        if (first)
            ::SetFocus(first);
    }
    // The handlers run above may have closed the sheet, so success means that the window is still
    // there.
    return ::IsWindow(m_hWnd);
}

LRESULT CPropertySheet::HandleInitDialog(WPARAM, LPARAM) {
    return OnInitDialog();
}

BOOL CPropertySheet::OnInitDialog() {
    // A start page beyond the end falls back to the last one: 5 on a sheet of three pages shows
    // page 2. A sheet without pages opens empty.
    if (!m_pages.empty())
        ShowPage(std::min(static_cast<int>(m_nStartPage), GetPageCount() - 1), false);
    return TRUE;
}

// Runs the sheet until EndDialog, an answer or cancel from the input source, WM_QUIT, or the loss
// of its window. It then gives the owner back, destroys the window and returns the result. The
// page objects remain, so the sheet can be run again.
INT_PTR CPropertySheet::DoModal() {
    m_bUnanswered = FALSE;
    user::SetModalEndedUnanswered(false);
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!owner)
        if (CWnd* main = AfxGetMainWnd())
            owner = main->m_hWnd;
    owner = TopLevel(owner);
    m_psh.hwndParent = owner;
    // Remembers whether this call took hold of the owner, so that an owner held by someone else is
    // not released here.
    const bool disabled = ::HoldOwnerForModal(owner, nullptr);
    // These are set before the window is created, because a page's handler may call EndDialog
    // during creation. With m_bModalRunning already TRUE that call ends the loop before it starts,
    // and the sheet is never shown. The result stays -1 if the window vanishes without EndDialog.
    m_nModalResult = -1;
    m_bModalEnded = FALSE;
    m_bModalRunning = TRUE;
    if (!CreateSheet(m_pParentWnd, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, owner)) {
        m_bModalRunning = FALSE;
        if (disabled)
            ::ReleaseOwnerAfterModal(owner);
        return -1;
    }
    if (!m_bModalEnded)
        ShowWindow(SW_SHOW);

    while (!m_bModalEnded && ::IsWindow(m_hWnd)) {
        MSG msg;
        // Messages already queued are handled first. Only an empty queue asks NextLoopInput, which
        // comes back with a message, an answer or a cancel.
        if (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The quit message is posted again, since the loop outside this one has to see it too.
            // The sheet itself ends as cancelled.
            if (msg.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                m_nModalResult = IDCANCEL;
                break;
            }
            Dispatch(msg);
            continue;
        }
        INT_PTR answer = 0;
        switch (
            user::NextLoopInput(LOCAL_LOOP_REQUEST{LocalLoopKind::Dialog, m_hWnd}, &msg, &answer)) {
            case user::LoopStep::Message:
                Dispatch(msg);
                break;
            case user::LoopStep::Answer:
                // An answer becomes the result as it stands, without a pass through OnOK or
                // OnCancel, so the pages' OnApply and OnReset are not called.
                m_nModalResult = static_cast<int>(answer);
                m_bModalEnded = TRUE;
                break;
            case user::LoopStep::Cancelled:
                // Nobody could answer, so the cancel is marked as such for the caller. Both marks
                // are cleared at the start of each DoModal.
                m_bUnanswered = TRUE;
                user::SetModalEndedUnanswered(true);
                std::fprintf(stderr, "[%s] property sheet: %s -> %d\n",
                             static_cast<LPCSTR>(m_strCaption), user::UnansweredReason(), IDCANCEL);
                m_nModalResult = IDCANCEL;
                m_bModalEnded = TRUE;
                break;
        }
    }

    if (::IsWindow(m_hWnd))
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The owner is usable again before the sheet's window is destroyed. Destroying an active
    // window whose owner is still disabled would let the system activate some other window
    // instead.
    if (disabled)
        ::ReleaseOwnerAfterModal(owner);
    if (owner && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(owner);
    // The page on view becomes the start page, so GetActiveIndex still tells it after closing and
    // the next run opens there. It must be saved before m_nCurPage is reset.
    if (m_nCurPage >= 0)
        m_nStartPage = static_cast<UINT>(m_nCurPage);
    if (m_hWnd)
        DestroyWindow();
    m_nCurPage = -1;
    m_bModalRunning = FALSE;
    return m_nModalResult;
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD style, DWORD exStyle) {
    // A style of -1 stands for the usual modeless frame, shown at once.
    if (style == static_cast<DWORD>(-1))
        style = WS_SYSMENU | WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE;
    m_pParentWnd = parent;
    HWND owner = parent ? parent->m_hWnd : nullptr;
    // The main window stands in as owner for a popup only. A child sheet must live inside the
    // parent it was given, and fails without one.
    if (!owner && !(style & WS_CHILD))
        if (CWnd* main = AfxGetMainWnd())
            owner = main->m_hWnd;
    if ((style & WS_CHILD) && !owner)
        return FALSE;
    m_psh.hwndParent = owner;
    if (!CreateSheet(parent, style, exStyle, (style & WS_CHILD) ? owner : TopLevel(owner)))
        return FALSE;
    // CreateSheet strips WS_VISIBLE so that the layout is not seen, so the wish to be visible is
    // honoured here.
    if (style & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return TRUE;
}

// A modal sheet is only flagged, and DoModal's loop takes the window down after the handler has
// returned. A modeless one is hidden, not destroyed, so its pages keep their windows and it can be
// shown again.
void CPropertySheet::EndDialog(int result) {
    m_nModalResult = result;
    if (m_bModalRunning)
        m_bModalEnded = TRUE;
    else if (m_hWnd)
        ShowWindow(SW_HIDE);
}

BOOL CPropertySheet::PreTranslateMessage(MSG* msg) {
    if (!msg || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST)
        return FALSE;
    // Ctrl+Tab and Ctrl+Page Down go to the next page, with Shift or Page Up back, as a
    // click on that tab would (the page on view may refuse to be left).
    if (msg->message == WM_KEYDOWN && ::GetKeyState(VK_CONTROL) < 0 && !IsWizardSheet() &&
        GetPageCount() > 1 &&
        (msg->wParam == static_cast<WPARAM>(VK_TAB) ||
         msg->wParam == static_cast<WPARAM>(VK_NEXT) ||
         msg->wParam == static_cast<WPARAM>(VK_PRIOR))) {
        const bool back =
            msg->wParam == static_cast<WPARAM>(VK_PRIOR) ||
            (msg->wParam == static_cast<WPARAM>(VK_TAB) && ::GetKeyState(VK_SHIFT) < 0);
        const int count = GetPageCount();
        // Stepping wraps around. Of four pages, back from 0 gives (0 + 3) % 4 = 3 and forward from
        // 3 gives (3 + 1) % 4 = 0. With no page on view the count starts from 0. The key is
        // consumed even if the page refuses to be left.
        SetActivePage(((m_nCurPage < 0 ? 0 : m_nCurPage) + (back ? count - 1 : 1)) % count);
        return TRUE;
    }
    // A sheet inside a dialog has no OK or Cancel of its own: Return and Escape are the
    // dialog's.
    if ((GetStyle() & WS_CHILD) && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) &&
        (msg->wParam == static_cast<WPARAM>(VK_RETURN) ||
         msg->wParam == static_cast<WPARAM>(VK_ESCAPE)))
        return FALSE;
    // The dialog manager turns Tab into focus moves, Escape into IDCANCEL and Return into the
    // default button, which HandleSetWizButtons sets for a wizard.
    return ::IsDialogMessageA(m_hWnd, msg);
}

// The page on view is asked to let go first, which reads its controls. Then each page with a
// window gets OnApply, in order, and the first refusal keeps the sheet open. Pages ahead of that
// one have been applied by then and are asked again at the next OK.
void CPropertySheet::OnOK() {
    if (IsWizardSheet()) {
        // A wizard has no OK button: an IDOK that reaches it goes on as Next does.
        OnWizNext();
        return;
    }
    CPropertyPage* current = GetPage(m_nCurPage);
    if (current && current->m_hWnd && !Ask([&] { return current->OnKillActive() != FALSE; }))
        return;
    // The loop goes by index and asks for the count each time, because an OnApply handler may add
    // or remove pages, which would invalidate an iterator.
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* page = m_pages[static_cast<size_t>(i)];
        if (!page->m_hWnd)
            continue;
        if (!Ask([&] { return page->OnApply() != FALSE; })) {
            // The page that refused is put on view (it has already been left if it was not).
            if (GetPageIndex(page) >= 0)
                ShowPage(GetPageIndex(page), false);
            return;
        }
    }
    for (CPropertyPage* page : m_pages)
        page->m_bModified = FALSE;
    EndDialog(IDOK);
}

void CPropertySheet::OnCancel() {
    // OnReset may change the list, so the loop runs over a copy.
    const std::vector<CPropertyPage*> pages = m_pages;
    for (CPropertyPage* page : pages)
        if (page->m_hWnd)
            Ask([&] {
                page->OnReset();
                // The lambda's value is not used. Ask is here for its exception handling: a page
                // that throws is reported, the remaining pages are still reset, and the sheet
                // closes anyway.
                return true;
            });
    EndDialog(IDCANCEL);
}

// Goes the same way as OnOK but leaves the sheet open. The modified marks are cleared and Apply is
// disabled only when every page asked has accepted.
void CPropertySheet::OnApplyNow() {
    CPropertyPage* current = GetPage(m_nCurPage);
    if (current && current->m_hWnd && !Ask([&] { return current->OnKillActive() != FALSE; }))
        return;
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* page = m_pages[static_cast<size_t>(i)];
        if (page->m_hWnd && !Ask([&] { return page->OnApply() != FALSE; })) {
            ShowPage(i, false);
            return;
        }
    }
    for (CPropertyPage* page : m_pages)
        page->m_bModified = FALSE;
    if (HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW))
        ::EnableWindow(apply, FALSE);
}

// Carries out a wizard handler's answer. On page 1, an answer of 0 with step 1 leads to page 2,
// and 105 leads to the page made from template 105. A step past either end or an unknown id does
// nothing. The target is shown with the current page asked, so OnKillActive can still refuse.
void CPropertySheet::Navigate(LRESULT answer, int step) {
    if (answer == -1 || m_nCurPage < 0)
        return;
    const int target = answer == 0 ? m_nCurPage + step : FindTemplate(answer);
    if (target >= 0 && target < GetPageCount())
        ShowPage(target, true);
}

void CPropertySheet::OnWizBack() {
    CPropertyPage* current = GetPage(m_nCurPage);
    // Ask tells only whether the handler returned normally, and the page's answer travels in this
    // variable. After an exception nothing is navigated.
    LRESULT answer = -1;
    if (current && Ask([&] {
            answer = current->OnWizardBack();
            return true;
        }))
        Navigate(answer, -1);
}

void CPropertySheet::OnWizNext() {
    CPropertyPage* current = GetPage(m_nCurPage);
    LRESULT answer = -1;
    if (current && Ask([&] {
            answer = current->OnWizardNext();
            return true;
        }))
        Navigate(answer, 1);
}

void CPropertySheet::OnWizFinish() {
    CPropertyPage* current = GetPage(m_nCurPage);
    // Only the page on view is asked, and neither OnKillActive nor OnApply runs on this way out. A
    // page that needs its controls read at the end does so in OnWizardFinish.
    if (current && Ask([&] { return current->OnWizardFinish() != FALSE; }))
        EndDialog(IDOK);
}

// Reads the wanted buttons from the flags in lParam and tolerates missing ones, since a wizard
// created as a child has none. CreateSheet calls it directly for the first state, later calls
// arrive as PSM_SETWIZBUTTONS.
LRESULT CPropertySheet::HandleSetWizButtons(WPARAM, LPARAM lParam) {
    const auto flags = static_cast<DWORD>(lParam);
    HWND back = ::GetDlgItem(m_hWnd, ID_WIZBACK);
    HWND next = ::GetDlgItem(m_hWnd, ID_WIZNEXT);
    HWND finish = ::GetDlgItem(m_hWnd, ID_WIZFINISH);
    if (back)
        ::EnableWindow(back, (flags & PSWIZB_BACK) != 0);
    if (next)
        ::EnableWindow(next, (flags & PSWIZB_NEXT) != 0);
    if (finish) {
        ::EnableWindow(finish, (flags & PSWIZB_FINISH) != 0);
        // Without PSH_WIZARDHASFINISH, Finish and Next share one place, so exactly one of them is
        // shown. PSWIZB_DISABLEDFINISH also brings Finish up, but greyed.
        if (!(m_psh.dwFlags & PSH_WIZARDHASFINISH)) {
            const bool finishing = (flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
            ::ShowWindow(finish, finishing ? SW_SHOWNA : SW_HIDE);
            if (next)
                ::ShowWindow(next, finishing ? SW_HIDE : SW_SHOWNA);
        }
    }
    // Return presses the button that goes on: Finish where it stands in Next's place, or
    // where Next cannot go on and Finish can.
    auto shown = [](HWND button) {
        // The button's own style bit is tested, as IsWindowVisible would also require the sheet to
        // be visible, and it is still hidden when CreateSheet calls this.
        return button && (::GetWindowLongPtrA(button, GWL_STYLE) & WS_VISIBLE);
    };
    // With both buttons on view, the flags Back and Finish make Finish the default, while Back,
    // Next and Finish together leave it with Next.
    const bool finishes =
        shown(finish) && (!shown(next) || ((flags & PSWIZB_FINISH) && !(flags & PSWIZB_NEXT)));
    if (finishes || next)
        ::SendMessageA(m_hWnd, DM_SETDEFID, finishes ? ID_WIZFINISH : ID_WIZNEXT, 0);
    return 0;
}

LRESULT CPropertySheet::HandleGetTabControl(WPARAM, LPARAM) {
    return reinterpret_cast<LRESULT>(m_tabCtrl.m_hWnd);
}

LRESULT CPropertySheet::HandleShowNeighbour(WPARAM wParam, LPARAM) {
    // wParam is the place of the removed page, now taken by the page after it. If the last of four
    // pages went, min(3, 2) picks page 2, the new last one. Nothing happens if another page has
    // come on view since the message was posted.
    if (m_nCurPage < 0 && !m_pages.empty())
        ShowPage(std::min(static_cast<int>(wParam), GetPageCount() - 1), false);
    return 0;
}

// The tab control asks before it changes, and TRUE holds it on the old tab. OnKillActive has thus
// already run when OnTabChange follows, which is why that one shows the page without asking again.
void CPropertySheet::OnTabChanging(NMHDR*, LRESULT* result) {
    CPropertyPage* current = GetPage(m_nCurPage);
    const bool refuse =
        current && current->m_hWnd && !Ask([&] { return current->OnKillActive() != FALSE; });
    *result = refuse ? TRUE : FALSE;
}

void CPropertySheet::OnTabChange(NMHDR*, LRESULT* result) {
    *result = 0;
    const int chosen = m_tabCtrl.GetCurSel();
    // The control has moved its selection by now, so if the new page cannot be shown the tab of
    // the page still on view is selected again.
    if (!ShowPage(chosen, false))
        m_tabCtrl.SetCurSel(m_nCurPage);
}
