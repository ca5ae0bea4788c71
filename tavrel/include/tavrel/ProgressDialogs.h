#pragma once

// Modeless dialogs that show how far a long operation on the user-interface thread has
// come: one bar, one bar with Cancel, two bars, two bars with Cancel, an animated icon
// with a status line, and a status line alone. All but the last report through embedded
// CProgressSink objects, so a component that reports through a sink can be shown in any
// of them.
//
// Because the operation runs on the thread that owns the dialog, the update operations
// handle the thread's waiting messages themselves, so windows repaint and the Cancel
// button is seen. Create disables the owner (the top-level window above parent) when it
// was enabled, and DestroyWindow (which the destructors call) enables it again. Cancel
// buttons only set a flag that the operation polls.

#include "platform/CString.h"
#include "platform/Dialog.h"
#include "tavrel/Export.h"
#include "tavrel/ProgressSink.h"

class TAVREL_API DLG_Progress : public CDialog {
    DECLARE_DYNAMIC(DLG_Progress)
public:
    explicit DLG_Progress(UINT captionId);
    explicit DLG_Progress(const char* caption);
    ~DLG_Progress() override;

    BOOL Create(CWnd* parent);
    BOOL DestroyWindow() override;

    void SetStatus(UINT textId);
    void SetStatus(const char* text);
    // The string with "%1" (and "%2") replaced by the texts.
    void SetStatus1(UINT textId, const char* insert1);
    void SetStatus2(UINT textId, const char* insert1, const char* insert2);
    // The range is at least one wide: a high below low + 1 becomes low + 1.
    void SetRange(int low, int high);
    void SetPos(int position);
    void SetStep(int step);
    void OffsetPos(int delta);
    void StepIt();
    void EnablePumpMessages(BOOL pump);
    CProgressSink* GetProgressSink();

    // The same for a dialog that may be missing: nothing happens for null.
    static void SetStatus(DLG_Progress* dialog, UINT textId);
    static void SetStatus(DLG_Progress* dialog, const char* text);
    static void SetStatus1(DLG_Progress* dialog, UINT textId, const char* insert1);
    static void SetStatus2(DLG_Progress* dialog, UINT textId, const char* insert1,
                           const char* insert2);
    static void SetRange(DLG_Progress* dialog, int low, int high);
    static void SetPos(DLG_Progress* dialog, int position);
    static void SetStep(DLG_Progress* dialog, int step);
    static void OffsetPos(DLG_Progress* dialog, int delta);
    static void StepIt(DLG_Progress* dialog);
    static void EnablePumpMessages(DLG_Progress* dialog, BOOL pump);
    static CProgressSink* GetProgressSink(DLG_Progress* dialog);

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

private:
    class CSink : public CProgressSink {
    public:
        explicit CSink(DLG_Progress& dialog) : m_dialog(dialog) {}

    protected:
        void InternalSetStatus(const char* text) override;
        void InternalSetRange(int lower, int upper) override;
        void InternalSetPos(int position) override;
        void InternalSetStep(int step) override;
        void InternalStepIt() override;
        int InternalMessageBox(const char* text, UINT type) override;
        CWnd* InternalGetDialogOwnerWnd() override;
        int InternalCancelPressed() override;

    private:
        DLG_Progress& m_dialog;
    };

    void Pump();
    void ShowPercentage(long long position);

    int m_rangeLow = 0;
    int m_rangeHigh = 100;
    int m_step = 1;
    CString m_caption;
    BOOL m_ownerDisabled = FALSE;
    HWND m_owner = nullptr;
    BOOL m_pumpMessages = TRUE;
    CSink m_sink{*this};
};

class TAVREL_API DLG_ProgressWithCancel : public CDialog {
    DECLARE_DYNAMIC(DLG_ProgressWithCancel)
public:
    explicit DLG_ProgressWithCancel(UINT captionId);
    explicit DLG_ProgressWithCancel(const char* caption);
    ~DLG_ProgressWithCancel() override;

    BOOL Create(CWnd* parent);
    BOOL DestroyWindow() override;

    void SetStatus(UINT textId);
    void SetStatus(const char* text);
    void SetRange(int low, int high);
    // Each answers the bar's position (or step) before.
    int SetPos(int position);
    int SetStep(int step);
    int OffsetPos(int delta);
    int StepIt();
    // Whether Cancel was pressed since the last call (each press is reported once).
    BOOL CheckCancelButton();
    CProgressSink* GetProgressSink();

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

private:
    class CSink : public CProgressSink {
    public:
        explicit CSink(DLG_ProgressWithCancel& dialog) : m_dialog(dialog) {}

    protected:
        void InternalSetStatus(const char* text) override;
        void InternalSetRange(int lower, int upper) override;
        void InternalSetPos(int position) override;
        void InternalSetStep(int step) override;
        void InternalStepIt() override;
        int InternalMessageBox(const char* text, UINT type) override;
        CWnd* InternalGetDialogOwnerWnd() override;
        int InternalCancelPressed() override;

    private:
        DLG_ProgressWithCancel& m_dialog;
    };

    void ShowPercentage(long long position);

    int m_rangeLow = 0;
    int m_rangeHigh = 100;
    int m_step = 1;
    CString m_caption;
    BOOL m_ownerDisabled = FALSE;
    HWND m_owner = nullptr;
    BOOL m_cancelled = FALSE;
    CSink m_sink{*this};
};

// The sink of one bar of the twin dialogs: before each operation the dialog's waiting
// messages are handled; the values go to the bar as they are. Part of the dialogs.
class CProgressTwinSink : public CProgressSink {
public:
    // cancelled: the dialog's cancel flag, or null when it has no Cancel button.
    CProgressTwinSink(CDialog& dialog, int status, int bar, BOOL* cancelled)
        : m_dialog(dialog), m_status(status), m_bar(bar), m_cancelled(cancelled) {}

protected:
    void InternalSetStatus(const char* text) override;
    void InternalSetRange(int lower, int upper) override;
    void InternalSetPos(int position) override;
    void InternalSetStep(int step) override;
    void InternalStepIt() override;
    int InternalMessageBox(const char* text, UINT type) override;
    CWnd* InternalGetDialogOwnerWnd() override;
    int InternalCancelPressed() override;

private:
    LRESULT SendToBar(UINT message, WPARAM wParam, LPARAM lParam);

    CDialog& m_dialog;
    int m_status;
    int m_bar;
    BOOL* m_cancelled;
};

// Two bars, each with its status line and its own sink.
class TAVREL_API DLG_ProgressTwin : public CDialog {
    DECLARE_DYNAMIC(DLG_ProgressTwin)
public:
    explicit DLG_ProgressTwin(UINT captionId);
    explicit DLG_ProgressTwin(const char* caption);
    ~DLG_ProgressTwin() override;

    void Create(CWnd* parent);
    BOOL DestroyWindow() override;
    CProgressSink* GetProgressSink1();
    CProgressSink* GetProgressSink2();
    void PumpMessages();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    CString m_caption;
    BOOL m_ownerDisabled = FALSE;
    HWND m_owner = nullptr;
    CProgressTwinSink m_sink1;
    CProgressTwinSink m_sink2;
};

// The twin with a Cancel button, whose one flag both sinks report.
class TAVREL_API DLG_ProgressTwinCancel : public CDialog {
    DECLARE_DYNAMIC(DLG_ProgressTwinCancel)
public:
    explicit DLG_ProgressTwinCancel(UINT captionId);
    explicit DLG_ProgressTwinCancel(const char* caption);
    ~DLG_ProgressTwinCancel() override;

    BOOL Create(CWnd* parent);
    BOOL DestroyWindow() override;
    CProgressSink* GetProgressSink1();
    CProgressSink* GetProgressSink2();
    // Whether Cancel was pressed since the last call or the last report of a sink.
    BOOL CheckCancelButton();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    CString m_caption;
    BOOL m_ownerDisabled = FALSE;
    HWND m_owner = nullptr;
    BOOL m_cancelled = FALSE;
    CProgressTwinSink m_sink1;
    CProgressTwinSink m_sink2;
};

// An icon that moves on one of twelve frames at each position, over a status line.
class TAVREL_API DLG_SCMStatus : public CDialog {
    DECLARE_DYNAMIC(DLG_SCMStatus)
public:
    explicit DLG_SCMStatus(UINT textId);
    ~DLG_SCMStatus() override;

    void Create(CWnd* parent);
    BOOL DestroyWindow() override;
    void SetStatus(UINT textId);
    void SetStatus(const char* text);
    // Shows frame position modulo 12 (counted from 0 upwards; a negative position
    // counts back from the last frame).
    void SetPos(int position);
    CProgressSink* GetProgressSink();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    class CSink : public CProgressSink {
    public:
        explicit CSink(DLG_SCMStatus& dialog) : m_dialog(dialog) {}

    protected:
        void InternalSetStatus(const char* text) override;
        void InternalSetRange(int lower, int upper) override;
        void InternalSetPos(int position) override;
        void InternalSetStep(int step) override;
        void InternalStepIt() override;
        int InternalMessageBox(const char* text, UINT type) override;
        CWnd* InternalGetDialogOwnerWnd() override;
        int InternalCancelPressed() override;

    private:
        DLG_SCMStatus& m_dialog;
    };

    HICON m_icons[12] = {};
    CString m_text;
    BOOL m_ownerDisabled = FALSE;
    HWND m_owner = nullptr;
    CSink m_sink{*this};
};

// A status line alone; each status stays on view for a moment.
class TAVREL_API DLG_Status : public CDialog {
    DECLARE_DYNAMIC(DLG_Status)
public:
    // A caption id of 0, or none, gives the application's title; a status id of 0 an
    // empty status.
    DLG_Status(UINT captionId, UINT statusId);
    explicit DLG_Status(UINT statusId);
    ~DLG_Status() override;

    void Create(CWnd* parent);
    BOOL DestroyWindow() override;
    void SetStatus(UINT textId);
    void SetStatus(const char* text);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    CString m_caption;
    CString m_status;
    BOOL m_ownerDisabled = FALSE;
    HWND m_owner = nullptr;
};
