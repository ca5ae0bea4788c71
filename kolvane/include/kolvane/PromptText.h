#pragma once

// CPromptText: a script as the prompter scrolls it, wrapped to the prompt width. A
// document makes the concrete kind; the prompter then knows it only through this
// interface and deletes it through the base.
//
// A scan line is one pixel row of the prompt output; prompt lines are the wrapped lines,
// numbered from 0; a normal-text position is the document's own 64-bit position (as in
// CTextEventList). The meaning of the integers the interface leaves unnamed is the kind's.

#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Gdi.h"
#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "tavrel/StringW.h"

class CTextColourTable;
class CTextEventList;

class KOLVANE_API CPromptText : public CObject {
    DECLARE_DYNAMIC(CPromptText)
public:
    CPromptText() = default;
    ~CPromptText() override;

    CPromptText(const CPromptText&) = delete;
    CPromptText& operator=(const CPromptText&) = delete;

    // Called with the prompter's colours before the first RenderData.
    virtual void Prepare(int option, CTextColourTable* colours) = 0;
    virtual void ChangeColourTable(CTextColourTable* colours) = 0;
    // In scan lines.
    virtual int GetHeight() = 0;
    // Wraps again; GetHeight changes with it.
    virtual void SetNewPromptWidth(int width) = 0;
    // Draws every prompt line that covers the window of scan lines.
    virtual void RenderData(int firstScanLine, int windowHeight, HDC dc, int value1, int value2,
                            int value3, int value4, int value5) = 0;
    // 0 when the text has no lines.
    virtual ULONGLONG GetNormalTextLineNumber(int scanLine) = 0;
    virtual int GetNormalWordNumber(int scanLine) = 0;
    // Scan line of the middle of the line showing the position (and, unless wordNumber is
    // -1, that word); 0 when there is none.
    virtual int GetPromptTextOffset(ULONGLONG position, int wordNumber) = 0;
    virtual int GetPromptTextLineNumberFromScanLine(int scanLine) = 0;
    // Closed-caption text of the lines between two positions.
    virtual StringW GetPromptCaptionText(int value1, int value2) = 0;
    virtual StringW GetTarvoPromptCaptionText(int value1, int value2, int value3, int value4) = 0;
    // Characters from the n-th up to the next hard return (U+F100).
    virtual int GetCharOffsetToNextHardReturn(int n) = 0;
    // Markers: line 0 is never an answer. Previous and last give 0, next -1, for none.
    virtual int GetPreviousMarkerScanLine(int scanLine) = 0;
    virtual int GetNextMarkerScanLine(int scanLine) = 0;
    virtual int GetLastMarkerScanLine() = 0;
    // Non-zero for a right-to-left text.
    virtual int GetBaseDirection() = 0;
    virtual int GetAverageLineHeight() = 0;
    // Automation triggers (embedded events) of a prompt line: 0 for a line out of range,
    // and all bits set for a trigger that is not there.
    virtual int GetAutomationTriggerCount(int line) = 0;
    virtual ULONGLONG GetAutomationTriggerPos(int line, int n) = 0;
    // 1 and the position of the text's first trigger; 0 (position untouched) for none.
    virtual int GetFirstAutomationTriggerPos(ULONGLONG& position) = 0;
    virtual int GetLineHeightPlusText(int line, int& height, CString& text) = 0;
    virtual int GetLineHeightFromText(int& height, CString text) = 0;
    // Speech-follower tokens of a line: 1, or 0 with both -1 for a line past the end.
    virtual int GetLineStartEndToken(int line, int& first, int& last) = 0;
    virtual int BuildNaloSpeechTokenList(int& tokenNumber, CStringArray& tokens) = 0;
    virtual void GetNaloTokenArray(CStringArray& tokens) = 0;
    // -1 for a token outside every line's range.
    virtual void GetLineFromToken(int& line, int token) = 0;
    virtual int LineContainsNotCaptionedText(int line) = 0;
    virtual int GetLineCount() = 0;
    // Scan line of the middle of the line and 1; 0 (scan line untouched) out of range.
    virtual int GetScanlineFromLineNumber(int line, int& scanLine) = 0;
    // The external-marker events with their positions; a kind without them empties it.
    virtual void GetExtMarkerList(CTextEventList& markers) = 0;
};
