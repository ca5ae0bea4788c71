/*
 * Overrides turn their arguments into text and hand them, with the operation's name, to the
 * private Log, which appends one line to the inherited calls and works out a result. Operations
 * that return a resultCode pass that result on; the others drop it, though their lines still take
 * up an index in calls. The public members are read afresh on each call, so a test may change them
 * between calls. Nothing here empties calls, so a second export through the same filter goes on
 * counting where the first stopped.
 */
#pragma once

// An export filter that logs every call with its arguments in the form of CallText.h
// ("SetBold(1)", "WriteChar(a)", "WritePowerPointCode(<data>)"), answering the code chosen
// for an operation name in `answers`, else `answerCode` for every call from the index
// `answerFrom` on (counted from 0), else success. The int-answering queries answer the
// members of the same names.

#include <string>

#include "CallText.h"
#include "RecordingExportFilter.h"
#include "kolvane/AudioClipTextEvent.h"
#include "kolvane/VTRTextEvent.h"
#include "kolvane/VideoClipTextEvent.h"

// Every operation of the base is overridden again, so the base's multiColumn, dataPerColumn and
// scriptColumnFirst have no effect here; set the members below instead. From the base this class
// uses calls and answers.
class LoggingExportFilter : public RecordingExportFilter {
public:
    // Refers to positions in calls, where queries and void operations count too. To make the third
    // logged call fail, set this to 2 and give answerCode a failing code.
    int answerFrom = -1;
    resultCodeNumber answerCode = rcSuccess;
    int fontRequired = 0;
    int multicolumnExport = 0;
    int wantsDataPerColumn = 0;
    int wantsScriptColumnFirst = 0;

    // The progress sink is neither used nor logged, so a test may pass null.
    resultCode Prepare(CProgressSink*, int flag) override { return Log("Prepare", N(flag)); }
    resultCode Complete() override { return Log("Complete"); }
    resultCode BeginFields() override { return Log("BeginFields"); }
    resultCode EndFields() override { return Log("EndFields"); }
    resultCode SetItemBreakState(int b) override { return Log("SetItemBreakState", N(b)); }
    // The WriteField overloads share one operation name, so one entry in answers governs them all,
    // and the tag before the value tells which overload ran: the int 7 for field 3 logs as
    // WriteField(3,int:7).
    resultCode WriteField(int id, const GUID& g) override {
        return Log("WriteField", N(id) + ",guid:" + calltext::Guid(g));
    }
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
    // The event is turned into text during the call, so the log does not depend on the event
    // living on afterwards.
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
    // The stream is not read, so its position stays where it was.
    resultCode WriteBitmap(CMemoryStream&) override { return Log("WriteBitmap"); }
    resultCode WritePageBreak() override { return Log("WritePageBreak"); }
    resultCode WriteAudioClipTextEvent(CAudioClipTextEvent& e) override {
        return Log("WriteAudioClipTextEvent", calltext::Event(e));
    }
    resultCode WriteDorvGraphicTextEvent(CDorvGraphicTextEvent& e) override {
        return Log("WriteDorvGraphicTextEvent", calltext::Event(e));
    }
    resultCode WriteShotLock() override { return Log("WriteShotLock"); }
    resultCode WriteMOSTextEvent(CMOSTextEvent& e) override {
        return Log("WriteMOSTextEvent", calltext::Event(e));
    }
    resultCode WriteExtMarkerTextEvent(CExtMarkerTextEvent& e) override {
        return Log("WriteExtMarkerTextEvent", calltext::Event(e));
    }
    // What Log returns is a result code, not the answer, so it is dropped; an entry in answers
    // under a query's name does not change what the query returns.
    int IsFontRequired() override {
        Log("IsFontRequired");
        return fontRequired;
    }
    void SetLT(int flag) override { Log("SetLT", N(flag)); }
    CFileStream* GetFileStream() override {
        Log("GetFileStream");
        return nullptr;
    }
    void WriteEndToAppendFileExport(CStream*) override { Log("WriteEndToAppendFileExport"); }
    int MulticolumnExport() override {
        Log("MulticolumnExport");
        return multicolumnExport;
    }
    int WantsDataPerColumn() override {
        Log("WantsDataPerColumn");
        return wantsDataPerColumn;
    }
    int WantsScriptColumnFirst() override {
        Log("WantsScriptColumnFirst");
        return wantsScriptColumnFirst;
    }
    void MoveColumn(int column) override { Log("MoveColumn", N(column)); }
    void LineIsShotLocked(int locked) override { Log("LineIsShotLocked", N(locked)); }
    // Widths 10 and 20 give SetColumnWidths(10,20); an empty array gives SetColumnWidths().
    void SetColumnWidths(const CArray<int, int>& widths) override {
        std::string args;
        for (int i = 0; i < widths.GetSize(); ++i)
            args += (i ? "," : "") + N(widths[i]);
        Log("SetColumnWidths", args);
    }
    resultCode WriteBreakSection(int flag) override { return Log("WriteBreakSection", N(flag)); }
    // The layout's contents are left out, so the log shows that a layout was written but not which
    // one.
    resultCode WriteMultiColumnTextSectionLayout(const CMCLayout&) override {
        return Log("WriteMultiColumnTextSectionLayout");
    }

private:
    // The wide parameter takes int and WORD alike with their values unchanged: a WORD of 0xFFFF
    // prints as 65535, an int of -1 as -1.
    static std::string N(long long value) { return std::to_string(value); }

    // The line is appended before the rule is asked, so the rule finds the current call as the
    // last in calls: after two earlier lines it stands at index 2. Empty args still give the
    // brackets, so Complete logs as Complete() here but as plain Complete in the base.
    resultCode Log(const std::string& name, const std::string& args = "") {
        calls.push_back(name + "(" + args + ")");
        calltext::AnswerRule rule{answers, answerFrom, answerCode};
        return rule.For(calls, name);
    }
};
