/*
 * Lets working code report progress without checking whether anyone is listening. Each static call
 * takes a sink pointer, does nothing when it is null and otherwise forwards to the sink's matching
 * Internal method. Calls that have a result return 0 or null when there is no sink.
 */
#include "tavrel/ProgressSink.h"

#include <vector>

#include "tavrel/ResourceStrings.h"

IMPLEMENT_DYNAMIC(CProgressSink, CObject)

void CProgressSink::SetStatus(CProgressSink* sink, const char* text) {
    if (sink)
        sink->InternalSetStatus(text);
}

void CProgressSink::SetStatus(CProgressSink* sink, UINT textId) {
    if (sink)
        sink->InternalSetStatus(LoadResourceString(textId));
}

void CProgressSink::SetStatus1(CProgressSink* sink, UINT textId, const char* insert1) {
    // Leaving early also saves loading and formatting text that nobody would see.
    if (!sink)
        return;
    CString text;
    AfxFormatString1(text, textId, insert1);
    sink->InternalSetStatus(text);
}

void CProgressSink::SetStatus2(CProgressSink* sink, UINT textId, const char* insert1,
                               const char* insert2) {
    if (!sink)
        return;
    CString text;
    AfxFormatString2(text, textId, insert1, insert2);
    sink->InternalSetStatus(text);
}

void CProgressSink::SetRange(CProgressSink* sink, int lower, int upper) {
    if (sink)
        sink->InternalSetRange(lower, upper);
}

void CProgressSink::SetPos(CProgressSink* sink, int position) {
    if (sink)
        sink->InternalSetPos(position);
}

void CProgressSink::SetStep(CProgressSink* sink, int step) {
    if (sink)
        sink->InternalSetStep(step);
}

void CProgressSink::StepIt(CProgressSink* sink) {
    if (sink)
        sink->InternalStepIt();
}

int CProgressSink::MessageBoxA(CProgressSink* sink, const char* text, UINT type) {
    // No standard button has the identifier 0 (IDOK is 1), so the result without a sink cannot be
    // mistaken for an answer.
    return sink ? sink->InternalMessageBox(text, type) : 0;
}

int CProgressSink::MessageBoxA(CProgressSink* sink, UINT textId, UINT type) {
    return sink ? sink->InternalMessageBox(LoadResourceString(textId), type) : 0;
}

int CProgressSink::MessageBoxA(CProgressSink* sink, CException* e, UINT type) {
    if (!sink)
        return 0;
    // The zero fill leaves valid, empty text when the exception is null or GetErrorMessage writes
    // nothing. The exception is not deleted here and stays the caller's to dispose of.
    std::vector<char> text(8192, '\0');
    if (e)
        e->GetErrorMessage(text.data(), static_cast<UINT>(text.size()), nullptr);
    return sink->InternalMessageBox(text.data(), type);
}

CWnd* CProgressSink::GetDialogOwnerWnd(CProgressSink* sink) {
    return sink ? sink->InternalGetDialogOwnerWnd() : nullptr;
}

int CProgressSink::CancelPressed(CProgressSink* sink) {
    // Without a sink no cancel is reported, so a loop that polls this runs to its end.
    return sink ? sink->InternalCancelPressed() : 0;
}
