/*
 * Keeps an assignment's plain text and turns it into lines for two uses. For export the text is
 * cut at carriage returns and sent line by line to a filter. For printing it is wrapped to a width
 * into a stored list, which has to be prepared before the lines are counted or fetched by index.
 * The type's own part of a saved stream is just a version number, and it adds no calculated
 * fields.
 */
#include "kolvane/AssignmentText.h"

#include "kolvane/FieldWriteSink.h"
#include "kolvane/ImpTarget_AssignmentText.h"
#include "kolvane/ScriptControlChars.h"
#include "kolvane/ScriptExportHelper.h"
#include "KolvaneStrings.h"
#include "platform/Crt.h"
#include "tavrel/ChainedException.h"
#include "tavrel/CriticalObject.h"
#include "tavrel/RegistryKey.h"
#include "tavrel/Stream.h"
#include "tavrel/UniRender.h"

// Creation by runtime class goes through the default constructor, so such an object starts with a
// null owner.
IMPLEMENT_DYNCREATE(CAssignmentText, CSimpleText)

const GUID CAssignmentText::kClassId = {
    0x919413D0, 0xA901, 0x11D2, {0xB1, 0x3B, 0x00, 0xC0, 0x4F, 0x67, 0x5D, 0x54}};

namespace {

constexpr DWORD kVersion = 256;
constexpr WCHAR kCarriageReturn = 13;
constexpr char kSettingsKey[] = "Software\\Brevant\\Ravlin\\Editors\\Assignment Text";
constexpr char kPrintScaleFix[] = "Print Scale Fix";

// The printer correction, read afresh for every word so a change shows at once. A key that
// cannot be opened or created throws.
long long PrintCorrection() {
    CRegistryKey key;
    key.Create(HKEY_LOCAL_MACHINE, kSettingsKey);
    unsigned int value = 0;
    // A missing value counts as no correction.
    if (!key.GetValue(kPrintScaleFix, value))
        value = 0;
    return value;
}

long long Measure(CUniRender& render, const StringW& word) {
    return render.CalcLogicalStringSize(word, -1, 0).cx;
}

} // namespace

CAssignmentText::CAssignmentText() : m_owner(nullptr) {}

CAssignmentText::CAssignmentText(CAssignmentTextOwnerInterface* owner) : m_owner(owner) {}

// The copy refers to the same owner as its source.
CAssignmentText::CAssignmentText(const CAssignmentText& source)
    : CSimpleText(source), m_owner(source.m_owner) {}

CAssignmentText::~CAssignmentText() = default;

CImportTarget* CAssignmentText::CreateImportTarget(CFieldStore* fields) {
    auto* target = new CImpTarget_AssignmentText;
    target->Initialise(fields);
    return target;
}

CSimpleText* CAssignmentText::CreateSimpleTextCopy() {
    return new CAssignmentText(*this);
}

// There are no fields to calculate: the sink is not used and 0 reports no change, which also holds
// for CalculateFieldsDirect.
int CAssignmentText::DoCalculateFields(const CFieldStore&, CFieldWriteSink*) {
    return 0;
}

// Counterpart of WriteTypeSpecificData: the version is all it reads, and any other value than the
// one written there throws. Data added to one of the two must be added to the other in the same
// order.
void CAssignmentText::ReadTypeSpecificData(CStream& stream) {
    DWORD version = 0;
    stream.read_DWORD(version);
    if (version != kVersion)
        ThrowInvalidVersionException("Assignment Text", version, kVersion);
}

void CAssignmentText::WriteTypeSpecificData(CStream& stream) {
    stream.write_DWORD(kVersion);
}

UINT CAssignmentText::GetSpecificTypeName() {
    return IDS_ASSIGNMENT_TEXT;
}

GUID CAssignmentText::GetSpecificClassID() {
    return kClassId;
}

// Sends the text to the filter one line at a time and stops at the first failure, when earlier
// lines have already gone out. For "ab\r\ncd" it exports "ab" with a hard return, moves from 2 to
// 4 past the line feed, and then exports "cd".
resultCode CAssignmentText::ExportAssignmentText(CExportFilter* filter, const CFieldStore&,
                                                 CProgressSink*) {
    CCriticalLock lock(this);
    CScriptExportHelper helper;
    resultCode answer = helper.Initialise(filter, nullptr);
    if (answer.Failed())
        return answer;
    const StringW text = GetData();
    const int length = text.GetLength();
    StringW line;
    int pos = 0;
    while (pos < length) {
        const WCHAR c = text[pos];
        if (c != kCarriageReturn) {
            line += c;
            ++pos;
            continue;
        }
        line += SCCH_HARD_RETURN;
        answer = helper.ExportString(line);
        if (answer.Failed())
            return answer;
        line.Empty();
        // The line feed after the carriage return goes with it; a carriage return at the
        // very end has none.
        pos = pos + 2 < length ? pos + 2 : length;
    }
    // Text after the last carriage return goes out without a hard return. Empty text exports
    // nothing, while a blank line in the middle is sent as a lone hard return.
    if (!line.IsEmpty()) {
        answer = helper.ExportString(line);
        if (answer.Failed())
            return answer;
    }
    return resultCode(rcSuccess);
}

int CAssignmentText::AllowExportAssignmentToFilter() {
    return 1;
}

// Refills the print lines by taking a word at a time, each with the whitespace character in front
// of it. A word is added to the line if it fits; if not, the line is stored and the word is tried
// again on an empty one; a word too wide even for that is cut.
void CAssignmentText::PreparePrintLines(int maxWidth, CUniRender& render, int expandTabs,
                                        int tabSpaces) {
    m_printLines.RemoveAll();
    const StringW text = GetData();
    const int length = text.GetLength();
    StringW line;
    long long lineWidth = 0;
    int pos = 0;
    while (pos < length) {
        // The word: its first character whatever it is, then up to the next whitespace.
        const int start = pos;
        StringW word;
        const WCHAR first = text[pos++];
        if (expandTabs && first == u'\t') {
            // A tab becomes one space more than tabSpaces: 4 gives five. At the start of a line
            // the first is dropped again below, which leaves four.
            const int spaces = tabSpaces > 0 ? tabSpaces + 1 : 1;
            for (int i = 0; i < spaces; ++i)
                word += u' ';
        } else {
            word += first;
        }
        while (pos < length && !iswspace(text[pos]))
            word += text[pos++];

        long long width = Measure(render, word);
        const long long correction = PrintCorrection();
        // The correction counts against the width for every word. With a maximum of 100, a
        // correction of 5 and a line of 60, a word of 30 fits at 95 and one of 40 does not at 105.
        if (correction + width + lineWidth <= maxWidth) {
            // The space that separated the word from the previous one is not wanted at the start
            // of a line. The word is measured again so that lineWidth matches what was added.
            if (line.IsEmpty() && iswspace(word[0])) {
                word = word.Mid(1);
                width = Measure(render, word);
            }
            line += word;
            lineWidth += width;
        } else if (!line.IsEmpty()) {
            m_printLines.Add(line);
            line.Empty();
            lineWidth = 0;
            // Goes back to the start of the word so that the next pass reads it again, now with an
            // empty line; that pass cannot come back to this branch.
            pos = start;
        } else {
            if (iswspace(word[0])) {
                word = word.Mid(1);
                width = Measure(render, word);
            }
            // Characters go back to the text for the next word, but the first character
            // of the word always stays taken, so every word makes progress; one character
            // too wide stands alone on its line.
            while (correction + width > maxWidth && word.GetLength() > 1) {
                // With characters 10 wide, a maximum of 25 and no correction, "abcd" is cut from
                // 40 to 30 to 20. "ab" is stored, pos has moved back by two, and the next word
                // starts at "c".
                word = word.Left(word.GetLength() - 1);
                width = Measure(render, word);
                if (pos > start + 1)
                    --pos;
            }
            if (!word.IsEmpty())
                m_printLines.Add(word);
        }

        // A carriage return ends the line whatever its width. Further ones directly after it each
        // store an empty line, which keeps blank lines in the printout.
        while (pos < length && text[pos] == kCarriageReturn) {
            m_printLines.Add(line);
            line.Empty();
            lineWidth = 0;
            pos = pos + 2 < length ? pos + 2 : length;
        }
    }
    // The search skips the first character, so the position found is one short for the full line;
    // cr + 1 corrects that. In "ab\rcd" it finds 1, and Left(2) keeps "ab".
    const int cr = line.GetLength() > 1 ? line.Mid(1).Find(kCarriageReturn) : -1;
    if (cr >= 0)
        line = line.Left(cr + 1);
    if (!line.IsEmpty())
        m_printLines.Add(line);
}

// Reads from the list that PreparePrintLines last built. An index outside it returns 0 and leaves
// line unchanged, so a caller can count up until it gets 0.
int CAssignmentText::GetPrintLine(int index, StringW& line) {
    if (index < 0 || index >= m_printLines.GetSize())
        return 0;
    line = m_printLines[index];
    return 1;
}

int CAssignmentText::GetPrintLinesCount() {
    return static_cast<int>(m_printLines.GetSize());
}

int CAssignmentText::CalculateFieldsDirect(CFieldStore& fields) {
    CDirectFieldStoreWriteSink sink(&fields);
    return DoCalculateFields(fields, &sink);
}

// Counts the changes from space to non-space, so leading, trailing and repeated spaces add
// nothing: "a  b" gives 2. Only the space character separates words; a tab or line break counts as
// part of one.
void CAssignmentText::GetWordCount(int& count) {
    const StringW text = GetData();
    count = 0;
    bool inWord = false;
    for (int i = 0; i < text.GetLength(); ++i) {
        const bool space = text[i] == u' ';
        if (!space && !inWord)
            ++count;
        inWord = !space;
    }
}
