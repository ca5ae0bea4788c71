#pragma once

// The banner page: whether a banner is shown, its padding, trailing gap, colour, font and
// the ordered fields it shows; and the chooser of a field to add, which offers the
// bannerable fields not yet on the banner, by name.

#include "platform/Collections.h"
#include "platform/Dialog.h"
#include "platform/ListBox.h"
#include "kolvane/Export.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/WJPropertySheet.h"

class CBannerData;

class KOLVANE_API PPage_BannerData : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_BannerData)
    DECLARE_MESSAGE_MAP()
public:
    // The banner's settings are copied here; modified may be null.
    PPage_BannerData(CBannerData* banner, int* modified, UINT captionId);

    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override;
    BOOL OnInitDialog() override;

    // The fields shown, in order (the chooser leaves these out).
    const CDWordArray& Fields() const { return m_fields; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void FillList();
    void Changed();
    void Move(int by);
    afx_msg void OnEnabled();
    afx_msg void OnFont();
    afx_msg void OnAdd();
    afx_msg void OnDelete();
    afx_msg void OnMoveUp();
    afx_msg void OnMoveDown();
    afx_msg void OnEdited();
    afx_msg void OnSelChange();

    CBannerData* m_banner;
    int* m_modified;
    int m_ownModified = 0;
    // The first transfer to the controls tells of changes nobody made.
    bool m_ready = false;
    int m_enabled;
    int m_padding;
    int m_trailingGap;
    // The banner's own colour; the list's choice replaces it only when one is made.
    int m_colour;
    CDWordArray m_fields;
    CFontDescriptor m_font;
    CListBox m_list;
};

class KOLVANE_API DLG_AddBannerField : public CDialog {
    DECLARE_DYNAMIC(DLG_AddBannerField)
    DECLARE_MESSAGE_MAP()
public:
    explicit DLG_AddBannerField(PPage_BannerData* page);

    BOOL OnInitDialog() override;

    // The chosen field's id once the dialog answered IDOK.
    int m_fieldId = -1;

protected:
    void SetControlStates();
    afx_msg void OnSelChange();
    afx_msg void OnDblClick();

    PPage_BannerData* m_page;
};
