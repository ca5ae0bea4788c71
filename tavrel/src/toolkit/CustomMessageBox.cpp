/*
 * Shows modal message boxes with two to five captioned buttons, and an About box filled from a
 * module's version data. The message box overloads narrow down step by step: a message id becomes
 * text, then caption ids are loaded or caption texts are taken as given, and a dialog class chosen
 * by button count is run. The result is the zero-based position of the clicked button, or -1 if
 * the dialog could not be shown.
 */
#include "tavrel/CustomMessageBox.h"

#include <array>
#include <memory>

#include "TavrelStrings.h"
#include "platform/Dialog.h"
#include "platform/Controls.h"
#include "platform/Gdi.h"
#include "platform/Resources.h"
#include "tavrel/ResourceStrings.h"
#include "tavrel/VersionData.h"
#include "toolkit/ApplicationTitle.h"

namespace {

// The custom boxes' controls: the message, the icon and up to five buttons, the buttons
// in caption order.
constexpr int kMessageText = 1016;
constexpr int kIcon = 1021;
// The position in this array links caption, control and result: a click on control 1017 returns 2.
constexpr std::array<int, 5> kButtons = {1014, 1015, 1017, 1019, 1020};

} // namespace

// The common body of the custom boxes: the class of each count only names its template.
class DLG_CustomMsgBase : public CDialog {
    DECLARE_DYNAMIC(DLG_CustomMsgBase)
public:
    DLG_CustomMsgBase(UINT templateId, CWnd* parent, const char* message, HICON icon,
                      const char* const* captions, int count)
        : CDialog(templateId, parent), m_message(message), m_icon(icon), m_count(count) {
        // The captions are copied into the dialog's own strings, so the caller's array need only
        // last through the constructor. The count must not exceed five, the size of the arrays.
        for (int i = 0; i < count; ++i)
            m_captions[static_cast<size_t>(i)] = captions[i];
    }

    // Each button closes the dialog with IDOK, so the value from DoModal only tells failure; which
    // button it was comes from m_result.
    int Run() {
        if (DoModal() == -1)
            return -1;
        return m_result;
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, kIcon, m_iconStatic);
        // Stops at the box's own count, because a smaller template need not contain the remaining
        // buttons and attaching a missing control fails.
        for (int i = 0; i < m_count; ++i)
            DDX_Control(pDX, kButtons[static_cast<size_t>(i)], m_buttons[static_cast<size_t>(i)]);
        DDX_Text(pDX, kMessageText, m_message);
    }

    BOOL OnInitDialog() override {
        // Must come first: the base class runs the data exchange, which attaches the button and
        // icon controls used below.
        CDialog::OnInitDialog();
        SetWindowText(LoadApplicationTitle());
        for (int i = 0; i < m_count; ++i)
            m_buttons[static_cast<size_t>(i)].SetWindowText(m_captions[static_cast<size_t>(i)]);
        // With a null icon the control stays as the template defines it.
        if (m_icon)
            m_iconStatic.SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(m_icon), 0);
        return TRUE;
    }

    // Looks at clicks before the base class does, so the buttons need no message map entries.
    // Whatever isn't one of this box's buttons goes on to normal handling.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (HIWORD(wParam) == BN_CLICKED) {
            for (int i = 0; i < m_count; ++i) {
                if (LOWORD(wParam) == kButtons[static_cast<size_t>(i)]) {
                    // Stored before the dialog ends, because Run reads it as soon as DoModal
                    // returns.
                    m_result = i;
                    EndDialog(IDOK);
                    return TRUE;
                }
            }
        }
        return CDialog::OnCommand(wParam, lParam);
    }

    // The box closes through its buttons only: Enter and Escape change nothing.
    void OnOK() override {}
    // The close command of the title bar arrives here as IDCANCEL, so it has no effect either.
    void OnCancel() override {}

private:
    CString m_message;
    // Only the handle is kept and nothing here destroys it, so the caller must keep the icon alive
    // until the box has closed.
    HICON m_icon;
    int m_count;
    std::array<CString, 5> m_captions;
    CStatic m_iconStatic;
    std::array<CButton, 5> m_buttons;
    int m_result = -1;
};
IMPLEMENT_DYNAMIC(DLG_CustomMsgBase, CDialog)

#define CUSTOM_MESSAGE_DIALOG(name, templateId, count)                                             \
    class name : public DLG_CustomMsgBase {                                                        \
        DECLARE_DYNAMIC(name)                                                                      \
    public:                                                                                        \
        name(CWnd* parent, const char* message, HICON icon, const char* const* captions)           \
            : DLG_CustomMsgBase(templateId, parent, message, icon, captions, count) {}             \
    };                                                                                             \
    IMPLEMENT_DYNAMIC(name, DLG_CustomMsgBase)

CUSTOM_MESSAGE_DIALOG(DLG_CustomMsg2, IDD_CUSTOM_MESSAGE_2, 2)
CUSTOM_MESSAGE_DIALOG(DLG_CustomMsg3, IDD_CUSTOM_MESSAGE_3, 3)
CUSTOM_MESSAGE_DIALOG(DLG_CustomMsg3Wide, IDD_CUSTOM_MESSAGE_3_WIDE, 3)
CUSTOM_MESSAGE_DIALOG(DLG_CustomMsg4, IDD_CUSTOM_MESSAGE_4, 4)
CUSTOM_MESSAGE_DIALOG(DLG_CustomMsg5, IDD_CUSTOM_MESSAGE_5, 5)

namespace {

// The number of captions must equal the count built into the Dialog class. The constructor gets
// only a pointer and reads that many entries, so DLG_CustomMsg4 needs exactly four.
template <class Dialog, class... Captions>
int RunBox(CWnd* parent, const char* message, HICON icon, Captions... captions) {
    const char* texts[] = {captions...};
    Dialog dialog(parent, message, icon, texts);
    return dialog.Run();
}

template <class Dialog, class... Ids>
int RunBoxFromIds(CWnd* parent, const char* message, HICON icon, Ids... ids) {
    // These strings own the characters that captions points to, so they must stay unchanged until
    // the dialog has copied them.
    CString texts[] = {LoadResourceString(ids)...};
    const char* captions[sizeof...(Ids)];
    for (size_t i = 0; i < sizeof...(Ids); ++i)
        captions[i] = texts[i];
    Dialog dialog(parent, message, icon, captions);
    return dialog.Run();
}

} // namespace

// The loaded text selects the overload that takes a const char* message and caption ids, so this
// doesn't call itself. The loaded string lasts until that call returns, which is after the box has
// closed.
int CustomMessageBox(CWnd* parent, UINT messageId, HICON icon, UINT caption1, UINT caption2) {
    return CustomMessageBox(parent, LoadResourceString(messageId), icon, caption1, caption2);
}
int CustomMessageBox(CWnd* parent, UINT messageId, HICON icon, UINT caption1, UINT caption2,
                     UINT caption3) {
    return CustomMessageBox(parent, LoadResourceString(messageId), icon, caption1, caption2,
                            caption3);
}
int CustomMessageBox(CWnd* parent, UINT messageId, HICON icon, UINT caption1, UINT caption2,
                     UINT caption3, UINT caption4) {
    return CustomMessageBox(parent, LoadResourceString(messageId), icon, caption1, caption2,
                            caption3, caption4);
}
int CustomMessageBox(CWnd* parent, UINT messageId, HICON icon, UINT caption1, UINT caption2,
                     UINT caption3, UINT caption4, UINT caption5) {
    return CustomMessageBox(parent, LoadResourceString(messageId), icon, caption1, caption2,
                            caption3, caption4, caption5);
}

// Caption ids are resolved one level further down, in RunBoxFromIds, so a message given as text
// can still have captions from resources.
int CustomMessageBox(CWnd* parent, const char* message, HICON icon, UINT caption1, UINT caption2) {
    return RunBoxFromIds<DLG_CustomMsg2>(parent, message, icon, caption1, caption2);
}
int CustomMessageBox(CWnd* parent, const char* message, HICON icon, UINT caption1, UINT caption2,
                     UINT caption3) {
    return RunBoxFromIds<DLG_CustomMsg3>(parent, message, icon, caption1, caption2, caption3);
}
int CustomMessageBox(CWnd* parent, const char* message, HICON icon, UINT caption1, UINT caption2,
                     UINT caption3, UINT caption4) {
    return RunBoxFromIds<DLG_CustomMsg4>(parent, message, icon, caption1, caption2, caption3,
                                         caption4);
}
int CustomMessageBox(CWnd* parent, const char* message, HICON icon, UINT caption1, UINT caption2,
                     UINT caption3, UINT caption4, UINT caption5) {
    return RunBoxFromIds<DLG_CustomMsg5>(parent, message, icon, caption1, caption2, caption3,
                                         caption4, caption5);
}

// Within one call the captions are either all ids or all texts; no overload mixes them.
int CustomMessageBox(CWnd* parent, const char* message, HICON icon, const char* caption1,
                     const char* caption2) {
    return RunBox<DLG_CustomMsg2>(parent, message, icon, caption1, caption2);
}
int CustomMessageBox(CWnd* parent, const char* message, HICON icon, const char* caption1,
                     const char* caption2, const char* caption3) {
    return RunBox<DLG_CustomMsg3>(parent, message, icon, caption1, caption2, caption3);
}
int CustomMessageBox(CWnd* parent, const char* message, HICON icon, const char* caption1,
                     const char* caption2, const char* caption3, const char* caption4) {
    return RunBox<DLG_CustomMsg4>(parent, message, icon, caption1, caption2, caption3, caption4);
}
int CustomMessageBox(CWnd* parent, const char* message, HICON icon, const char* caption1,
                     const char* caption2, const char* caption3, const char* caption4,
                     const char* caption5) {
    return RunBox<DLG_CustomMsg5>(parent, message, icon, caption1, caption2, caption3, caption4,
                                  caption5);
}

// Needs a name of its own because its parameters are the same as those of the three-button
// CustomMessageBox. Only the template differs; the button positions and results are the same.
int CustomMessageBoxWide(CWnd* parent, const char* message, HICON icon, UINT caption1,
                         UINT caption2, UINT caption3) {
    return RunBoxFromIds<DLG_CustomMsg3Wide>(parent, message, icon, caption1, caption2, caption3);
}
int CustomMessageBoxWide(CWnd* parent, const char* message, HICON icon, const char* caption1,
                         const char* caption2, const char* caption3) {
    return RunBox<DLG_CustomMsg3Wide>(parent, message, icon, caption1, caption2, caption3);
}

// ---- The About box

class DLG_StandardAbout : public CDialog {
    DECLARE_DYNAMIC(DLG_StandardAbout)
public:
    explicit DLG_StandardAbout(CWnd* parent) : CDialog(IDD_STANDARD_ABOUT, parent) {}

    // These fields must be set before DoModal, since the data exchange copies them into the
    // controls when the dialog opens.
    CString m_fileDescription;
    CString m_fileVersion;
    CString m_comments;
    CString m_copyright;
    CString m_specialBuild;
    CString m_caption;
    // Zero stands for no picture, and the picture control is then hidden.
    UINT m_bitmapId = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, kPicture, m_picture);
        DDX_Text(pDX, 1003, m_fileDescription);
        DDX_Text(pDX, 1004, m_fileVersion);
        DDX_Text(pDX, 1007, m_comments);
        DDX_Text(pDX, 1005, m_copyright);
        DDX_Text(pDX, 1006, m_specialBuild);
    }

    BOOL OnInitDialog() override {
        // Attaches m_picture through the data exchange, so it has to run before the picture is set
        // or hidden.
        CDialog::OnInitDialog();
        SetWindowText(m_caption);
        if (m_bitmapId) {
            // A numeric resource id travels in the pointer argument itself, as MAKEINTRESOURCE
            // does; it is not the address of a string.
            LPCSTR name = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(m_bitmapId));
            // The handle is kept in a member because the control goes on drawing from it; the
            // destructor frees it once the dialog is done. A failed load leaves it null, and the
            // destructor then skips it.
            m_bitmap = ::LoadBitmapA(AfxFindResourceHandle(name, RT_BITMAP), name);
            m_picture.SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_bitmap));
        } else {
            m_picture.ShowWindow(SW_HIDE);
        }
        return TRUE;
    }

public:
    ~DLG_StandardAbout() override {
        // The static shows the picture but does not own it.
        if (m_bitmap)
            ::DeleteObject(m_bitmap);
    }

private:
    static constexpr int kPicture = 1002;
    CStatic m_picture;
    HBITMAP m_bitmap = nullptr;
};
IMPLEMENT_DYNAMIC(DLG_StandardAbout, CDialog)

int scShowStandardAboutDialog(HINSTANCE module, UINT bitmapId, UINT captionId, CWnd* parent) {
    CVersionData version;
    // FALSE means the version data could not be read and no box appeared. TRUE is returned after
    // the dialog call whatever its result was.
    if (!version.Initialise(module))
        return FALSE;
    DLG_StandardAbout dialog(parent);
    dialog.m_caption = LoadResourceString(captionId);
    dialog.m_bitmapId = bitmapId;
    version.GetFileDescription(dialog.m_fileDescription);
    version.GetFileVersion(dialog.m_fileVersion);
    version.GetComments(dialog.m_comments);
    version.GetCopyright(dialog.m_copyright);
    version.GetSpecialBuild(dialog.m_specialBuild);
    dialog.DoModal();
    return TRUE;
}
