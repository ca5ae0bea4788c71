/*
 * Declares three CDialog classes built alike, with control members, DoDataExchange, handlers for
 * the face list, and a private SetControlStates. Two of them work on a CFontDescriptor reached
 * through a plain pointer, with a read-only flag beside it, and override OnOK. The third never
 * sees the descriptor: it is given a string of faces and hands its pick back through
 * GetChosenFont.
 */
#pragma once

// The three dialogs behind CFontDescriptor::DoSelectFontDialog: one face and a size, an
// ordered list of faces and a size, and the pick of one more face for that list. Kept in
// the library; only DoSelectFontDialog runs them.

#include "platform/Collections.h"
#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "platform/Gdi.h"
#include "platform/ListBox.h"
#include "platform/RangeControls.h"
#include "tavrel/FontDescriptor.h"

// The end code of DLG_FD_Single's "&Multiple..." button.
inline constexpr int kFontDialogMultiple = 1000;

class DLG_FD_Single : public CDialog {
    DECLARE_DYNAMIC(DLG_FD_Single)
    DECLARE_MESSAGE_MAP()
public:
    DLG_FD_Single(CFontDescriptor* descriptor, int readOnly, CWnd* parent);
    ~DLG_FD_Single() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnDestroy();
    afx_msg void OnSelChangeFaces();
    afx_msg void OnSelChangeSize();
    afx_msg void OnEditChangeSize();
    afx_msg LRESULT OnUpDownMoved(WPARAM wParam, LPARAM lParam);
    afx_msg void OnMultiple();

private:
    void SetControlStates();
    void MakeSample();
    void DeleteSample();

    // A plain pointer to the caller's object, so the descriptor must stay alive for as long as the
    // dialog uses it.
    CFontDescriptor* m_pDescriptor;
    int m_readOnly;
    int m_size = 0;
    CString m_sizeText;
    CString m_availableFonts;
    CString m_selectedFont;
    // A raw GDI handle, which no member destructor frees. It starts null, so before the first
    // sample there is nothing to delete.
    HFONT m_sampleFont = nullptr;
    BOOL m_initialised = FALSE;

    CButton m_multipleButton;
    CComboBox m_sizeBox;
    CStatic m_sample;
    CButton m_okButton;
    CSpinButtonCtrl m_upDown;
    CListBox m_faceList;
};

class DLG_FD_Multiple : public CDialog {
    DECLARE_DYNAMIC(DLG_FD_Multiple)
    DECLARE_MESSAGE_MAP()
public:
    DLG_FD_Multiple(CFontDescriptor* descriptor, int readOnly, CWnd* parent);
    ~DLG_FD_Multiple() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnAdd();
    afx_msg void OnRemove();
    afx_msg void OnSelChangeFaces();
    afx_msg void OnEditChangeSize();

private:
    void SetControlStates();
    void FillFaceList();

    CFontDescriptor* m_pDescriptor;
    int m_readOnly;
    CString m_sizeText;
    int m_size = 0;
    CStringArray m_faces;
    BOOL m_initialised = FALSE;

    CComboBox m_sizeBox;
    CButton m_okButton;
    CListBox m_faceList;
    CButton m_removeButton;
    CSpinButtonCtrl m_upDown;
    CButton m_addButton;
};

class DLG_FD_AddFont : public CDialog {
    DECLARE_DYNAMIC(DLG_FD_AddFont)
    DECLARE_MESSAGE_MAP()
public:
    DLG_FD_AddFont(const CString& offered, CWnd* parent);
    ~DLG_FD_AddFont() override;

    BOOL OnInitDialog() override;
    // Refers to a member, so it can still be read after the window has closed, but not after the
    // dialog object is gone.
    const CString& GetChosenFont() const { return m_chosen; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnSelChangeFaces();

private:
    void SetControlStates();

    CString m_offered;
    CString m_chosen;
    CButton m_okButton;
    CListBox m_faceList;
};
