#pragma once

// CSingleColumnPromptText2: the prompt text of the paragraph model (CSingleColumnText2).
// It keeps a copy of the document, the story's fields and the owner's presenter table,
// but, like the model's layout, prompting is not done: it draws nothing, and its queries
// answer fixed values, most of them the copy's fixed answers (height and line count -1,
// no markers, empty caption texts, no tokens).

#include <memory>

#include "kolvane/FieldStore.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/PromptText.h"
#include "kolvane/ResultCode.h"
#include "kolvane/ScriptRenderer.h"

class CSingleColumnText2;

class KOLVANE_API CSingleColumnPromptText2 : public CPromptText {
    DECLARE_DYNAMIC(CSingleColumnPromptText2)
public:
    CSingleColumnPromptText2();
    // Deletes the copy.
    ~CSingleColumnPromptText2() override;

    // Copies the document, the fields and the table (a copy made before is replaced). A
    // null document answers a bug check.
    resultCode Initialise(CSingleColumnText2* document, const CFieldStore& fields,
                          CPresenterTable table);

    void Prepare(int option, CTextColourTable* colours) override;
    void ChangeColourTable(CTextColourTable* colours) override;
    int GetHeight() override;
    void SetNewPromptWidth(int width) override;
    void RenderData(int top, int span, HDC dc, int left, int originY, int width, int monitor,
                    int pad) override;
    ULONGLONG GetNormalTextLineNumber(int scanLine) override;
    int GetNormalWordNumber(int scanLine) override;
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
    // Height 0, the text emptied; answers 0.
    int GetLineHeightPlusText(int line, int& height, CString& text) override;
    // Height 0; answers 0.
    int GetLineHeightFromText(int& height, CString text) override;
    // Answers 0; first and last are left alone.
    int GetLineStartEndToken(int line, int& first, int& last) override;
    int BuildNaloSpeechTokenList(int& tokenNumber, CStringArray& tokens) override;
    void GetNaloTokenArray(CStringArray& tokens) override;
    // Line -1.
    void GetLineFromToken(int& line, int token) override;
    int LineContainsNotCaptionedText(int line) override;
    int GetLineCount() override;
    // Answers 0; the scan line is left alone.
    int GetScanlineFromLineNumber(int line, int& scanLine) override;
    void GetExtMarkerList(CTextEventList& markers) override;

    // ---- Of this kind.

    // Draws nothing.
    void RenderLine(int line, int left, int y, int width, eScriptDrawMode mode, int pad,
                    int baseLevel);
    // The copy; null before initialisation.
    CSingleColumnText2* GetText() const { return m_text.get(); }
    const CFieldStore& GetFields() const { return m_fields; }
    const CPresenterTable& GetPresenterTable() const { return m_presenters; }

private:
    std::unique_ptr<CSingleColumnText2> m_text;
    CFieldStore m_fields;
    CPresenterTable m_presenters;
};
