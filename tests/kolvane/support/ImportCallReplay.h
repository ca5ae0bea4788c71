/*
 * Turns an export into a flat list of calls and plays such a list into an import target. Recorder
 * overrides that have an ImportOp append one ImportCall through Add, events by way of Event, and
 * answer success, so the exporter runs on. ReplayImportCalls takes the list in order and undoes
 * the packing: numbers come back from a and b; bytes, strings, fonts and events from text. Both
 * halves must agree on how an op uses these members, so a change to one needs the same change in
 * the other.
 */
#pragma once

// Import calls as data: a list of ImportCall that ReplayImportCalls plays into an import
// target as an importer would, and ImportCallRecorder, an export filter that turns what an
// export sends into such a list. A multi-column export that sends its data column by
// column is recorded as the column choices that put each block back into its column: the
// section start (MoveColumn(1)) chooses enabled column 0, each column end (MoveColumn(0))
// the next enabled column.

#include <memory>
#include <string>
#include <vector>

#include "kolvane/AudioClipTextEvent.h"
#include "kolvane/CGTextEvent.h"
#include "kolvane/DorvGraphicTextEvent.h"
#include "kolvane/ExportFilter.h"
#include "kolvane/ExtMarkerTextEvent.h"
#include "kolvane/ImportTarget.h"
#include "kolvane/MOSTextEvent.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/PowerPointTextEvent.h"
#include "kolvane/TR55TextEvent.h"
#include "kolvane/UserTextEvent.h"
#include "kolvane/VTRTextEvent.h"
#include "kolvane/VideoClipTextEvent.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/Timecode.h"

// WriteField is split into five names, since the overload reached depends on the type of the
// value, while WriteEvent stands for ten event calls. SetColumnRelative and AlignColumns are
// played but not recorded, because MoveColumn writes SetColumnIndex; they enter a list only by
// hand.
enum class ImportOp {
    // Uses a for the flag; the progress sink is not kept.
    Prepare,
    Complete,
    BeginFields,
    EndFields,
    SetItemBreakState, // a
    FieldGuid,         // a id, b Data1 of the GUID
    FieldBytes,        // a id, bytes the low bytes of text
    FieldTimecode,     // a id, b the packed form
    FieldText,         // a id, text
    FieldInt,          // a id, b value
    DeleteField,       // a id
    BeginText,         // a scale, b locale
    EndText,
    SetBold, // a on (also the five below)
    SetUnderline,
    SetItalic,
    SetInverse,
    SetNotPrompted,
    SetNotCaptioned,
    SetLocale,         // a locale
    SetFontDescriptor, // text the font's embedding string
    SetColour,         // a colour
    SetBGColour,       // a colour
    WriteChar,         // a unit
    WriteHardReturn,
    WriteMarker,
    WritePresenterName, // text
    WriteEvent,         // text: the event's multi-column code, then its data
    WriteBitmap,
    WritePageBreak,
    SetColumnRelative, // a offset
    SetColumnIndex,    // a index
    AlignColumns,
    Count
};

// Members an op does not use stay 0 or empty, so ImportCall{ImportOp::WriteChar, 'A'} is complete.
// The text is an owned copy and outlives the exporter's buffers.
struct ImportCall {
    ImportOp op;
    int a = 0;
    int b = 0;
    std::u16string text = {};
};

// Plays the calls in order. With stopAtFailure the first result other than 0 and 159
// ends the replay and is answered; else every call is made and the first failure answered.
inline resultCode ReplayImportCalls(CImportTarget& target, const std::vector<ImportCall>& calls,
                                    bool stopAtFailure = true) {
    resultCode first;
    for (const ImportCall& call : calls) {
        // Made anew for each call, so an op that sets no result, such as AlignColumns, counts as a
        // success and does not repeat the result before it.
        resultCode r;
        // Read as a terminated string, this ends at the first zero unit. FieldBytes therefore goes
        // to call.text itself, where zeros count.
        const WCHAR* text = call.text.c_str();
        switch (call.op) {
            case ImportOp::Prepare:
                r = target.Prepare(nullptr, call.a);
                break;
            case ImportOp::Complete:
                r = target.Complete();
                break;
            case ImportOp::BeginFields:
                r = target.BeginFields();
                break;
            case ImportOp::EndFields:
                r = target.EndFields();
                break;
            case ImportOp::SetItemBreakState:
                r = target.SetItemBreakState(call.a);
                break;
            case ImportOp::FieldGuid: {
                // Only Data1 is carried, so a recorded 12345678-9ABC-DEF0 replays as
                // 12345678-0000-0000, with the last eight bytes zero too.
                GUID g{};
                // A Data1 of 0x80000001 sits in b as -2147483647, and the cast gives the same 32
                // bits back.
                g.Data1 = static_cast<DWORD>(call.b);
                r = target.WriteField(call.a, g);
                break;
            }
            case ImportOp::FieldBytes: {
                // Narrows each unit to its low byte: 0x0001, 0x0000, 0x00FF become the three bytes
                // 01 00 FF. The vector ends with this case, so the pointer is good only during the
                // call.
                std::vector<unsigned char> bytes(call.text.begin(), call.text.end());
                r = target.WriteField(call.a, bytes.data(), static_cast<DWORD>(bytes.size()));
                break;
            }
            case ImportOp::FieldTimecode: {
                CTimecode t;
                // Goes through the packed DWORD both ways, so the replay carries what that form
                // holds and nothing more.
                t.SetFromDWORD(static_cast<DWORD>(call.b));
                r = target.WriteField(call.a, t);
                break;
            }
            case ImportOp::FieldText:
                r = target.WriteField(call.a, text);
                break;
            case ImportOp::FieldInt:
                r = target.WriteField(call.a, call.b);
                break;
            case ImportOp::DeleteField:
                r = target.DeleteField(call.a);
                break;
            case ImportOp::BeginText:
                // The cast keeps the low 16 bits of b: 0x0409 passes unchanged, while 0x10409
                // would arrive as 0x0409.
                r = target.BeginText(call.a, static_cast<WORD>(call.b));
                break;
            case ImportOp::EndText:
                r = target.EndText();
                break;
            case ImportOp::SetBold:
                r = target.SetBold(call.a);
                break;
            case ImportOp::SetUnderline:
                r = target.SetUnderline(call.a);
                break;
            case ImportOp::SetItalic:
                r = target.SetItalic(call.a);
                break;
            case ImportOp::SetInverse:
                r = target.SetInverse(call.a);
                break;
            case ImportOp::SetNotPrompted:
                r = target.SetNotPrompted(call.a);
                break;
            case ImportOp::SetNotCaptioned:
                r = target.SetNotCaptioned(call.a);
                break;
            case ImportOp::SetLocale:
                r = target.SetLocale(static_cast<WORD>(call.a));
                break;
            case ImportOp::SetFontDescriptor:
                r = target.SetFontDescriptor(CFontDescriptor(text));
                break;
            case ImportOp::SetColour:
                r = target.SetColour(call.a);
                break;
            case ImportOp::SetBGColour:
                r = target.SetBGColour(call.a);
                break;
            case ImportOp::WriteChar:
                r = target.WriteChar(static_cast<WCHAR>(call.a));
                break;
            case ImportOp::WriteHardReturn:
                r = target.WriteHardReturn();
                break;
            case ImportOp::WriteMarker:
                r = target.WriteMarker();
                break;
            case ImportOp::WritePresenterName:
                r = target.WritePresenterName(text);
                break;
            case ImportOp::WriteEvent: {
                // Builds the event from its code and data. It is owned here and deleted at the end
                // of the case, so the reference handed to the target is good only until then.
                std::unique_ptr<CTextEvent> event(CMultiColumnText::MakeTextEventFromData(text));
                // The class of the event, not the code, picks the target call, and the first cast
                // that fits wins. If there is no event, or its class is not in the chain, no call
                // is made and r stays a success.
                if (auto* e = dynamic_cast<CTR55TextEvent*>(event.get()))
                    r = target.WriteTR55Code(*e);
                else if (auto* e = dynamic_cast<CCGTextEvent*>(event.get()))
                    r = target.WriteCapGenEvent(*e);
                else if (auto* e = dynamic_cast<CPowerPointTextEvent*>(event.get()))
                    r = target.WritePowerPointCode(*e);
                else if (auto* e = dynamic_cast<CUserTextEvent*>(event.get()))
                    r = target.WriteUserTextEvent(*e);
                else if (auto* e = dynamic_cast<CVideoClipTextEvent*>(event.get()))
                    r = target.WriteVideoClipTextEvent(*e);
                else if (auto* e = dynamic_cast<CVTRTextEvent*>(event.get()))
                    r = target.WriteVTRTextEvent(*e);
                else if (auto* e = dynamic_cast<CAudioClipTextEvent*>(event.get()))
                    r = target.WriteAudioClipTextEvent(*e);
                else if (auto* e = dynamic_cast<CDorvGraphicTextEvent*>(event.get()))
                    r = target.WriteDorvGraphicTextEvent(*e);
                else if (auto* e = dynamic_cast<CMOSTextEvent*>(event.get()))
                    r = target.WriteMOSTextEvent(*e);
                else if (auto* e = dynamic_cast<CExtMarkerTextEvent*>(event.get()))
                    r = target.WriteExtMarkerTextEvent(*e);
                break;
            }
            case ImportOp::WriteBitmap: {
                // The recorder keeps no picture, so the target gets a fresh stream with nothing
                // written to it. The replay shows where a bitmap came, not what it held.
                CMemoryStream bitmap;
                r = target.WriteBitmap(bitmap);
                break;
            }
            case ImportOp::WritePageBreak:
                r = target.WritePageBreak();
                break;
            case ImportOp::SetColumnRelative:
                r = target.SetColumnRelative(call.a);
                break;
            case ImportOp::SetColumnIndex:
                r = target.SetColumnIndex(call.a);
                break;
            case ImportOp::AlignColumns:
                // No result is taken, so this call cannot end the replay.
                target.AlignColumns();
                break;
            // Not a call but the number of names before it; a list that holds it passes over it.
            case ImportOp::Count:
                break;
        }
        // With results 0, 159, 5 and 7 the replay stops after the third call and answers 5.
        // Without stopAtFailure all four calls are made and the answer is still 5, because the
        // test on first keeps 7 out.
        if (r.Failed()) {
            if (stopAtFailure)
                return r;
            if (first.Success())
                first = r;
        }
    }
    return first;
}

// Records an export as the import calls that rebuild it.
class ImportCallRecorder : public CExportFilter {
public:
    // Not cleared by Prepare, so two exports into one recorder follow each other in the list.
    std::vector<ImportCall> calls;
    // This and dataPerColumn are what the exporter is told when it asks how to send columns, so a
    // test sets them before the export starts.
    int multiColumn = 0;
    int dataPerColumn = 0;

    resultCode Prepare(CProgressSink*, int flag) override { return Add(ImportOp::Prepare, flag); }
    resultCode Complete() override { return Add(ImportOp::Complete); }
    resultCode BeginFields() override { return Add(ImportOp::BeginFields); }
    resultCode EndFields() override { return Add(ImportOp::EndFields); }
    resultCode SetItemBreakState(int b) override { return Add(ImportOp::SetItemBreakState, b); }
    resultCode WriteField(int id, const GUID& g) override {
        return Add(ImportOp::FieldGuid, id, static_cast<int>(g.Data1));
    }
    resultCode WriteField(int id, unsigned char* data, DWORD count) override {
        // Takes count bytes, zeros included, each as one unit from 0 to 255 that the replay
        // narrows back.
        return Add(ImportOp::FieldBytes, id, 0, std::u16string(data, data + count));
    }
    resultCode WriteField(int id, const CTimecode& t) override {
        return Add(ImportOp::FieldTimecode, id, static_cast<int>(t.GetAsDWORD()));
    }
    resultCode WriteField(int id, const WCHAR* text) override {
        // Copies up to the terminator, so text must not be null; the same holds for the presenter
        // name.
        return Add(ImportOp::FieldText, id, 0, text);
    }
    resultCode WriteField(int id, int value) override { return Add(ImportOp::FieldInt, id, value); }
    resultCode DeleteField(int id) override { return Add(ImportOp::DeleteField, id); }
    resultCode BeginText(int scale, WORD locale) override {
        return Add(ImportOp::BeginText, scale, locale);
    }
    resultCode EndText() override { return Add(ImportOp::EndText); }
    resultCode SetBold(int on) override { return Add(ImportOp::SetBold, on); }
    resultCode SetUnderline(int on) override { return Add(ImportOp::SetUnderline, on); }
    resultCode SetItalic(int on) override { return Add(ImportOp::SetItalic, on); }
    resultCode SetInverse(int on) override { return Add(ImportOp::SetInverse, on); }
    resultCode SetNotPrompted(int on) override { return Add(ImportOp::SetNotPrompted, on); }
    resultCode SetNotCaptioned(int on) override { return Add(ImportOp::SetNotCaptioned, on); }
    resultCode SetLocale(WORD locale) override { return Add(ImportOp::SetLocale, locale); }
    resultCode SetFontDescriptor(const CFontDescriptor& font) override {
        // ImportCall has no member for a font, so the embedding string stands for it and the
        // replay builds a descriptor from that.
        return Add(ImportOp::SetFontDescriptor, 0, 0,
                   static_cast<const WCHAR*>(font.GetEmbeddingString()));
    }
    resultCode SetColour(int c) override { return Add(ImportOp::SetColour, c); }
    resultCode SetBGColour(int c) override { return Add(ImportOp::SetBGColour, c); }
    resultCode WriteChar(WCHAR c) override { return Add(ImportOp::WriteChar, c); }
    resultCode WriteHardReturn() override { return Add(ImportOp::WriteHardReturn); }
    resultCode WriteMarker() override { return Add(ImportOp::WriteMarker); }
    resultCode WritePresenterName(const WCHAR* name) override {
        return Add(ImportOp::WritePresenterName, 0, 0, name);
    }
    // The codes given to Event here and below must be those from which MakeTextEventFromData
    // rebuilds the same class; otherwise the replay would reach another target call or none. They
    // run from 0xF303 to 0xF309 and go on at 0xF310, not 0xF30A.
    resultCode WriteTR55Code(CTR55TextEvent& e) override { return Event(0xF304, e); }
    resultCode WriteCapGenEvent(CCGTextEvent& e) override { return Event(0xF305, e); }
    resultCode WritePowerPointCode(CPowerPointTextEvent& e) override { return Event(0xF303, e); }
    resultCode WriteUserTextEvent(CUserTextEvent& e) override { return Event(0xF306, e); }
    resultCode WriteVideoClipTextEvent(CVideoClipTextEvent& e) override { return Event(0xF307, e); }
    resultCode WriteVTRTextEvent(CVTRTextEvent& e) override { return Event(0xF308, e); }
    resultCode WriteBitmap(CMemoryStream&) override { return Add(ImportOp::WriteBitmap); }
    resultCode WritePageBreak() override { return Add(ImportOp::WritePageBreak); }
    resultCode WriteAudioClipTextEvent(CAudioClipTextEvent& e) override { return Event(0xF309, e); }
    resultCode WriteDorvGraphicTextEvent(CDorvGraphicTextEvent& e) override {
        return Event(0xF310, e);
    }
    // Answers success but leaves no entry, as there is no ImportOp for it. Locked lines, column
    // widths, break sections and section layouts are dropped below in the same way, so a replay
    // cannot bring them back.
    resultCode WriteShotLock() override { return resultCode(); }
    resultCode WriteMOSTextEvent(CMOSTextEvent& e) override { return Event(0xF311, e); }
    resultCode WriteExtMarkerTextEvent(CExtMarkerTextEvent& e) override { return Event(0xF312, e); }
    int IsFontRequired() override { return 0; }
    void SetLT(int) override {}
    CFileStream* GetFileStream() override { return nullptr; }
    void WriteEndToAppendFileExport(CStream*) override {}
    int MulticolumnExport() override { return multiColumn; }
    int WantsDataPerColumn() override { return dataPerColumn; }
    int WantsScriptColumnFirst() override { return 0; }
    // The calls 1, 0, 0 record the indices 0, 1, 2, and the next 1 begins again at 0. The entry is
    // made whatever multiColumn says, and it falls between the text of the two columns, which is
    // what puts the replayed text in its place.
    void MoveColumn(int start) override {
        m_column = start != 0 ? 0 : m_column + 1;
        Add(ImportOp::SetColumnIndex, m_column);
    }
    void LineIsShotLocked(int) override {}
    void SetColumnWidths(const CArray<int, int>&) override {}
    resultCode WriteBreakSection(int) override { return resultCode(); }
    resultCode WriteMultiColumnTextSectionLayout(const CMCLayout&) override { return resultCode(); }

private:
    // Answers success each time, so an export into this recorder does not show how the exporter
    // deals with a failing filter.
    resultCode Add(ImportOp op, int a = 0, int b = 0, std::u16string text = {}) {
        calls.push_back(ImportCall{op, a, b, std::move(text)});
        return resultCode();
    }
    // Packs the code as the first unit and the data after it: a CCGTextEvent with the data "AB"
    // becomes the three units 0xF305, 'A', 'B'.
    resultCode Event(WCHAR code, CTextEvent& event) {
        std::u16string text(1, static_cast<char16_t>(code));
        // Appended through a plain pointer, so the data ends at its first zero unit.
        text += static_cast<const WCHAR*>(event.GetData());
        return Add(ImportOp::WriteEvent, 0, 0, text);
    }
    // The index MoveColumn recorded last. As it begins at 0, a column end with no section start
    // before it would record 1.
    int m_column = 0;
};
