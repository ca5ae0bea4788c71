#pragma once

// Text-object kinds of the tests: a simple text with a small record of its own (a u32 tag
// and a u16 count, written before the simple text's version word) that doubles field 10
// into field 11, and a prompt text whose answers come from a list of line heights.

#include <string>
#include <vector>

#include "kolvane/FieldStore.h"
#include "kolvane/FieldWriteSink.h"
#include "kolvane/PromptText.h"
#include "kolvane/SimpleText.h"
#include "kolvane/TextEventList.h"
#include "tavrel/Stream.h"

class CTestSimpleText : public CSimpleText {
public:
    static inline const GUID kClassId = {
        0x7E57AB1E, 0x51AB, 0x4C3D, {0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};
    static constexpr UINT kTypeName = 4711;

    CTestSimpleText() = default;
    // CreateSimpleTextCopy relies on this, and it copies the counters and print arguments too, so
    // a copy starts with the call counts of its source.
    CTestSimpleText(const CTestSimpleText&) = default;

    // The kind's own record: none at all when m_writeOwnRecord is false.
    DWORD m_tag = 0xC0DE0001;
    WORD m_count = 3;
    // Governs reading and writing alike. Reader and writer need the same setting, or the six bytes
    // of the record would be missing or left over and shift what is read next.
    bool m_writeOwnRecord = true;
    int m_directCalls = 0;
    int m_exportCalls = 0;
    // Holds the three numbers of the latest PreparePrintLines call; each call replaces them.
    std::vector<int> m_printArguments;

    CSimpleText* CreateSimpleTextCopy() override { return new CTestSimpleText(*this); }
    // Returns 0 and writes nothing when field 10 has no integer value or there is no sink;
    // otherwise the sink's own answer is passed back. With 21 in field 10, the sink is given 42
    // for field 11.
    int DoCalculateFields(const CFieldStore& fields, CFieldWriteSink* sink) override {
        int value = 0;
        if (!fields.GetValue(10, value) || sink == nullptr)
            return 0;
        return sink->SetValue(11, 2 * value);
    }
    void ReadTypeSpecificData(CStream& stream) override {
        if (!m_writeOwnRecord)
            return;
        // Order and widths must mirror WriteTypeSpecificData: four bytes of tag, then two of
        // count.
        stream.read_DWORD(m_tag);
        stream.read_WORD(m_count);
    }
    void WriteTypeSpecificData(CStream& stream) override {
        if (!m_writeOwnRecord)
            return;
        stream.write_DWORD(m_tag);
        stream.write_WORD(m_count);
    }
    UINT GetSpecificTypeName() override { return kTypeName; }
    GUID GetSpecificClassID() override { return kClassId; }
    // Counts the call and returns a fixed code without using any argument.
    resultCode ExportAssignmentText(CExportFilter*, const CFieldStore&, CProgressSink*) override {
        ++m_exportCalls;
        return resultCode(rcNothingToArchive);
    }
    int AllowExportAssignmentToFilter() override { return 7; }
    void PreparePrintLines(int value1, CUniRender&, int value2, int value3) override {
        m_printArguments = {value1, value2, value3};
    }
    int GetPrintLine(int, StringW&) override { return 0; }
    int GetPrintLinesCount() override { return 0; }
    // The store that is read is also the one given to the sink. That works because the value is
    // copied to a local before the write, and fields 10 and 11 differ, so repeated calls do not
    // double it again.
    int CalculateFieldsDirect(CFieldStore& fields) override {
        ++m_directCalls;
        CDirectFieldStoreWriteSink sink(&fields);
        return DoCalculateFields(fields, &sink);
    }
};

class CTestPromptText : public CPromptText {
public:
    // The counter is optional and stays the caller's; it must outlive this object, since the
    // destructor increments it.
    explicit CTestPromptText(std::vector<int> heights, int* destroyed = nullptr)
        : m_heights(std::move(heights)), m_destroyed(destroyed) {}
    ~CTestPromptText() override {
        if (m_destroyed)
            ++*m_destroyed;
    }

    // The table last passed to Prepare or ChangeColourTable, kept as a bare pointer and not freed
    // here.
    CTextColourTable* m_colours = nullptr;

    void Prepare(int, CTextColourTable* colours) override { m_colours = colours; }
    void ChangeColourTable(CTextColourTable* colours) override { m_colours = colours; }
    int GetHeight() override {
        int total = 0;
        for (int h : m_heights)
            total += h;
        return total;
    }
    void SetNewPromptWidth(int) override {}
    void RenderData(int, int, HDC, int, int, int, int, int) override {}
    // With no lines the inner result is -1, which the cast turns into the largest ULONGLONG.
    ULONGLONG GetNormalTextLineNumber(int scanLine) override {
        return static_cast<ULONGLONG>(GetPromptTextLineNumberFromScanLine(scanLine));
    }
    int GetNormalWordNumber(int) override { return 0; }
    int GetPromptTextOffset(ULONGLONG, int) override { return 0; }
    int GetPromptTextLineNumberFromScanLine(int scanLine) override {
        int top = 0;
        for (size_t i = 0; i < m_heights.size(); ++i) {
            top += m_heights[i];
            if (scanLine < top)
                return static_cast<int>(i);
        }
        return static_cast<int>(m_heights.size()) - 1;
    }
    StringW GetPromptCaptionText(int, int) override { return StringW(); }
    StringW GetTarvoPromptCaptionText(int, int, int, int) override { return StringW(); }
    int GetCharOffsetToNextHardReturn(int) override { return 0; }
    int GetPreviousMarkerScanLine(int) override { return 0; }
    int GetNextMarkerScanLine(int) override { return -1; }
    int GetLastMarkerScanLine() override { return 0; }
    int GetBaseDirection() override { return 0; }
    int GetAverageLineHeight() override {
        // The empty case must be caught first, as it would divide by zero. The division drops the
        // remainder: heights 10, 20 and 31 average 20.
        return m_heights.empty() ? 0 : GetHeight() / static_cast<int>(m_heights.size());
    }
    int GetAutomationTriggerCount(int) override { return 0; }
    ULONGLONG GetAutomationTriggerPos(int, int) override { return ~0ull; }
    // Leaves the position untouched, so the caller must go by the 0 returned.
    int GetFirstAutomationTriggerPos(ULONGLONG&) override { return 0; }
    int GetLineHeightPlusText(int, int& height, CString& text) override {
        height = 0;
        text.Empty();
        return 0;
    }
    int GetLineHeightFromText(int& height, CString) override {
        height = 0;
        return 0;
    }
    int GetLineStartEndToken(int, int& first, int& last) override {
        first = last = -1;
        return 0;
    }
    int BuildNaloSpeechTokenList(int&, CStringArray&) override { return 0; }
    void GetNaloTokenArray(CStringArray& tokens) override { tokens.RemoveAll(); }
    void GetLineFromToken(int& line, int) override { line = -1; }
    int LineContainsNotCaptionedText(int) override { return 0; }
    int GetLineCount() override { return static_cast<int>(m_heights.size()); }
    int GetScanlineFromLineNumber(int line, int& scanLine) override {
        if (line < 0 || line >= GetLineCount())
            return 0;
        int top = 0;
        for (int i = 0; i < line; ++i)
            top += m_heights[static_cast<size_t>(i)];
        scanLine = top + m_heights[static_cast<size_t>(line)] / 2;
        return 1;
    }
    void GetExtMarkerList(CTextEventList& markers) override { markers.Empty(); }

private:
    std::vector<int> m_heights;
    int* m_destroyed;
};
