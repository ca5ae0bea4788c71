/*
 * Shows a single-column script on a prompter, working on its own copy of the document. Initialise
 * makes the copy, Prepare sets up the renderer from it, and RenderData then draws the lines that
 * fall in a band of scan lines. Each line caches the state it starts with, and a missing one is
 * rebuilt from the nearest earlier line that has it. The speech tokens are separate:
 * BuildNaloSpeechTokenList fills two lists that the other token methods read. RenderLine and
 * UpdateCachedState use the copy without testing for null, so RenderData makes that test before
 * calling on them.
 */
#include "kolvane/SingleColumnPromptText.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "kolvane/ScriptControlChars.h"
#include "kolvane/SingleColumnText.h"
#include "kolvane/TextEventList.h"
#include "scripts/ScriptElementScanner.h"
#include "tavrel/StringA.h"

IMPLEMENT_DYNAMIC(CSingleColumnPromptText, CPromptText)

namespace {

constexpr int kPresenterNameField = 7;
// Right and centred lines stand this far in from where their width puts them.
constexpr int kJustifyInset = 4;

// Sums are made in 64 bits and cut to the low 32 here, so they wrap instead of overflowing a
// signed int: 2147483647 + 1 becomes -2147483648.
int Wrap32(long long value) {
    return static_cast<int>(static_cast<DWORD>(static_cast<unsigned long long>(value)));
}

CString Narrow(const StringW& text) {
    const StringA narrow(static_cast<const WCHAR*>(text));
    return CString(static_cast<const char*>(narrow));
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Text made up only of blanks comes back empty, which the token builder uses to drop such pieces.
std::string Trimmed(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// Invisible filler that makes a short line about as long as an average one.
StringW Filler(int count) {
    // The letters stand between the codes that switch prompting off and on again. A count of 0 or
    // less leaves just the two codes.
    StringW filler(SCCH_NOT_PROMPTED_ON, 1);
    if (count > 0)
        filler += StringW(u'h', count);
    filler += SCCH_NOT_PROMPTED_OFF;
    return filler;
}

} // namespace

CSingleColumnPromptText::CSingleColumnPromptText() = default;

// The text is this object's own copy, made in Initialise, and never the caller's document.
CSingleColumnPromptText::~CSingleColumnPromptText() {
    delete m_text;
}

// Characters and hard controls count one each; format codes and embedded groups count nothing, as
// they are not text of the line.
int CSingleColumnPromptText::NormalCharacterCount(const StringW& text) {
    const CScriptElementScanner scan(text, eScriptGroupEnd::NextControl);
    sScriptElement e;
    int count = 0;
    for (int pos = 0; scan.ElementAt(pos, e); pos = e.end)
        if (e.kind == eScriptElementKind::Character || e.kind == eScriptElementKind::HardControl)
            ++count;
    return count;
}

resultCode CSingleColumnPromptText::Initialise(CSingleColumnText* document,
                                               const CFieldStore& fields, CPresenterTable table,
                                               int, int, int, float lineSpacing,
                                               int extraScanlines) {
    if (document == nullptr)
        return resultCode::MakeBugCheck("CSingleColumnPromptText::Initialise",
                                        "SingleColumnPromptText", __LINE__, nullptr);
    // The copy is complete before the old text is deleted. A failure while copying leaves the old
    // text in place, and the document passed in may even be that old text.
    auto copy = std::make_unique<CSingleColumnText>(*document);
    delete m_text;
    m_text = copy.release();
    m_fields = fields;
    m_presenters = table;
    // Converting a float outside the range of int is undefined, so it is clamped first; 2147483520
    // is the largest float below 2^31. NaN fails the comparison with itself and gives 0.
    const float whole = std::clamp(lineSpacing, -2147483648.0f, 2147483520.0f);
    const int spacing = lineSpacing == lineSpacing ? static_cast<int>(whole) : 0;
    int average = 0;
    for (SCTEntry* line : m_text->m_lines) {
        line->SetLineSpacing(spacing);
        line->SetExtraScanlines(extraScanlines);
        const int n = NormalCharacterCount(line->GetData());
        // Not a true mean: only a line longer than the present value moves it, halfway up. Lengths
        // 10, 20 and 5 give 5, then 12, then still 12, so the order of the lines matters.
        if (n > average)
            average = (n + average) / 2;
    }
    m_averageCharacters = average;
    m_text->SetPromptLineSpacing(lineSpacing);
    m_text->SetExtraScanlines(extraScanlines);
    return resultCode(rcSuccess);
}

// Belongs after Initialise, which supplies the presenter table and the text whose default font is
// used here.
void CSingleColumnPromptText::Prepare(int, CTextColourTable* colours) {
    m_renderer.Initialise(&m_presenters, colours,
                          m_text != nullptr ? m_text->GetDefaultFont() : CFontDescriptor());
}

void CSingleColumnPromptText::ChangeColourTable(CTextColourTable*) {}

int CSingleColumnPromptText::GetHeight() {
    return m_text != nullptr ? m_text->GetTotalPromptHeight() : 0;
}

void CSingleColumnPromptText::SetNewPromptWidth(int width) {
    if (m_text != nullptr)
        m_text->SetNewPromptWidth(width, m_fields);
}

SCTEntry* CSingleColumnPromptText::GetLine(int line) {
    return m_text != nullptr ? m_text->GetLine(line) : nullptr;
}

void CSingleColumnPromptText::GetColumnTopState(CScriptState& state) {
    if (m_text != nullptr)
        m_text->GetColumnTopState(state);
}

// ---- Drawing.

void CSingleColumnPromptText::UpdateCachedState(int line) {
    auto& lines = m_text->m_lines;
    if (line < 0 || line >= m_text->GetLineCount())
        return;
    int from = line - 1;
    while (from >= 0 && !lines[from]->IsCacheValid())
        --from;
    CScriptState state;
    if (from >= 1) {
        lines[from]->GetCachedState(state);
    } else {
        // Line 0 always starts again from the top, with the presenter of field 7.
        m_text->GetColumnTopState(state);
        StringW presenter;
        m_fields.GetValue(kPresenterNameField, presenter);
        m_renderer.ApplyPresTableStates(sdmPromptOutput, state, presenter);
        lines[0]->SetCachedState(state);
        from = 0;
    }
    // A line's text changes the state for the line after it, so the result is stored one line
    // further on.
    for (int j = from; j < line; ++j) {
        m_renderer.ApplyEmbeddedStates(sdmPromptOutput, state, lines[j]->GetData());
        lines[j + 1]->SetCachedState(state);
    }
}

StringW CSingleColumnPromptText::PaddedLineText(int line, int pad) {
    const SCTEntry* entry = GetLine(line);
    if (entry == nullptr)
        return StringW();
    const StringW& text = entry->GetData();
    const int n = NormalCharacterCount(text);
    const int average = m_averageCharacters;
    // Only lines shorter than the average are filled up. A right-justified line of 25 characters
    // against an average of 40 gets 15 in front of it; a left-justified one gets them behind.
    if (pad <= 0 || n >= average)
        return text;
    switch (entry->GetJustifyMode()) {
        case SCTEntry::JUSTIFY_RIGHT:
            return Filler(average - n) + text;
        case SCTEntry::JUSTIFY_CENTRE:
            return Filler(average / 2 + average % 2 - n) + text + Filler(average / 2 - n);
        default:
            return text + Filler(average - n);
    }
}

void CSingleColumnPromptText::RenderLine(int line, int left, int y, int width, eScriptDrawMode mode,
                                         int pad, int baseLevel) {
    SCTEntry* entry = m_text->GetLine(line);
    if (entry == nullptr)
        return;
    const StringW text = PaddedLineText(line, pad);
    CScriptState state;
    // A line without a valid cache has it filled in first, along with those of the lines leading
    // up to it.
    if (!entry->GetCachedState(state)) {
        UpdateCachedState(line);
        entry->GetCachedState(state);
    }
    int x = left;
    const int justify = entry->GetJustifyMode();
    if (justify == SCTEntry::JUSTIFY_RIGHT || justify == SCTEntry::JUSTIFY_CENTRE) {
        // Measured as prompter output even when drawing for the monitor, so the line starts at the
        // same place in both.
        const long long cx = m_renderer.CalcStringSize(sdmPromptOutput, state, text, baseLevel).cx;
        // With left 0, a width of 800 and a text of 300, a right-justified line starts at 496 and
        // a centred one at 246.
        x = justify == SCTEntry::JUSTIFY_RIGHT
                ? Wrap32(static_cast<long long>(left) + width - cx - kJustifyInset)
                : Wrap32(static_cast<long long>(left) + width / 2 - cx / 2 - kJustifyInset);
    }
    // The rectangle spans the full width whatever the justification, so that Draw also paints the
    // gaps on both sides of the text.
    const CRect rect(left, y, Wrap32(static_cast<long long>(left) + width),
                     Wrap32(static_cast<long long>(y) + entry->GetSize().cy));
    m_renderer.Draw(mode, x, y, rect, state, text, baseLevel);
}

void CSingleColumnPromptText::RenderData(int top, int span, HDC dc, int left, int originY,
                                         int width, int monitor, int pad) {
    if (m_text == nullptr)
        return;
    m_renderer.AttachDC(dc);
    const int first = std::max(m_text->LineFromPromptPos(top), 0);
    // The end of the band is capped at the largest int, so a big span cannot wrap round to a
    // position above the top.
    const int last = m_text->LineFromPromptPos(
        Wrap32(std::min<long long>(static_cast<long long>(top) + span, 0x7FFFFFFF)));
    const eScriptDrawMode mode = monitor ? sdmPromptMonitor : sdmPromptOutput;
    const int base = last >= first ? m_text->GetBaseDirection(0) : 0;
    for (int i = first; i <= last; ++i) {
        // Moves from text to screen position: a line at 500 with top 480 and origin 10 is drawn at
        // 30.
        const int y = Wrap32(static_cast<long long>(m_text->GetLinePromptPos(i)) - top + originY);
        RenderLine(i, left, y, width, mode, pad, base);
    }
    m_renderer.DetachDC();
}

// ---- Lines and scan lines.

ULONGLONG CSingleColumnPromptText::GetNormalTextLineNumber(int scanLine) {
    if (m_text == nullptr)
        return 0;
    // Widened with its sign, so a line of -1 keeps its value in the low 32 bits, the part that
    // GetPromptTextOffset reads back.
    return static_cast<ULONGLONG>(static_cast<LONGLONG>(m_text->LineFromPromptPos(scanLine)));
}

int CSingleColumnPromptText::GetNormalWordNumber(int) {
    return 0;
}

int CSingleColumnPromptText::GetPromptTextOffset(ULONGLONG position, int) {
    // A text without lines has no middle to answer.
    if (m_text == nullptr || m_text->GetLineCount() == 0)
        return 0;
    const int line = std::clamp(static_cast<int>(static_cast<DWORD>(position & 0xFFFFFFFFu)), 0,
                                m_text->GetLineCount() - 1);
    // Answers the middle of the line: a start of 500 and a height of 61 give 530.
    return Wrap32(static_cast<long long>(m_text->GetLinePromptPos(line)) +
                  m_text->GetLinePromptHeight(line) / 2);
}

int CSingleColumnPromptText::GetPromptTextLineNumberFromScanLine(int scanLine) {
    return m_text != nullptr ? m_text->LineFromPromptPos(scanLine) : -1;
}

StringW CSingleColumnPromptText::GetPromptCaptionText(int line, int) {
    return m_text != nullptr ? m_text->GetPromptCaptionText(line) : StringW();
}

StringW CSingleColumnPromptText::GetTarvoPromptCaptionText(int, int, int, int) {
    return StringW();
}

int CSingleColumnPromptText::GetCharOffsetToNextHardReturn(int) {
    return 0;
}

int CSingleColumnPromptText::GetPreviousMarkerScanLine(int scanLine) {
    return m_text != nullptr ? m_text->FindPreviousMarkerPrompt(scanLine) : -1;
}

int CSingleColumnPromptText::GetNextMarkerScanLine(int scanLine) {
    return m_text != nullptr ? m_text->FindNextMarkerPrompt(scanLine) : -1;
}

int CSingleColumnPromptText::GetLastMarkerScanLine() {
    // Searching backwards from the full height of the text finds its last marker.
    return m_text != nullptr ? m_text->FindPreviousMarkerPrompt(GetHeight()) : -1;
}

int CSingleColumnPromptText::GetBaseDirection() {
    return m_text != nullptr ? m_text->GetBaseDirection(0) : 0;
}

int CSingleColumnPromptText::GetAverageLineHeight() {
    if (m_text == nullptr || m_text->GetLineCount() == 0)
        return 0;
    // Summed in 64 bits so that a long text cannot overflow. The division drops the fraction, so
    // heights 40 and 41 give 40.
    long long sum = 0;
    for (SCTEntry* line : m_text->m_lines)
        sum += line->GetHeight();
    return Wrap32(sum / m_text->GetLineCount());
}

int CSingleColumnPromptText::GetAutomationTriggerCount(int) {
    return 0;
}

ULONGLONG CSingleColumnPromptText::GetAutomationTriggerPos(int, int) {
    return 0;
}

int CSingleColumnPromptText::GetFirstAutomationTriggerPos(ULONGLONG&) {
    return 0;
}

int CSingleColumnPromptText::GetLineHeightPlusText(int line, int& height, CString& text) {
    const SCTEntry* entry = GetLine(line);
    if (entry == nullptr) {
        height = -1;
        text = CString();
        return 0;
    }
    height = m_text->GetLinePromptHeight(line);
    text = Narrow(entry->GetData());
    return 1;
}

int CSingleColumnPromptText::GetLineHeightFromText(int& height, CString text) {
    if (m_text == nullptr)
        return 0;
    // The first line with the same narrowed text wins, so a repeated line answers with the height
    // of its first occurrence. If none matches, height is left untouched.
    for (int i = 0; i < m_text->GetLineCount(); ++i) {
        const CString line = Narrow(m_text->m_lines[i]->GetData());
        if (line.GetLength() == text.GetLength() &&
            std::memcmp(static_cast<const char*>(line), static_cast<const char*>(text),
                        static_cast<size_t>(line.GetLength())) == 0) {
            height = m_text->GetLinePromptHeight(i);
            return 1;
        }
    }
    return 0;
}

// ---- Speech-follower tokens.

CString CSingleColumnPromptText::ProcessString(int line) {
    const SCTEntry* entry = GetLine(line);
    if (entry == nullptr)
        return CString();
    CScriptState state;
    // The cached state is read but not rebuilt here. Without a valid one, the line is taken to
    // start as both prompted and captioned.
    const DWORD flags = entry->GetCachedState(state) ? state.GetFlags() : 0;
    bool notPrompted = (flags & SCRIPT_STATE_NOT_PROMPTED) != 0;
    bool notCaptioned = (flags & SCRIPT_STATE_NOT_CAPTIONED) != 0;
    const StringW& text = entry->GetData();
    std::u16string speech;
    const CScriptElementScanner scan(text, eScriptGroupEnd::NextControl);
    sScriptElement e;
    for (int pos = 0; scan.ElementAt(pos, e); pos = e.end) {
        switch (e.kind) {
            case eScriptElementKind::Character:
                if (!notPrompted && !notCaptioned)
                    speech.push_back(static_cast<char16_t>(e.code));
                break;
            case eScriptElementKind::FormatCode:
                if (e.code == SCCH_NOT_PROMPTED_ON || e.code == SCCH_NOT_PROMPTED_OFF)
                    notPrompted = e.code == SCCH_NOT_PROMPTED_ON;
                else if (e.code == SCCH_NOT_CAPTIONED_ON || e.code == SCCH_NOT_CAPTIONED_OFF)
                    notCaptioned = e.code == SCCH_NOT_CAPTIONED_ON;
                break;
            case eScriptElementKind::HardControl:
                if (e.code == SCCH_HARD_RETURN && notCaptioned)
                    speech.push_back(u'\r');
                break;
            default:
                break;
        }
    }
    return Narrow(StringW(speech.data(), static_cast<int>(speech.size())));
}

// Numbers the words from tokenNumber + 1 and stores each line's first and last number. Starting
// from 0, the lines "good evening", "" and "to you" get (1, 2), (2, 2) and (3, 4), and tokenNumber
// ends as 4.
int CSingleColumnPromptText::BuildNaloSpeechTokenList(int& tokenNumber, CStringArray&) {
    int next = Wrap32(static_cast<long long>(tokenNumber) + 1);
    tokenNumber = next;
    int last = 0;
    const int count = GetLineCount();
    for (int i = 0; i < count; ++i) {
        const CString speech = ProcessString(i);
        const std::string text =
            Trimmed(std::string(static_cast<const char*>(speech), speech.GetLength()));
        int made = 0;
        size_t start = 0;
        while (start <= text.size() && !text.empty()) {
            const size_t blank = text.find(' ', start);
            const size_t end = blank == std::string::npos ? text.size() : blank;
            const std::string piece = Trimmed(text.substr(start, end - start));
            // Two spaces in a row give an empty piece, which must not use up a number.
            if (!piece.empty()) {
                m_tokens.Add(CString(piece.c_str()));
                ++made;
            }
            if (blank == std::string::npos)
                break;
            start = blank + 1;
        }
        // A line without words borrows the number before it, so the list keeps one entry per line
        // and can be indexed by line.
        if (made == 0) {
            m_lineTokens.emplace_back(next <= 0 ? std::make_pair(0, 0)
                                                : std::make_pair(next - 1, next - 1));
            continue;
        }
        m_lineTokens.emplace_back(next, Wrap32(static_cast<long long>(next) + made - 1));
        next = Wrap32(static_cast<long long>(next) + made);
        last = Wrap32(static_cast<long long>(next) - 1);
    }
    tokenNumber = last;
    return 1;
}

void CSingleColumnPromptText::GetNaloTokenArray(CStringArray& tokens) {
    tokens.RemoveAll();
    for (int i = 0; i < static_cast<int>(m_tokens.GetSize()); ++i)
        tokens.Add(m_tokens[i]);
}

int CSingleColumnPromptText::GetLineStartEndToken(int line, int& first, int& last) {
    if (line < 0 || line >= static_cast<int>(m_lineTokens.size())) {
        first = -1;
        last = -1;
        return 0;
    }
    first = m_lineTokens[static_cast<size_t>(line)].first;
    last = m_lineTokens[static_cast<size_t>(line)].second;
    return 1;
}

void CSingleColumnPromptText::GetLineFromToken(int& line, int token) {
    // The test against the first and last entries relies on the numbers rising from line to line.
    if (m_lineTokens.empty() || token < m_lineTokens.front().first ||
        token > m_lineTokens.back().second) {
        line = -1;
        return;
    }
    for (size_t i = 0; i < m_lineTokens.size(); ++i) {
        // The first match wins, so a wordless line that borrowed its number loses to the line that
        // owns the word.
        if (m_lineTokens[i].first <= token && token <= m_lineTokens[i].second) {
            line = static_cast<int>(i);
            return;
        }
    }
}

int CSingleColumnPromptText::LineContainsNotCaptionedText(int) {
    return 0;
}

int CSingleColumnPromptText::GetLineCount() {
    return m_text != nullptr ? m_text->GetLineCount() : 0;
}

int CSingleColumnPromptText::GetScanlineFromLineNumber(int, int&) {
    return 0;
}

// Without a text the list is emptied, so the caller does not go on with old markers.
void CSingleColumnPromptText::GetExtMarkerList(CTextEventList& markers) {
    if (m_text != nullptr)
        m_text->GetExtMarkerList(markers);
    else
        markers.Empty();
}
