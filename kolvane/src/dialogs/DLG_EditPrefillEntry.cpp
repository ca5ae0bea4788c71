/*
 * Lets the user write one prefill entry and insert backslash codes into it with buttons.
 * DoDataExchange carries the text from m_text into the edit control on opening and back again on
 * OK. The code buttons and the shot lock chooser both build a short string and hand it to
 * InsertCode. Typing and inserting both end in SetControlStates, which decides whether OK is
 * enabled.
 */
#include "kolvane/PrefillDialogs.h"
#include "dialogs/DialogText.h"
#include "KolvaneStrings.h"

namespace {

constexpr int kEdit = 1127;
constexpr int kShotLock = 1123;
// The range also covers the edit control and the shot lock button; CodeOf gives 0 for both.
constexpr int kFirstCode = 1112;
constexpr int kLastCode = 1129;

// The character after the backslash for each code button; 0 for the ids between them
// that are no code button.
char CodeOf(UINT id) {
    switch (id) {
        case 1112:
            return 'n';
        case 1113:
            return 'b';
        case 1122:
            return 'i';
        case 1114:
            return 'u';
        case 1115:
            return 'p';
        case 1116:
            return 'c';
        case 1120:
            return '0';
        case 1117:
            return '1';
        case 1121:
            return '2';
        case 1119:
            return '3';
        case 1118:
            return '4';
        case 1128:
            return 'l';
        case 1129:
            return 'r';
        default:
            return 0;
    }
}

} // namespace

IMPLEMENT_DYNAMIC(DLG_EditPrefillEntry, CDialog)

BEGIN_MESSAGE_MAP(DLG_EditPrefillEntry, CDialog)
ON_BN_CLICKED(kShotLock, &DLG_EditPrefillEntry::OnShotLock)
ON_CONTROL_RANGE(BN_CLICKED, kFirstCode, kLastCode, &DLG_EditPrefillEntry::OnCodeButton)
ON_EVENT(DLG_EditPrefillEntry, kEdit, 1, &DLG_EditPrefillEntry::OnTextChanged, VTS_NONE)
END_MESSAGE_MAP()

DLG_EditPrefillEntry::DLG_EditPrefillEntry(const StringW& text, CWnd* parent)
    : CDialog(IDD_PREFILL_ENTRY, parent), m_text(text) {}

void DLG_EditPrefillEntry::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kEdit, m_edit);
    if (dx->m_bSaveAndValidate) {
        // An entry of blanks would be a row nobody sees: OK is greyed for it, and OK reached
        // anyway (Return in the field) leaves the dialog with the focus back in the text.
        const StringW text = dialogs::EditText(m_edit);
        if (dialogs::IsBlankName(text)) {
            // Fail throws, so PrepareCtrl must come first to name the control that gets the focus,
            // and m_text below keeps its old value.
            dx->PrepareCtrl(kEdit);
            dx->Fail();
        }
        m_text = text;
    } else
        dialogs::SetEditText(m_edit, m_text);
}

BOOL DLG_EditPrefillEntry::OnInitDialog() {
    CDialog::OnInitDialog();
    // Must follow the base call, whose data exchange attaches m_edit and loads the text read here.
    SetControlStates();
    return TRUE;
}

void DLG_EditPrefillEntry::SetControlStates() {
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), !dialogs::IsBlankName(dialogs::EditText(m_edit)));
}

void DLG_EditPrefillEntry::OnTextChanged() {
    SetControlStates();
}

void DLG_EditPrefillEntry::InsertCode(const StringW& code) {
    dialogs::TextVariant value(code);
    // Text selected in the field is replaced by the code.
    m_edit.ReplaceSel(value.Get());
    SetControlStates();
    ::SetFocus(m_edit.m_hWnd);
    m_edit.MoveCursorToEnd();
    m_text = dialogs::EditText(m_edit);
}

void DLG_EditPrefillEntry::OnCodeButton(UINT id) {
    const char code = CodeOf(id);
    if (!code)
        return;
    // Id 1112 gives a backslash and the letter n, two characters and not a line break.
    const WCHAR text[] = {u'\\', static_cast<WCHAR>(code), 0};
    InsertCode(StringW(text));
}

void DLG_EditPrefillEntry::OnShotLock() {
    DLG_SelectShotLockColumn chooser(this);
    if (chooser.DoModal() != IDOK)
        return;
    // The column counts from 0 and the code from 1, so column 2 inserts \s3.
    const WCHAR text[] = {u'\\', u's', static_cast<WCHAR>(u'1' + chooser.m_column), 0};
    InsertCode(StringW(text));
}
