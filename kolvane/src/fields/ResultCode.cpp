#include "kolvane/ResultCode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/FormatMessage.h"
#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "fields/BugCheckPresenter.h"
#include "fields/ResultCodeMessages.h"
#include "KolvaneStrings.h"
#include "tavrel/ChainedException.h"
#include "tavrel/ProgressSink.h"
#include "tavrel/ResourceStrings.h"
#include "tavrel/TextConversions.h"

namespace {

constexpr int kMaxParameters = 10;
constexpr UINT kFromExceptionBufferSize = 16384;
const char* const kBuildText = "Version 1.50 (Build 1891)";
const WCHAR kParameterSeparator = u'\n';

// The message id of a code, 0 when the code has no message of its own.
UINT MessageIdOf(resultCodeNumber code) {
    if (code < 0 || code >= kResultCodeMessageCount)
        return 0;
    return g_resultCodeMessageIds[code];
}

// Splits at every separator and always keeps the last piece: empty data gives one empty
// element and a trailing separator a trailing empty one.
std::vector<StringW> SplitParameters(const StringW& data) {
    std::vector<StringW> pieces;
    const WCHAR* text = data;
    const int length = data.GetLength();
    int start = 0;
    for (int i = 0; i <= length; ++i) {
        if (i == length || text[i] == kParameterSeparator) {
            pieces.emplace_back(text + start, i - start);
            start = i + 1;
        }
    }
    return pieces;
}

// The older displays take line ends as the insert "%n".
CString LineFeedsAsInserts(const CString& text) {
    std::string out;
    for (char c : text.str()) {
        if (c == '\n')
            out += "%n";
        else
            out += c;
    }
    return CString(out.c_str(), static_cast<int>(out.size()));
}

bool HasPrefix(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (*text != *prefix)
            return false;
    return true;
}

// Expands the template's %1 to %10 with the elements, padded with "-- unknown --";
// inserted texts are not expanded again.
CString ExpandTemplate(const CString& format, std::vector<CString> elements) {
    const CString unknown = LoadResourceString(IDS_RESULT_UNKNOWN_PARAMETER);
    // Inserts up to %99 are possible in the format language; a template names ten at most,
    // the rest only keep a stray insert from reading past the list.
    constexpr size_t kInsertSlots = 99;
    while (elements.size() < kInsertSlots)
        elements.push_back(unknown);
    std::vector<DWORD_PTR> arguments;
    arguments.reserve(kInsertSlots);
    for (size_t i = 0; i < kInsertSlots; ++i)
        arguments.push_back(reinterpret_cast<DWORD_PTR>(
            static_cast<const char*>(i < kMaxParameters ? elements[i] : unknown)));
    char* expanded = nullptr;
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        static_cast<const char*>(format), 0, 0, reinterpret_cast<LPSTR>(&expanded), 0,
        reinterpret_cast<va_list*>(arguments.data()));
    CString result = length ? CString(expanded, static_cast<int>(length)) : CString();
    if (expanded)
        LocalFree(expanded);
    return result;
}

// Whether the template's first insert of the element numbered `number` (from 1) stands
// within a sentence: after words, rather than at the start of the text, of a line or of a
// sentence (after a full stop, a question or exclamation mark or a colon).
bool InsertedWithinSentence(const char* format, int number) {
    bool sentenceStart = true;
    for (const char* c = format; *c;) {
        if (*c != '%') {
            if (std::strchr(".!?:\r\n", *c))
                sentenceStart = true;
            else if (*c != ' ' && *c != '\t')
                sentenceStart = false;
            ++c;
            continue;
        }
        ++c;
        if (*c >= '1' && *c <= '9') {
            int insert = *c++ - '0';
            if (*c >= '0' && *c <= '9')
                insert = insert * 10 + (*c++ - '0');
            if (insert == number)
                return !sentenceStart;
            if (*c == '!')
                if (const char* end = std::strchr(c + 1, '!'))
                    c = end + 1;
            sentenceStart = false;
        } else if (*c == 'n' || *c == 'r') {
            sentenceStart = true;
            ++c;
        } else if (*c) {
            if (*c != 't' && *c != 'b')
                sentenceStart = false;
            ++c;
        }
    }
    return false;
}

// A system's reason, a sentence of its own, as it reads within another: its first word in
// lower case, unless that word is a name or an abbreviation ("I/O", "WSAStartup").
CString AsPartOfSentence(const CString& reason) {
    std::string text = reason.str();
    const size_t wordEnd = std::min(text.find(' '), text.size());
    if (wordEnd == 0 || text[0] < 'A' || text[0] > 'Z')
        return reason;
    for (size_t i = 1; i < wordEnd; ++i)
        if (!(text[i] >= 'a' && text[i] <= 'z'))
            return reason;
    if (text.compare(0, wordEnd, "I") == 0)
        return reason;
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return CString(text.c_str(), static_cast<int>(text.size()));
}

CString GenericMessage(resultCodeNumber code, const std::vector<CString>& elements) {
    CString text = scFormatString(IDS_RESULT_UNRECOGNISED, static_cast<int>(code));
    for (const CString& element : elements)
        text += "[" + element + "]\n";
    return text;
}

} // namespace

resultCode::resultCode(resultCodeNumber code, const WCHAR* p1, const WCHAR* p2, const WCHAR* p3,
                       const WCHAR* p4, const WCHAR* p5, const WCHAR* p6, const WCHAR* p7,
                       const WCHAR* p8, const WCHAR* p9, const WCHAR* p10)
    : m_code(code) {
    const WCHAR* parameters[kMaxParameters] = {p1, p2, p3, p4, p5, p6, p7, p8, p9, p10};
    for (int i = 0; i < kMaxParameters && parameters[i]; ++i) {
        // The line feed separates the parameters, so none may carry one.
        StringW parameter(parameters[i]);
        parameter.Replace(kParameterSeparator, u' ');
        if (i > 0)
            m_extraData += kParameterSeparator;
        m_extraData += parameter;
    }
}

bool resultCode::SilentMessage() const {
    return m_code == rcSuccess || m_code == rcCancelledByUser || m_code == rcSilentFail;
}

StringW resultCode::ResID(UINT stringId) {
    StringW text;
    text.Format(u"#RES#%d", stringId);
    return text;
}

StringW resultCode::SysErr(DWORD systemError) {
    StringW text;
    text.Format(u"#SYS#%u", systemError);
    return text;
}

StringW resultCode::GetLastError() {
    return SysErr(::GetLastError());
}

CString resultCode::GetMessageString() const {
    // Each parameter is narrowed through the ANSI code page, so a name in the user's
    // script reaches the message whole wherever the code page holds its characters.
    std::vector<CString> elements;
    std::vector<bool> systemReasons;
    for (const StringW& parameter : SplitParameters(m_extraData)) {
        CString element(static_cast<const WCHAR*>(parameter));
        const bool systemReason = HasPrefix(element, "#SYS#");
        if (HasPrefix(element, "#RES#"))
            element = LoadResourceString(static_cast<UINT>(std::atoi(element.Mid(5))));
        else if (systemReason)
            element =
                GetSystemErrorString(static_cast<DWORD>(std::strtoul(element.Mid(5), nullptr, 0)));
        elements.push_back(element);
        systemReasons.push_back(systemReason);
    }
    UINT messageId = MessageIdOf(m_code);
    if (messageId == 0)
        return GenericMessage(m_code, elements);
    const CString format = LoadResourceString(messageId);
    for (size_t i = 0; i < elements.size() && i < kMaxParameters; ++i)
        if (systemReasons[i] && InsertedWithinSentence(format, static_cast<int>(i) + 1))
            elements[i] = AsPartOfSentence(elements[i]);
    return ExpandTemplate(format, std::move(elements));
}

CString resultCode::GetEncodedMessageForDorv() const {
    // The displays read the parameters byte for byte: each UTF-16 unit becomes its low
    // byte, as they always did.
    CStringArray pieces;
    ConvertDelimitedStringToArray(static_cast<const WCHAR*>(m_extraData), pieces,
                                  kParameterSeparator);
    std::vector<CString> elements;
    for (const CString& piece : pieces) {
        CString element = piece;
        if (HasPrefix(element, "#RES#")) {
            element = LineFeedsAsInserts(
                LoadResourceString(static_cast<UINT>(std::atoi(element.Mid(5)))));
        } else if (HasPrefix(element, "#SYS#")) {
            element = scFormatString("%%%%%u",
                                     static_cast<DWORD>(std::strtoul(element.Mid(5), nullptr, 0)));
        }
        elements.push_back(element);
    }
    UINT messageId = MessageIdOf(m_code);
    if (messageId == 0)
        return GenericMessage(m_code, elements);
    return ExpandTemplate(LineFeedsAsInserts(LoadResourceString(messageId)), std::move(elements));
}

bool resultCode::MessageBoxA(CWnd* parent) const {
    if (SilentMessage())
        return Success();
    if (m_code == rcBugCheck)
        PresentBugCheck(parent, GetMessageString());
    else
        StockMessageBox(parent, GetMessageString(), MB_OK);
    return Success();
}

bool resultCode::MessageBoxA(CProgressSink* sink) const {
    if (!sink || SilentMessage())
        return Success();
    if (m_code == rcBugCheck)
        PresentBugCheck(CProgressSink::GetDialogOwnerWnd(sink), GetMessageString());
    else
        CProgressSink::MessageBoxA(sink, GetMessageString(), MB_OK);
    return Success();
}

void resultCode::ThrowIfFailed() const {
    if (Failed())
        ThrowChainedException(nullptr, GetMessageString());
}

resultCode resultCode::MakeBugCheck(const char* function, const char* sourceFile, int line,
                                    const WCHAR* extra) {
    StringW wideFunction(function ? function : "");
    return MakeBugCheck(static_cast<const WCHAR*>(wideFunction), sourceFile, line, extra);
}

resultCode resultCode::MakeBugCheck(const WCHAR* function, const char* sourceFile, int line,
                                    const WCHAR* extra) {
    StringW file(sourceFile ? sourceFile : "");
    StringW lineText;
    lineText.Format(u"%d", line);
    StringW build(kBuildText);
    // Every parameter is given, so the template's five always line up.
    return resultCode(rcBugCheck, function ? function : u"", file, lineText, build,
                      extra ? extra : u"(none)");
}

resultCode resultCode::FromException(resultCodeNumber code, CException* e) {
    std::vector<char> buffer(kFromExceptionBufferSize, 0);
    if (e)
        e->GetErrorMessage(buffer.data(), kFromExceptionBufferSize, nullptr);
    StringW text(buffer.data());
    return resultCode(code, text);
}

resultCode resultCode::MakeFromPacket(WORD code, DWORD byteCount, const void* data) {
    resultCode result(static_cast<resultCodeNumber>(code));
    if (code == rcSuccess || code == rcOperationInProgress || !data)
        return result;
    // The packet's bytes need not be aligned for UTF-16 units.
    const auto* bytes = static_cast<const BYTE*>(data);
    const int units = static_cast<int>(byteCount / 2);
    StringW text;
    WCHAR* out = text.GetBufferSetLength(units);
    for (int i = 0; i < units; ++i)
        out[i] = static_cast<WCHAR>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    text.ReleaseBuffer(units);
    result.m_extraData = text;
    return result;
}
