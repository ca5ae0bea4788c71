/*
 * Turns the calls an importer makes on its target into lines of text, so a test can compare them
 * with an expected log. Each override formats its arguments, passes them with the bare operation
 * name to the private Log, and returns the code that Log obtains from calltext::AnswerRule. The
 * log and the answer settings are public members read at the time of the call, so a test may
 * change them between two calls. Call order is not checked here; a wrong order shows up only in
 * the log.
 */
#pragma once

// An import target that logs every call with its arguments in the same form as
// LoggingExportFilter, so that an export and the import it drives compare line by line.
// Answers: the code chosen for an operation name in `answers`, else `answerCode` for
// every call from the index `answerFrom` on (counted from 0), else success. DetachResult
// hands out `result` (null unless the test sets one) and forgets it.

#include <map>
#include <string>
#include <vector>

#include "CallText.h"
#include "kolvane/AudioClipTextEvent.h"
#include "kolvane/CGTextEvent.h"
#include "kolvane/DorvGraphicTextEvent.h"
#include "kolvane/ExtMarkerTextEvent.h"
#include "kolvane/ImportTarget.h"
#include "kolvane/MOSTextEvent.h"
#include "kolvane/PowerPointTextEvent.h"
#include "kolvane/TR55TextEvent.h"
#include "kolvane/UserTextEvent.h"
#include "kolvane/VTRTextEvent.h"
#include "kolvane/VideoClipTextEvent.h"
#include "tavrel/Timecode.h"

class RecordingImportTarget : public CImportTarget {
public:
    // Nothing here clears the log, not even Prepare, so call indexes keep counting when one target
    // serves several imports.
    std::vector<std::string> calls;
    // The key is the name without arguments, so an entry for "WriteField" applies to all its
    // overloads.
    std::map<std::string, resultCodeNumber> answers;
    // Setting this alone changes nothing visible, because answerCode starts as rcSuccess; a test
    // that wants failures sets both.
    int answerFrom = -1;
    resultCodeNumber answerCode = rcSuccess;
    // This class does not delete the object, so one that is set but not fetched through
    // DetachResult stays with the test.
    CTextObject* result = nullptr;

    // The progress sink is neither used nor logged; only the flag reaches the log.
    resultCode Prepare(CProgressSink*, int flag) override { return Log("Prepare", N(flag)); }
    resultCode Complete() override { return Log("Complete"); }
    // The pointer is cleared before returning, so a second call gives null unless the test sets a
    // new result. The call takes an index in the log like the others, but a code chosen for it has
    // no effect, as the method returns a pointer.
    CTextObject* DetachResult() override {
        Log("DetachResult");
        CTextObject* out = result;
        result = nullptr;
        return out;
    }
    resultCode BeginFields() override { return Log("BeginFields"); }
    resultCode EndFields() override { return Log("EndFields"); }
    resultCode SetItemBreakState(int b) override { return Log("SetItemBreakState", N(b)); }
    // The tag after the id tells the overloads apart in the log: the integer 5 for field 3 becomes
    // WriteField(3,int:5), while a text for that field is tagged text: instead.
    resultCode WriteField(int id, const GUID& g) override {
        return Log("WriteField", N(id) + ",guid:" + calltext::Guid(g));
    }
    // The bytes are turned into text during the call, so the caller may reuse or free its buffer
    // afterwards.
    resultCode WriteField(int id, unsigned char* data, DWORD count) override {
        return Log("WriteField", N(id) + ",bytes:" + calltext::Bytes(data, count));
    }
    resultCode WriteField(int id, const CTimecode& t) override {
        return Log("WriteField", N(id) + ",timecode:" + t.MakeString().str());
    }
    resultCode WriteField(int id, const WCHAR* text) override {
        return Log("WriteField", N(id) + ",text:" + calltext::Text(text));
    }
    resultCode WriteField(int id, int value) override {
        return Log("WriteField", N(id) + ",int:" + N(value));
    }
    resultCode DeleteField(int id) override { return Log("DeleteField", N(id)); }
    // The locale is logged in decimal: scale 0 with locale 0x0409 gives BeginText(0,1033).
    resultCode BeginText(int scale, WORD locale) override {
        return Log("BeginText", N(scale) + "," + N(locale));
    }
    resultCode EndText() override { return Log("EndText"); }
    resultCode SetBold(int on) override { return Log("SetBold", N(on)); }
    resultCode SetUnderline(int on) override { return Log("SetUnderline", N(on)); }
    resultCode SetItalic(int on) override { return Log("SetItalic", N(on)); }
    resultCode SetInverse(int on) override { return Log("SetInverse", N(on)); }
    resultCode SetNotPrompted(int on) override { return Log("SetNotPrompted", N(on)); }
    resultCode SetNotCaptioned(int on) override { return Log("SetNotCaptioned", N(on)); }
    resultCode SetLocale(WORD locale) override { return Log("SetLocale", N(locale)); }
    resultCode SetFontDescriptor(const CFontDescriptor& font) override {
        return Log("SetFontDescriptor", calltext::Font(font));
    }
    resultCode SetColour(int colour) override { return Log("SetColour", N(colour)); }
    resultCode SetBGColour(int colour) override { return Log("SetBGColour", N(colour)); }
    resultCode WriteChar(WCHAR c) override { return Log("WriteChar", calltext::Unit(c)); }
    resultCode WriteHardReturn() override { return Log("WriteHardReturn"); }
    resultCode WriteMarker() override { return Log("WriteMarker"); }
    resultCode WritePresenterName(const WCHAR* name) override {
        return Log("WritePresenterName", calltext::Text(name));
    }
    // As with the other event writers below, the event is rendered to text at once and no
    // reference to it is kept.
    resultCode WriteTR55Code(CTR55TextEvent& e) override {
        return Log("WriteTR55Code", calltext::Event(e));
    }
    resultCode WriteCapGenEvent(CCGTextEvent& e) override {
        return Log("WriteCapGenEvent", calltext::Event(e));
    }
    resultCode WritePowerPointCode(CPowerPointTextEvent& e) override {
        return Log("WritePowerPointCode", calltext::Event(e));
    }
    resultCode WriteUserTextEvent(CUserTextEvent& e) override {
        return Log("WriteUserTextEvent", calltext::Event(e));
    }
    resultCode WriteVideoClipTextEvent(CVideoClipTextEvent& e) override {
        return Log("WriteVideoClipTextEvent", calltext::Event(e));
    }
    resultCode WriteVTRTextEvent(CVTRTextEvent& e) override {
        return Log("WriteVTRTextEvent", calltext::Event(e));
    }
    // The stream is not read, so its position stays put and two different bitmaps leave the same
    // line.
    resultCode WriteBitmap(CMemoryStream&) override { return Log("WriteBitmap"); }
    resultCode WritePageBreak() override { return Log("WritePageBreak"); }
    resultCode WriteAudioClipTextEvent(CAudioClipTextEvent& e) override {
        return Log("WriteAudioClipTextEvent", calltext::Event(e));
    }
    resultCode WriteDorvGraphicTextEvent(CDorvGraphicTextEvent& e) override {
        return Log("WriteDorvGraphicTextEvent", calltext::Event(e));
    }
    resultCode WriteMOSTextEvent(CMOSTextEvent& e) override {
        return Log("WriteMOSTextEvent", calltext::Event(e));
    }
    resultCode WriteExtMarkerTextEvent(CExtMarkerTextEvent& e) override {
        return Log("WriteExtMarkerTextEvent", calltext::Event(e));
    }
    resultCode SetColumnRelative(int offset) override {
        return Log("SetColumnRelative", N(offset));
    }
    resultCode SetColumnIndex(int index) override { return Log("SetColumnIndex", N(index)); }
    // With no return value, the code from Log is dropped; the call still counts towards
    // answerFrom.
    void AlignColumns() override { Log("AlignColumns"); }

private:
    static std::string N(long long value) { return std::to_string(value); }

    // The call is appended before the rule is asked, so the rule sees the current call as the last
    // entry: on the third call the log holds three lines and the index is 2.
    resultCode Log(const std::string& name, const std::string& args = "") {
        calls.push_back(name + "(" + args + ")");
        // Built anew for each call, which is why changed settings take effect from the next call
        // on.
        calltext::AnswerRule rule{answers, answerFrom, answerCode};
        return rule.For(calls, name);
    }
};
