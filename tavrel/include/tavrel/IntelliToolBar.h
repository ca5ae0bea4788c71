#pragma once

// A command toolbar: a dockable toolbar whose buttons are made from command ids alone,
// their images, image sizes and names coming from the command list (CommandList.h). All
// toolbars switch together between small and large buttons; whether they may be dragged
// off their dock to float is a process-wide switch.
//
// Button sizes: large buttons are the large image size plus 16 each way (48 x 46 with
// the default 32 x 30 images); a toolbar made with an image size of its own uses that plus
// 16; small buttons set by ToggleButtonSize are 24 x 22 with 16 x 15 images; a toolbar made
// with small buttons keeps the framework toolbar's default sizes.
//
// A toolbar is made with new and, once its window exists, deletes itself when the window
// is destroyed: end it with DestroyWindow, never delete. As its window goes it takes itself
// off the command list's live toolbars.

#include <vector>

#include "platform/ControlBars.h"
#include "tavrel/Export.h"

class TAVREL_API CIntelliToolBar : public CToolBar {
    DECLARE_DYNAMIC(CIntelliToolBar)
    DECLARE_MESSAGE_MAP()
public:
    CIntelliToolBar();
    ~CIntelliToolBar() override;

    // The toolbar window as the frame's child (child, visible; top, bottom border, fly-by,
    // tool tips) with one button per command id (0: a separator), docking on any side.
    // FALSE as soon as a button cannot be added (the buttons before it stay); the caller
    // then destroys the window, which deletes the toolbar.
    BOOL CreateFromData(CWnd* frame, UINT toolbarId, const std::vector<UINT>& commands,
                        const char* name, const SIZE* imageSize);

    BOOL AppendButton(UINT commandId);
    // 0 inserts a separator; any other id must be registered, and its bitmap installed.
    BOOL InsertButton(int position, UINT commandId);
    using CToolBar::InsertButton;

    BOOL IsBitmapInstalled(UINT bitmapId) const;
    // The first image of an installed bitmap (0 for one that is not).
    int GetBitmapImageStart(UINT bitmapId) const;
    // Adds the bitmap resource's images once: a bitmap 15 pixels high holds 16-pixel
    // images; any other must be as high as the toolbar's own or the large images, and
    // holds images as wide as them. FALSE when the bitmap is missing or refused, or when
    // the toolbar already holds 256 bitmaps.
    BOOL InstallBitmap(UINT bitmapId);

    CString GetName() const { return m_strName; }
    void SetName(const char* name) { m_strName = name; }

    // One command id per button in order, 0 for a separator.
    void GetButtonArray(std::vector<UINT>& commands) const;
    // Removes every button, last first; installed bitmaps stay.
    void DeleteAllButtons();
    // Rebuilds every button for the present button size.
    void ToggleButtonSize();

    static BOOL UsingLargeButtons();
    // A size given replaces the large image size.
    static void EnableLargeButtons(BOOL large, const SIZE* imageSize);
    static BOOL UsingFloatableBars();
    static void EnableFloatableBars(BOOL floatable);

    static int m_bLargeButtons;
    static CSize m_szLargeBitmap;
    static int m_bEnableFloat;

    static constexpr int MaxBitmaps = 256;

protected:
    void PostNcDestroy() override;
    // Sets the button and image sizes for the present setting.
    void SetSizesForSetting();

    afx_msg void OnDestroy();
    // Dragging to float and double clicks to dock or float only while floating is on;
    // otherwise the toolbar's own handling (its buttons still press).
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);

    struct Installed {
        UINT bitmapId;
        int firstImage;
    };
    Installed m_installed[MaxBitmaps] = {};
    int m_nInstalled = 0;
    CString m_strName;
    CSize m_szOwnImage;
    int m_bHasOwnSize = 0;
};
