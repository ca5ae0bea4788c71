// The font choice dialogs and CFontDescriptor::DoSelectFontDialog.

#include "text/FontDialogs.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <string>

#include "TavrelStrings.h"
#include "platform/ScrollBar.h"
#include "tavrel/DataExchange.h"
#include "tavrel/UnicodeManager.h"

IMPLEMENT_DYNAMIC(DLG_FD_Single, CDialog)
IMPLEMENT_DYNAMIC(DLG_FD_Multiple, CDialog)
IMPLEMENT_DYNAMIC(DLG_FD_AddFont, CDialog)

namespace {

// The dialogs share these control numbers, so kFaceList means the face list in whichever one is
// open.
constexpr int kOk = IDOK;
constexpr int kSizeBox = 1003;
constexpr int kUpDown = 1004;
constexpr int kFaceList = 1006;
constexpr int kAddButton = 1007;
constexpr int kRemoveButton = 1008;
constexpr int kSample = 1041;

// These limit the up-down control only; a typed size may lie outside them.
constexpr int kLowestSize = 1;
constexpr int kHighestSize = 200;
// As many faces as a Unicode renderer can hold.
constexpr int kMostFaces = 16;

// Every face the Unicode manager knows, each followed by a line feed; those equal to a
// face of `held` (case aside) are left out.
CString ListFaces(const CStringArray* held) {
    CUnicodeManager* manager = CUnicodeManager::GetObjectA();
    CString text;
    // GetNextFont moves `position` on, and the loop ends when it becomes null. With a null `held`
    // no face is left out.
    for (POSITION position = manager->GetFirstFontPosition(); position;) {
        CString face = manager->GetNextFont(position);
        bool taken = false;
        for (INT_PTR i = 0; held && !taken && i < held->GetSize(); ++i)
            taken = face.CompareNoCase((*held)[i]) == 0;
        if (!taken) {
            text += face;
            text += "\n";
        }
    }
    return text;
}

// The sizes offered around `size`: seven steps of a quarter of it (1 to 10), or 1 to 7
// when that would go below 1.
void FillSizeList(CComboBox& box, int size) {
    // Size 24 gives step 6 and the list 6, 12, 18 up to 42; size 100 has its step cut from 25 to
    // 10 and gives 70 to 130. Only sizes below 4 reach the 1 to 7 case: 3 would start at 0. The
    // wide type keeps sizes near INT_MAX from overflowing.
    long long step = std::clamp(size / 4, 1, 10);
    long long first = static_cast<long long>(size) - 3 * step;
    long long last = static_cast<long long>(size) + 3 * step;
    if (first < 1) {
        first = 1;
        last = 7;
        step = 1;
    }
    for (long long value = first; value <= last; value += step)
        box.AddString(std::to_string(value).c_str());
}

// The typing rule of the size box: only the decimal digits of what was typed are kept, and
// the size is their number (0 for none). The box's text is put right when it held anything
// else.
int ApplySizeTyping(CComboBox& box) {
    // One extra character leaves room for the terminating zero; the resize then cuts the string to
    // what was really copied.
    std::string typed(static_cast<size_t>(::GetWindowTextLengthA(box.m_hWnd)) + 1, '\0');
    typed.resize(static_cast<size_t>(
        ::GetWindowTextA(box.m_hWnd, typed.data(), static_cast<int>(typed.size()))));
    std::string digits;
    for (const char* p = typed.c_str(); *p; ++p)
        if (*p >= '0' && *p <= '9')
            digits += *p;
    long long value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        // Tested after each digit, so the value stays small enough for the next multiplication and
        // a very long number ends as INT_MAX. Typing "1a2" gives 12, and the box is rewritten to
        // match.
        if (value > INT_MAX) {
            value = INT_MAX;
            break;
        }
    }
    // Leading blanks go too: the exchange would refuse them.
    if (digits != typed)
        box.SetWindowText(digits.c_str());
    return static_cast<int>(value);
}

void EnableControl(CWnd& control, bool enable) {
    // A control not yet attached to a window is passed over.
    if (control.m_hWnd)
        control.EnableWindow(enable ? TRUE : FALSE);
}

} // namespace

// ---- DLG_FD_Single

BEGIN_MESSAGE_MAP(DLG_FD_Single, CDialog)
ON_WM_DESTROY()
ON_CONTROL(LBN_SELCHANGE, kFaceList, &DLG_FD_Single::OnSelChangeFaces)
ON_CONTROL(CBN_SELCHANGE, kSizeBox, &DLG_FD_Single::OnSelChangeSize)
ON_CONTROL(CBN_EDITCHANGE, kSizeBox, &DLG_FD_Single::OnEditChangeSize)
ON_MESSAGE(WM_VSCROLL, &DLG_FD_Single::OnUpDownMoved)
ON_BN_CLICKED(kFontDialogMultiple, &DLG_FD_Single::OnMultiple)
END_MESSAGE_MAP()

DLG_FD_Single::DLG_FD_Single(CFontDescriptor* descriptor, int readOnly, CWnd* parent)
    : CDialog(IDD_FD_SINGLE, parent), m_pDescriptor(descriptor), m_readOnly(readOnly) {}

DLG_FD_Single::~DLG_FD_Single() {
    // Covers a dialog whose OnDestroy did not run; after OnDestroy the handle is null and nothing
    // happens.
    DeleteSample();
}

void DLG_FD_Single::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // Controls are attached before values are exchanged, as the handlers use these members. The
    // size box is exchanged twice, as text and as a number.
    DDX_Control(pDX, kFontDialogMultiple, m_multipleButton);
    DDX_Control(pDX, kSizeBox, m_sizeBox);
    DDX_Control(pDX, kSample, m_sample);
    DDX_Control(pDX, kOk, m_okButton);
    DDX_Control(pDX, kUpDown, m_upDown);
    DDX_Control(pDX, kFaceList, m_faceList);
    DDX_CBString(pDX, kSizeBox, m_sizeText);
    DDX_Integer(pDX, kSizeBox, m_size);
    DDX_ListBoxString(pDX, kFaceList, m_availableFonts, m_selectedFont, TRUE);
}

BOOL DLG_FD_Single::OnInitDialog() {
    // These members are filled before the base call because CDialog::OnInitDialog copies them into
    // the controls. The lines after it need the control windows, which are attached only during
    // that call.
    m_selectedFont = m_pDescriptor->GetCount() > 0 ? m_pDescriptor->GetFont(0) : CString();
    m_size = m_pDescriptor->GetSize();
    m_availableFonts = ListFaces(nullptr);
    CDialog::OnInitDialog();
    FillSizeList(m_sizeBox, m_size);
    m_upDown.SetRange32(kLowestSize, kHighestSize);
    SetControlStates();
    m_faceList.SelectString(-1, m_selectedFont);
    // Until now the size handlers ignore notifications, so filling the box cannot overwrite
    // m_size.
    m_initialised = TRUE;
    MakeSample();
    return TRUE;
}

void DLG_FD_Single::SetControlStates() {
    const bool editable = !m_readOnly;
    EnableControl(m_sizeBox, editable);
    EnableControl(m_faceList, editable);
    EnableControl(m_upDown, editable);
    EnableControl(m_multipleButton, editable);
    // OK needs a selected face, and a read-only dialog can only be cancelled.
    EnableControl(m_okButton, editable && m_faceList.GetCurSel() >= 0);
}

void DLG_FD_Single::DeleteSample() {
    if (m_sampleFont) {
        ::DeleteObject(m_sampleFont);
        // Clearing the handle lets this be called again without deleting the font twice.
        m_sampleFont = nullptr;
    }
}

void DLG_FD_Single::MakeSample() {
    if (!m_sample.m_hWnd)
        return;
    // A control does not own the font it was given, so the sample must drop the old one before
    // that is deleted.
    m_sample.SendMessage(WM_SETFONT, 0, TRUE);
    DeleteSample();
    // A positive height asks for the cell height, so m_size is used in logical units, not points.
    m_sampleFont = ::CreateFontA(m_size, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_TT_ONLY_PRECIS, CLIP_TT_ALWAYS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH | FF_DONTCARE, m_selectedFont);
    m_sample.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_sampleFont), TRUE);
}

void DLG_FD_Single::OnDestroy() {
    // The sample lets go of the font before the font goes.
    if (m_sample.m_hWnd)
        m_sample.SendMessage(WM_SETFONT, 0, FALSE);
    DeleteSample();
    Default();
}

void DLG_FD_Single::OnSelChangeFaces() {
    // Fetches the newly selected face into m_selectedFont, which MakeSample then uses.
    UpdateData(TRUE);
    MakeSample();
    SetControlStates();
}

void DLG_FD_Single::OnSelChangeSize() {
    if (!m_initialised)
        return;
    UpdateData(TRUE);
    // This notification comes before the edit field takes the picked entry, so UpdateData may have
    // read the old size. The list entry itself is therefore read over it.
    int selected = m_sizeBox.GetCurSel();
    if (selected >= 0) {
        CString entry;
        m_sizeBox.GetLBText(selected, entry);
        m_size = std::atoi(entry);
    }
    MakeSample();
    SetControlStates();
}

void DLG_FD_Single::OnEditChangeSize() {
    if (!m_initialised)
        return;
    m_size = ApplySizeTyping(m_sizeBox);
    MakeSample();
    SetControlStates();
}

// The up-down has moved and written the size into the box: the sample shows that size,
// not the one the box held before the move.
LRESULT DLG_FD_Single::OnUpDownMoved(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == SB_THUMBPOSITION && reinterpret_cast<HWND>(lParam) == m_upDown.m_hWnd) {
        UpdateData(TRUE);
        MakeSample();
        SetControlStates();
    }
    return 0;
}

void DLG_FD_Single::OnMultiple() {
    if (!UpdateData(TRUE))
        return;
    // Empty also sets the size to 0, so SetSize has to follow it. The descriptor is filled even
    // though the choice is not final, because the multiple dialog starts from it.
    m_pDescriptor->Empty();
    if (!m_selectedFont.IsEmpty())
        m_pDescriptor->AddFont(m_selectedFont);
    m_pDescriptor->SetSize(m_size);
    // DoSelectFontDialog recognises this result and opens the multiple dialog.
    EndDialog(kFontDialogMultiple);
}

void DLG_FD_Single::OnOK() {
    // A refused exchange keeps the dialog open with the descriptor untouched.
    if (!UpdateData(TRUE))
        return;
    m_pDescriptor->Empty();
    m_pDescriptor->AddFont(m_selectedFont);
    m_pDescriptor->SetSize(m_size);
    EndDialog(IDOK);
}

// ---- DLG_FD_Multiple

BEGIN_MESSAGE_MAP(DLG_FD_Multiple, CDialog)
ON_BN_CLICKED(kAddButton, &DLG_FD_Multiple::OnAdd)
ON_BN_CLICKED(kRemoveButton, &DLG_FD_Multiple::OnRemove)
ON_CONTROL(LBN_SELCHANGE, kFaceList, &DLG_FD_Multiple::OnSelChangeFaces)
ON_CONTROL(CBN_EDITCHANGE, kSizeBox, &DLG_FD_Multiple::OnEditChangeSize)
END_MESSAGE_MAP()

DLG_FD_Multiple::DLG_FD_Multiple(CFontDescriptor* descriptor, int readOnly, CWnd* parent)
    : CDialog(IDD_FD_MULTIPLE, parent), m_pDescriptor(descriptor), m_readOnly(readOnly) {}

DLG_FD_Multiple::~DLG_FD_Multiple() = default;

void DLG_FD_Multiple::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kSizeBox, m_sizeBox);
    DDX_Control(pDX, kOk, m_okButton);
    DDX_Control(pDX, kFaceList, m_faceList);
    DDX_Control(pDX, kRemoveButton, m_removeButton);
    DDX_Control(pDX, kUpDown, m_upDown);
    DDX_Control(pDX, kAddButton, m_addButton);
    DDX_CBString(pDX, kSizeBox, m_sizeText);
    DDX_Integer(pDX, kSizeBox, m_size);
}

BOOL DLG_FD_Multiple::OnInitDialog() {
    m_size = m_pDescriptor->GetSize();
    m_sizeText.Format("%d", m_size);
    // The dialog edits this copy of the list; the descriptor is not changed before OnOK, so
    // cancelling needs no undo.
    m_faces.RemoveAll();
    for (int i = 0; i < m_pDescriptor->GetCount(); ++i)
        m_faces.Add(m_pDescriptor->GetFont(i));
    CDialog::OnInitDialog();
    m_upDown.SetRange32(kLowestSize, kHighestSize);
    FillFaceList();
    FillSizeList(m_sizeBox, m_size);
    SetControlStates();
    m_initialised = TRUE;
    return TRUE;
}

void DLG_FD_Multiple::FillFaceList() {
    // Emptying the list box also drops its selection, so callers run SetControlStates afterwards
    // to disable the remove button.
    m_faceList.ResetContent();
    for (INT_PTR i = 0; i < m_faces.GetSize(); ++i)
        m_faceList.AddString(m_faces[i]);
}

void DLG_FD_Multiple::SetControlStates() {
    const bool editable = !m_readOnly;
    const INT_PTR held = m_faces.GetSize();
    EnableControl(m_sizeBox, editable);
    EnableControl(m_faceList, editable);
    EnableControl(m_upDown, editable);
    EnableControl(m_addButton, editable && held < kMostFaces);
    // Removing needs two faces or more, so the last one cannot be taken away here.
    EnableControl(m_removeButton, editable && held >= 2 && m_faceList.GetCurSel() >= 0);
}

void DLG_FD_Multiple::OnAdd() {
    // Faces already held are not offered, which keeps duplicates out of the list.
    DLG_FD_AddFont add(ListFaces(&m_faces), this);
    if (add.DoModal() != IDOK)
        return;
    // The button is disabled at the limit; a click that comes all the same adds nothing.
    if (m_faces.GetSize() >= kMostFaces || add.GetChosenFont().IsEmpty())
        return;
    m_faces.Add(add.GetChosenFont());
    FillFaceList();
    SetControlStates();
}

void DLG_FD_Multiple::OnRemove() {
    int selected = m_faceList.GetCurSel();
    if (selected < 0 || m_faces.GetSize() < 2)
        return;
    CString face;
    m_faceList.GetText(selected, face);
    // The face is looked up by its text, so the list box may order its rows differently from
    // m_faces. Only the first match goes.
    for (INT_PTR i = 0; i < m_faces.GetSize(); ++i)
        if (m_faces[i] == face) {
            m_faces.RemoveAt(i);
            break;
        }
    FillFaceList();
    SetControlStates();
}

void DLG_FD_Multiple::OnSelChangeFaces() {
    SetControlStates();
}

void DLG_FD_Multiple::OnEditChangeSize() {
    if (!m_initialised)
        return;
    // Follows typing only; a size picked from the list reaches m_size through the UpdateData in
    // OnOK.
    m_size = ApplySizeTyping(m_sizeBox);
    SetControlStates();
}

void DLG_FD_Multiple::OnOK() {
    if (!UpdateData(TRUE))
        return;
    // The list is rebuilt from scratch in the order of m_faces, which is the order
    // GetFontForLocale searches. The size comes last because Empty resets it.
    m_pDescriptor->Empty();
    for (INT_PTR i = 0; i < m_faces.GetSize(); ++i)
        m_pDescriptor->AddFont(m_faces[i]);
    m_pDescriptor->SetSize(m_size);
    EndDialog(IDOK);
}

// ---- DLG_FD_AddFont

BEGIN_MESSAGE_MAP(DLG_FD_AddFont, CDialog)
ON_CONTROL(LBN_SELCHANGE, kFaceList, &DLG_FD_AddFont::OnSelChangeFaces)
END_MESSAGE_MAP()

DLG_FD_AddFont::DLG_FD_AddFont(const CString& offered, CWnd* parent)
    : CDialog(IDD_FD_ADDFONT, parent), m_offered(offered) {}

DLG_FD_AddFont::~DLG_FD_AddFont() = default;

void DLG_FD_AddFont::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kOk, m_okButton);
    DDX_Control(pDX, kFaceList, m_faceList);
    // The selected face goes into m_chosen, which OnAdd reads once the dialog has ended.
    DDX_ListBoxString(pDX, kFaceList, m_offered, m_chosen, TRUE);
}

BOOL DLG_FD_AddFont::OnInitDialog() {
    CDialog::OnInitDialog();
    // Runs after the base call, when the list is filled and its selection can be asked for.
    SetControlStates();
    return TRUE;
}

void DLG_FD_AddFont::SetControlStates() {
    // OK stays disabled until a face is selected.
    EnableControl(m_okButton, m_faceList.GetCurSel() >= 0);
}

void DLG_FD_AddFont::OnSelChangeFaces() {
    SetControlStates();
}

// ---- The descriptor's entry

int CFontDescriptor::DoSelectFontDialog(CWnd* parent, int readOnly) {
    if (GetCount() < 2) {
        // The single dialog writes its descriptor before handing over to the multiple one, so both
        // work on a copy. Cancelling the second dialog then leaves this descriptor as it was.
        CFontDescriptor working(*this);
        DLG_FD_Single single(&working, readOnly, parent);
        INT_PTR end = single.DoModal();
        if (end == IDOK) {
            *this = working;
            return TRUE;
        }
        // Any other result counts as a cancel.
        if (end != kFontDialogMultiple)
            return FALSE;
        // The same copy is passed on, so the size and face chosen in the first dialog are the
        // starting point of the second.
        DLG_FD_Multiple multiple(&working, readOnly, parent);
        if (multiple.DoModal() != IDOK)
            return FALSE;
        *this = working;
        return TRUE;
    }
    // No copy is needed here, as this dialog changes its descriptor only in OnOK.
    DLG_FD_Multiple multiple(this, readOnly, parent);
    return multiple.DoModal() == IDOK ? TRUE : FALSE;
}
