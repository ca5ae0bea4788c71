#include "fields/BugCheckPresenter.h"

#include "platform/MessageBox.h"

// Until the bug-check dialog exists the text goes to a box with an OK button only: the
// user can read and note it, but not print it.
void PresentBugCheck(CWnd* owner, const CString& text) {
    HWND window = owner ? owner->GetSafeHwnd() : nullptr;
    ::MessageBoxA(IsWindow(window) ? window : nullptr, text, nullptr, MB_OK);
}
