#pragma once

// The interface through which a long operation reports status and progress, asks the
// user a question, learns of a cancel and finds the window that should own its dialogs,
// without knowing what shows them. Implementations override the eight Internal
// operations.
//
// Operations take an optional sink: calling through a null object pointer is not
// defined in C++, so the public operations are static and take the sink (which may be
// null: they then do nothing and return 0 or a null window) as their first argument.

#include "platform/Exception.h"
#include "platform/Object.h"
#include "platform/Window.h"
#include "tavrel/Export.h"

class TAVREL_API CProgressSink : public CObject {
    DECLARE_DYNAMIC(CProgressSink)
public:
    CProgressSink() = default;
    ~CProgressSink() override = default;

    static void SetStatus(CProgressSink* sink, const char* text);
    static void SetStatus(CProgressSink* sink, UINT textId);
    static void SetStatus1(CProgressSink* sink, UINT textId, const char* insert1);
    static void SetStatus2(CProgressSink* sink, UINT textId, const char* insert1,
                           const char* insert2);
    static void SetRange(CProgressSink* sink, int lower, int upper);
    static void SetPos(CProgressSink* sink, int position);
    static void SetStep(CProgressSink* sink, int step);
    static void StepIt(CProgressSink* sink);
    static int MessageBoxA(CProgressSink* sink, const char* text, UINT type);
    static int MessageBoxA(CProgressSink* sink, UINT textId, UINT type);
    // The exception's own text; the exception is neither deleted nor changed.
    static int MessageBoxA(CProgressSink* sink, CException* e, UINT type);
    static CWnd* GetDialogOwnerWnd(CProgressSink* sink);
    static int CancelPressed(CProgressSink* sink);

protected:
    virtual void InternalSetStatus(const char* text) = 0;
    virtual void InternalSetRange(int lower, int upper) = 0;
    virtual void InternalSetPos(int position) = 0;
    virtual void InternalSetStep(int step) = 0;
    virtual void InternalStepIt() = 0;
    virtual int InternalMessageBox(const char* text, UINT type) = 0;
    virtual CWnd* InternalGetDialogOwnerWnd() = 0;
    virtual int InternalCancelPressed() = 0;
};
