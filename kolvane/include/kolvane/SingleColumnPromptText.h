#pragma once

// CSingleColumnPromptText: the prompter's view of a single-column document. It works on
// its own copy of the document, so editing the document afterwards does not disturb
// prompting, and draws each line with its own renderer in draw mode 1 (prompt output) or
// 2 (prompt monitor). Scan lines and line positions are the copy's (CSingleColumnText).
//
// Calling order: Initialise, Prepare with the prompter's colours, then RenderData and the
// queries. The speech-follower token list and its line map grow with each build.

#include <utility>
#include <vector>

#include "kolvane/FieldStore.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/PromptText.h"
#include "kolvane/ResultCode.h"
#include "kolvane/ScriptRenderer.h"

class CSingleColumnText;
class SCTEntry;

class KOLVANE_API CSingleColumnPromptText : public CPromptText {
    DECLARE_DYNAMIC(CSingleColumnPromptText)
public:
    CSingleColumnPromptText();
    // Deletes the prompt copy.
    ~CSingleColumnPromptText() override;

    // Copies the document, the fields and the table; every line takes the spacing
    // (truncated) and the extra scan lines, and the average character count rises with
    // the longer lines. The three integers after the table are not used.
    resultCode Initialise(CSingleColumnText* document, const CFieldStore& fields,
                          CPresenterTable table, int value1, int value2, int value3,
                          float lineSpacing, int extraScanlines);

    void Prepare(int option, CTextColourTable* colours) override;
    void ChangeColourTable(CTextColourTable* colours) override;
    int GetHeight() override;
    void SetNewPromptWidth(int width) override;
    // Lines from the one at top to the one at top + span, each at S(i) - top + originY;
    // mode 2 with monitor, else 1; short lines padded with pad > 0.
    void RenderData(int top, int span, HDC dc, int left, int originY, int width, int monitor,
                    int pad) override;
    ULONGLONG GetNormalTextLineNumber(int scanLine) override;
    int GetNormalWordNumber(int scanLine) override;
    // The middle of the line in the low 32 bits of the position (limited to the lines); 0
    // without lines.
    int GetPromptTextOffset(ULONGLONG position, int wordNumber) override;
    int GetPromptTextLineNumberFromScanLine(int scanLine) override;
    StringW GetPromptCaptionText(int line, int value) override;
    StringW GetTarvoPromptCaptionText(int value1, int value2, int value3, int value4) override;
    int GetCharOffsetToNextHardReturn(int n) override;
    int GetPreviousMarkerScanLine(int scanLine) override;
    int GetNextMarkerScanLine(int scanLine) override;
    int GetLastMarkerScanLine() override;
    int GetBaseDirection() override;
    int GetAverageLineHeight() override;
    int GetAutomationTriggerCount(int line) override;
    ULONGLONG GetAutomationTriggerPos(int line, int n) override;
    int GetFirstAutomationTriggerPos(ULONGLONG& position) override;
    int GetLineHeightPlusText(int line, int& height, CString& text) override;
    // The first line whose text as 8-bit characters equals the text, byte for byte.
    int GetLineHeightFromText(int& height, CString text) override;
    int GetLineStartEndToken(int line, int& first, int& last) override;
    // Tokens are numbered on from tokenNumber; it ends at the last token made (0 for
    // none). The array argument is not used.
    int BuildNaloSpeechTokenList(int& tokenNumber, CStringArray& tokens) override;
    void GetNaloTokenArray(CStringArray& tokens) override;
    void GetLineFromToken(int& line, int token) override;
    int LineContainsNotCaptionedText(int line) override;
    int GetLineCount() override;
    int GetScanlineFromLineNumber(int line, int& scanLine) override;
    void GetExtMarkerList(CTextEventList& markers) override;

    // ---- Of this kind.

    // Null outside the lines.
    SCTEntry* GetLine(int line);
    void GetColumnTopState(CScriptState& state);
    int GetAverageCharacterCount() const { return m_averageCharacters; }
    // The prompt copy; null before initialisation.
    CSingleColumnText* GetText() const { return m_text; }
    // The text a line is drawn with: its own, with the padding filler when pad is on.
    StringW PaddedLineText(int line, int pad);
    // The speech text of a line as 8-bit characters.
    CString ProcessString(int line);
    // Ordinary characters and hard controls; format codes and groups count nothing.
    static int NormalCharacterCount(const StringW& text);

private:
    void RenderLine(int line, int left, int y, int width, eScriptDrawMode mode, int pad,
                    int baseLevel);
    void UpdateCachedState(int line);

    CSingleColumnText* m_text = nullptr;
    CFieldStore m_fields;
    CPresenterTable m_presenters;
    CScriptRenderer m_renderer;
    std::vector<int> m_joinList;
    std::vector<std::pair<int, int>> m_lineTokens;
    CStringArray m_tokens;
    int m_averageCharacters = 0;
};
