/*
 * Operations that return a resultCode go through Note, which appends a line to calls and looks the
 * operation up in answers; column moves, shot locks and widths go through Log, which just appends.
 * The remaining queries and void operations leave no line, so a position in calls counts recorded
 * operations, not every call made. A test fills answers and the int members, runs an export
 * against the filter, then reads calls, whose order is the order of the operations. Nothing here
 * empties the list between exports.
 */
#pragma once

// An export filter that records each call it gets, answering with a result the test
// chooses per operation (success otherwise). The multi-column questions answer what the
// test sets (0 unless set); the column moves, shot locks and widths, which have no result,
// are logged too.

#include <map>
#include <string>
#include <vector>

#include "kolvane/ExportFilter.h"
#include "tavrel/StringA.h"

// A subclass shares calls and answers but cannot reach Note and Log, which are private, so it
// needs its own way to append and answer.
class RecordingExportFilter : public CExportFilter {
public:
    std::vector<std::string> calls;
    // Keyed by the bare operation name, not by the logged line: an entry for WriteField applies to
    // all its overloads, whatever the field. It holds for each call of that name until the test
    // removes it.
    std::map<std::string, resultCodeNumber> answers;

    resultCode Prepare(CProgressSink*, int flag) override {
        return Note("Prepare(" + std::to_string(flag) + ")", "Prepare");
    }
    resultCode Complete() override { return Note("Complete"); }
    resultCode BeginFields() override { return Note("BeginFields"); }
    resultCode EndFields() override { return Note("EndFields"); }
    resultCode SetItemBreakState(int b) override {
        return Note("SetItemBreakState(" + std::to_string(b) + ")", "SetItemBreakState");
    }
    // Just the first part of the GUID is logged, in decimal, so GUIDs that differ elsewhere give
    // the same line.
    resultCode WriteField(int id, const GUID& g) override {
        return Note("guid " + std::to_string(id) + "=" + std::to_string(g.Data1), "WriteField");
    }
    // The bytes go into the line as they are, with the length taken from count, so a zero byte
    // does not end them.
    resultCode WriteField(int id, unsigned char* data, DWORD count) override {
        return Note("blob " + std::to_string(id) + "=" +
                        std::string(reinterpret_cast<const char*>(data), count),
                    "WriteField");
    }
    resultCode WriteField(int id, const CTimecode& t) override {
        return Note("timecode " + std::to_string(id) + "=" + t.MakeString().str(), "WriteField");
    }
    resultCode WriteField(int id, const WCHAR* text) override {
        return Note("string " + std::to_string(id) + "=" + std::string(StringA(text)),
                    "WriteField");
    }
    resultCode WriteField(int id, int value) override {
        return Note("int " + std::to_string(id) + "=" + std::to_string(value), "WriteField");
    }
    resultCode DeleteField(int) override { return Note("DeleteField"); }
    resultCode BeginText(int scale, WORD locale) override {
        return Note("BeginText(" + std::to_string(scale) + "," + std::to_string(locale) + ")",
                    "BeginText");
    }
    resultCode EndText() override { return Note("EndText"); }
    // The argument is left out of the line, so switching bold on and off both log as SetBold; the
    // same goes for the other style, colour and locale setters.
    resultCode SetBold(int) override { return Note("SetBold"); }
    resultCode SetUnderline(int) override { return Note("SetUnderline"); }
    resultCode SetItalic(int) override { return Note("SetItalic"); }
    resultCode SetInverse(int) override { return Note("SetInverse"); }
    resultCode SetNotPrompted(int) override { return Note("SetNotPrompted"); }
    resultCode SetNotCaptioned(int) override { return Note("SetNotCaptioned"); }
    resultCode SetLocale(WORD) override { return Note("SetLocale"); }
    resultCode SetFontDescriptor(const CFontDescriptor&) override {
        return Note("SetFontDescriptor");
    }
    resultCode SetColour(int) override { return Note("SetColour"); }
    resultCode SetBGColour(int) override { return Note("SetBGColour"); }
    // The cast keeps the low byte of the character: a plain letter logs as itself, while U+0141
    // logs as WriteChar(A).
    resultCode WriteChar(WCHAR c) override {
        return Note("WriteChar(" + std::string(1, static_cast<char>(c)) + ")", "WriteChar");
    }
    resultCode WriteHardReturn() override { return Note("WriteHardReturn"); }
    resultCode WriteMarker() override { return Note("WriteMarker"); }
    resultCode WritePresenterName(const WCHAR*) override { return Note("WritePresenterName"); }
    resultCode WriteTR55Code(CTR55TextEvent&) override { return Note("WriteTR55Code"); }
    resultCode WriteCapGenEvent(CCGTextEvent&) override { return Note("WriteCapGenEvent"); }
    resultCode WritePowerPointCode(CPowerPointTextEvent&) override {
        return Note("WritePowerPointCode");
    }
    resultCode WriteUserTextEvent(CUserTextEvent&) override { return Note("WriteUserTextEvent"); }
    resultCode WriteVideoClipTextEvent(CVideoClipTextEvent&) override {
        return Note("WriteVideoClipTextEvent");
    }
    resultCode WriteVTRTextEvent(CVTRTextEvent&) override { return Note("WriteVTRTextEvent"); }
    resultCode WriteBitmap(CMemoryStream&) override { return Note("WriteBitmap"); }
    resultCode WritePageBreak() override { return Note("WritePageBreak"); }
    resultCode WriteAudioClipTextEvent(CAudioClipTextEvent&) override {
        return Note("WriteAudioClipTextEvent");
    }
    resultCode WriteDorvGraphicTextEvent(CDorvGraphicTextEvent&) override {
        return Note("WriteDorvGraphicTextEvent");
    }
    resultCode WriteShotLock() override { return Note("WriteShotLock"); }
    resultCode WriteMOSTextEvent(CMOSTextEvent&) override { return Note("WriteMOSTextEvent"); }
    resultCode WriteExtMarkerTextEvent(CExtMarkerTextEvent&) override {
        return Note("WriteExtMarkerTextEvent");
    }
    // This and the next three operations are not recorded, so they do not shift the positions in
    // calls.
    int IsFontRequired() override { return 0; }
    void SetLT(int) override {}
    CFileStream* GetFileStream() override { return nullptr; }
    void WriteEndToAppendFileExport(CStream*) override {}
    int multiColumn = 0;
    int dataPerColumn = 0;
    int scriptColumnFirst = 0;

    int MulticolumnExport() override { return multiColumn; }
    int WantsDataPerColumn() override { return dataPerColumn; }
    int WantsScriptColumnFirst() override { return scriptColumnFirst; }
    // With no result to give, this bypasses Note, and an entry in answers for it has no effect.
    void MoveColumn(int c) override { Log("MoveColumn(" + std::to_string(c) + ")"); }
    void LineIsShotLocked(int c) override { Log("LineIsShotLocked(" + std::to_string(c) + ")"); }
    void SetColumnWidths(const CArray<int, int>& widths) override {
        std::string text;
        // An empty text marks the first width, which works because a printed number is never
        // empty: 10 and 20 give 10,20.
        for (int w : widths)
            text += (text.empty() ? "" : ",") + std::to_string(w);
        Log("SetColumnWidths(" + text + ")");
    }
    resultCode WriteBreakSection(int flag) override {
        return Note("WriteBreakSection(" + std::to_string(flag) + ")", "WriteBreakSection");
    }
    resultCode WriteMultiColumnTextSectionLayout(const CMCLayout&) override {
        return Note("WriteMultiColumnTextSectionLayout");
    }

private:
    void Log(const std::string& call) { calls.push_back(call); }
    // Callers pass name when the line carries arguments or has another form; without it the line
    // itself is the key. WriteField of 12 to field 5 logs "int 5=12" but is looked up as
    // WriteField, while EndText serves as both.
    resultCode Note(const std::string& call, const std::string& name = "") {
        calls.push_back(call);
        // Looking up with find leaves answers unchanged when the name is missing; indexing the map
        // would add an entry for it.
        auto it = answers.find(name.empty() ? call : name);
        return it == answers.end() ? resultCode() : resultCode(it->second);
    }
};
