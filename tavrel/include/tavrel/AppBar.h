#pragma once

// CAppBar: a dialog that acts as an application desktop toolbar. It docks to an edge of
// the screen and reserves that strip of the desktop through the shell's appbar interface,
// or floats; it can hide against its edge (autohide) and slide out when the mouse comes,
// stay on top, follow the taskbar's autohide and always-on-top settings, be dragged from
// edge to edge and be sized in steps on its inner edge. The shell tells every bar of
// changes through the registered message "AppBarNotify", taken when the library loads.

#include "platform/Dialog.h"
#include "platform/Geometry.h"
#include "platform/Shell.h"
#include "tavrel/Export.h"

// A bar's persistent state, 48 bytes, which a host saves and restores.
struct APPBARSTATE {
    DWORD size; // 48
    UINT state; // ABE_ edge, CAppBar::stateFloat or CAppBar::stateNone
    BOOL autohide;
    BOOL alwaysOnTop;
    UINT dockedDims[4]; // by edge: the width docked left or right, the height top or bottom
    RECT floatRect;
};
static_assert(sizeof(APPBARSTATE) == 48);

class TAVREL_API CAppBar : public CDialog {
    DECLARE_DYNAMIC(CAppBar)
public:
    static constexpr UINT stateNone = static_cast<UINT>(-1);
    static constexpr UINT stateFloat = static_cast<UINT>(-2);

    // The allowed-states flags a derived class sets.
    static constexpr DWORD allowLeftRight = 0x01;
    static constexpr DWORD allowTopBottom = 0x02;
    static constexpr DWORD allowFloat = 0x04;
    static constexpr DWORD followTaskbarAutohide = 0x10;
    static constexpr DWORD followTaskbarAlwaysOnTop = 0x20;

    CAppBar(UINT templateId, CWnd* parent);
    ~CAppBar() override;

    static BOOL IsEdgeLeftOrRight(UINT state) { return state == ABE_LEFT || state == ABE_RIGHT; }
    static BOOL IsEdgeTopOrBottom(UINT state) { return state == ABE_TOP || state == ABE_BOTTOM; }
    // The state a bar dropped at a point of the screen takes, among the allowed ones.
    static UINT GetEdgeFromPoint(DWORD allowedFlags, CPoint point);
    static void ResetSystemKnowledge() {}

    // Reapplies the current state.
    void SetState();
    void SetState(UINT state);
    // Takes at most 48 bytes of the record (as its size says) and reapplies them when the
    // window exists.
    void SetState(APPBARSTATE& state);
    // The current state: the proposed one during a drag.
    UINT GetState() const;
    // Copies as many bytes as the record's size says, 48 at most; the size stays as it was.
    void GetState(APPBARSTATE* state) const;
    BOOL IsBarAutohide() const { return m_state.autohide; }
    BOOL IsBarAlwaysOnTop() const { return m_state.alwaysOnTop; }
    void GetFloatRect(CRect* rect) const { *rect = m_state.floatRect; }
    UINT GetDockedDim(UINT edge) const { return edge <= ABE_BOTTOM ? m_state.dockedDims[edge] : 0; }
    // The edge this window is the autohide bar of, or stateNone.
    UINT GetAutohideEdge();
    // Follows the taskbar's changed bits as the allowed flags ask.
    void MimicState(DWORD changed, DWORD taskbarState);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual void OnAppBarStateChange(BOOL proposed, UINT state);
    // Tells the user that the edge has an autohide bar already.
    virtual void OnAppBarForcedToDocked();
    virtual void OnABNFullScreenApp(BOOL open);
    virtual void OnABNPosChanged();
    virtual void OnABNStateChange(DWORD changed, DWORD taskbarState);
    virtual void OnABNWindowArrange(BOOL beginning);

protected:
    UINT_PTR SHAppBarMessage(DWORD message, UINT edge = ABE_LEFT, LPARAM lParam = 0,
                             CRect* rect = nullptr);
    UINT CalcProposedState(const CPoint& point);
    void GetRect(UINT state, CRect* rect);
    BOOL AdjustLocationForAutohide(BOOL show, CRect* rect);
    void ShowHiddenAppBar(BOOL show);
    void SlideWindow(const CRect& target);
    void OnAppBarCallbackMsg(UINT code, LPARAM lParam);

    DWORD m_taskbarState = 0;
    APPBARSTATE m_state{};
    DWORD m_allowedFlags = 0;
    int m_sizeStepX = 0;
    int m_sizeStepY = 0;
    UINT m_proposedState = stateNone;
    BOOL m_fullScreenAppOpen = FALSE;
    BOOL m_autohideShown = FALSE;

private:
    LRESULT OnNcHitTest(CPoint point);
    void OnSizing(UINT side, RECT* rect);
    void OnMoving(RECT* rect);
    void OnExitSizeMove();
};
