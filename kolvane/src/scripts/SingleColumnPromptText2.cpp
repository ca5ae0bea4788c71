/*
 * Answers prompt-text queries from a private copy of a single-column document. Initialise makes
 * that copy and keeps the fields and presenters; queries then go through Layout to the copy, or to
 * a shared empty document while there is none. Width changes reach the copy alone, never the
 * document passed in. Drawing, token and automation calls do nothing or give fixed answers.
 */
#include "kolvane/SingleColumnPromptText2.h"

#include <algorithm>

#include "kolvane/SingleColumnText2.h"
#include "kolvane/TextEventList.h"

IMPLEMENT_DYNAMIC(CSingleColumnPromptText2, CPromptText)

namespace {

// The document's fixed answers, also before there is a copy to ask.
const CSingleColumnText2& Layout(const std::unique_ptr<CSingleColumnText2>& text) {
    // Built once on first use and shared by all instances that have no copy. Being const, it can
    // serve queries only, so calls that change the text must test the pointer themselves.
    static const CSingleColumnText2 none(nullptr);
    return text ? *text : none;
}

} // namespace

CSingleColumnPromptText2::CSingleColumnPromptText2() = default;

// Defined here because deleting the held copy needs the complete CSingleColumnText2 type, which
// this file includes.
CSingleColumnPromptText2::~CSingleColumnPromptText2() = default;

// Refuses a null document before touching any member. A second call replaces the earlier copy.
resultCode CSingleColumnPromptText2::Initialise(CSingleColumnText2* document,
                                                const CFieldStore& fields, CPresenterTable table) {
    if (document == nullptr)
        return resultCode::MakeBugCheck("CSingleColumnPromptText2::Initialise",
                                        "Kolvane\\SingleColumnPromptText2", __LINE__, nullptr);
    // The copy is made first, so if it throws, the fields and presenters stay as they were.
    m_text = std::make_unique<CSingleColumnText2>(*document);
    m_fields = fields;
    m_presenters = table;
    return resultCode(rcSuccess);
}

void CSingleColumnPromptText2::Prepare(int, CTextColourTable*) {}

void CSingleColumnPromptText2::ChangeColourTable(CTextColourTable*) {}

int CSingleColumnPromptText2::GetHeight() {
    return Layout(m_text).GetTotalPromptHeight();
}

// Without a copy the width is dropped, not remembered for a later Initialise.
void CSingleColumnPromptText2::SetNewPromptWidth(int width) {
    if (m_text)
        m_text->SetNewPromptWidth(width, m_fields);
}

void CSingleColumnPromptText2::RenderData(int, int, HDC, int, int, int, int, int) {}

void CSingleColumnPromptText2::RenderLine(int, int, int, int, eScriptDrawMode, int, int) {}

// A line of -1 comes back as 0xFFFFFFFFFFFFFFFF, whose low word is still -1 when read as an int.
ULONGLONG CSingleColumnPromptText2::GetNormalTextLineNumber(int scanLine) {
    // Widened with its sign.
    return static_cast<ULONGLONG>(
        static_cast<LONGLONG>(Layout(m_text).GetLineFromPromptPos(scanLine)));
}

int CSingleColumnPromptText2::GetNormalWordNumber(int) {
    return 0;
}

int CSingleColumnPromptText2::GetPromptTextOffset(ULONGLONG position, int) {
    const CSingleColumnText2& text = Layout(m_text);
    // The line of the position's low word, limited to the lines the text reports (which
    // gives -2 here: the document reports -1 lines).
    int line = static_cast<int>(static_cast<DWORD>(position));
    line = std::max(line, 0);
    line = std::min(line, text.GetLineCount() - 1);
    // Half the height is added to reach the middle of the line; an odd height of 61 adds 30.
    return text.GetLinePromptPos(line) + text.GetLinePromptHeight(line) / 2;
}

int CSingleColumnPromptText2::GetPromptTextLineNumberFromScanLine(int scanLine) {
    return Layout(m_text).GetLineFromPromptPos(scanLine);
}

StringW CSingleColumnPromptText2::GetPromptCaptionText(int line, int) {
    return Layout(m_text).GetPromptCaptionText(line);
}

StringW CSingleColumnPromptText2::GetTarvoPromptCaptionText(int, int, int, int) {
    return StringW();
}

int CSingleColumnPromptText2::GetCharOffsetToNextHardReturn(int) {
    return 0;
}

int CSingleColumnPromptText2::GetPreviousMarkerScanLine(int scanLine) {
    return Layout(m_text).FindPreviousMarkerPrompt(scanLine);
}

int CSingleColumnPromptText2::GetNextMarkerScanLine(int scanLine) {
    return Layout(m_text).FindNextMarkerPrompt(scanLine);
}

// Searches backwards from the total height, that is, from the end of the text.
int CSingleColumnPromptText2::GetLastMarkerScanLine() {
    return Layout(m_text).FindPreviousMarkerPrompt(GetHeight());
}

int CSingleColumnPromptText2::GetBaseDirection() {
    return m_text ? m_text->GetBaseDirection(0) : 0;
}

int CSingleColumnPromptText2::GetAverageLineHeight() {
    return 0;
}

int CSingleColumnPromptText2::GetAutomationTriggerCount(int) {
    return 0;
}

ULONGLONG CSingleColumnPromptText2::GetAutomationTriggerPos(int, int) {
    return 0;
}

// The caller's position is left unwritten, so only the returned 0 carries meaning.
int CSingleColumnPromptText2::GetFirstAutomationTriggerPos(ULONGLONG&) {
    return 0;
}

// Both outputs are reset so that the caller doesn't go on with old values.
int CSingleColumnPromptText2::GetLineHeightPlusText(int, int& height, CString& text) {
    height = 0;
    text.Empty();
    return 0;
}

int CSingleColumnPromptText2::GetLineHeightFromText(int& height, CString) {
    height = 0;
    return 0;
}

int CSingleColumnPromptText2::GetLineStartEndToken(int, int&, int&) {
    return 0;
}

int CSingleColumnPromptText2::BuildNaloSpeechTokenList(int&, CStringArray&) {
    return 0;
}

void CSingleColumnPromptText2::GetNaloTokenArray(CStringArray& tokens) {
    tokens.RemoveAll();
}

void CSingleColumnPromptText2::GetLineFromToken(int& line, int) {
    line = -1;
}

int CSingleColumnPromptText2::LineContainsNotCaptionedText(int) {
    return 0;
}

int CSingleColumnPromptText2::GetLineCount() {
    return Layout(m_text).GetLineCount();
}

int CSingleColumnPromptText2::GetScanlineFromLineNumber(int, int&) {
    return 0;
}

// The list is emptied even without a copy, so events from an earlier call don't linger.
void CSingleColumnPromptText2::GetExtMarkerList(CTextEventList& markers) {
    if (m_text)
        m_text->GetExtMarkerList(markers);
    else
        markers.Empty();
}
