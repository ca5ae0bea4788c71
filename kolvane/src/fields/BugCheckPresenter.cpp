#include "fields/BugCheckPresenter.h"

#include "kolvane/BugCheckDialog.h"

// The report goes to the bug-check dialog, where the user can read and print it.
void PresentBugCheck(CWnd* owner, const CString& text) {
    HWND window = owner ? owner->GetSafeHwnd() : nullptr;
    DLG_BugCheck dialog(IsWindow(window) ? owner : nullptr, text);
    dialog.DoModal();
}
