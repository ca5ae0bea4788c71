/*
 * Turns script text into calls on the import target's own write and set methods. WriteString sends
 * each unit as a plain character, while WriteScriptFormatString lets a scanner cut the text into
 * elements and picks a call by the kind of each. Single format codes go on to WriteFormatChar and
 * format groups to WriteFormatString, and both answer a code they do not know with a bug check.
 * The first failed result ends the work and is returned; calls already made are not undone.
 */
#include "kolvane/ImportTarget.h"

#include "platform/Crt.h"
#include "kolvane/ScriptControlChars.h"
#include "scripts/ScriptElementScanner.h"
#include "scripts/ScriptEventCalls.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/StringW.h"

IMPLEMENT_DYNAMIC(CImportTarget, CObject)

namespace {

int TextLength(const WCHAR* text) {
    int length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

} // namespace

resultCode CImportTarget::WriteString(const WCHAR* text) {
    if (text == nullptr)
        return resultCode();
    for (const WCHAR* p = text; *p != 0; ++p) {
        resultCode result = WriteChar(*p);
        if (result.Failed())
            return result;
    }
    return resultCode();
}

resultCode CImportTarget::WriteScriptFormatString(const WCHAR* text) {
    if (text == nullptr)
        return resultCode();
    CScriptElementScanner scan(text, TextLength(text), eScriptGroupEnd::SameCode);
    sScriptElement e;
    // Each scan starts where the last element ended, so the data of a group is passed over as a
    // whole and not sent again as characters.
    for (int pos = 0; scan.ElementAt(pos, e); pos = e.end) {
        resultCode result;
        switch (e.kind) {
            case eScriptElementKind::Character:
                result = WriteChar(e.code);
                break;
            case eScriptElementKind::FormatCode:
                result = WriteFormatChar(e.code);
                break;
            case eScriptElementKind::HardControl:
                if (e.code == SCCH_HARD_RETURN)
                    result = WriteHardReturn();
                else if (e.code == SCCH_MARKER)
                    result = WriteMarker();
                break;
            case eScriptElementKind::FormatGroup:
            case eScriptElementKind::EmbeddedObject: {
                // The data is a range inside text, so it is copied out by length: dataStart 3 and
                // dataEnd 8 give five units from text[3].
                const StringW data(text + e.dataStart, e.dataEnd - e.dataStart);
                if (e.kind == eScriptElementKind::FormatGroup)
                    result = WriteFormatString(e.code, data);
                else if (e.code == SCCH_PRESENTER)
                    result = WritePresenterName(data);
                else
                    SendSingleColumnEvent(*this, e.code, data, result);
                break;
            }
        }
        if (result.Failed())
            return result;
    }
    return resultCode();
}

resultCode CImportTarget::WriteFormatChar(WCHAR code) {
    resultCode result;
    // The return value tells whether the code was known, and result how the call went, so a failed
    // call is returned as it is and does not become a bug check.
    if (SendScriptFormatCode(*this, code, result))
        return result;
    return resultCode::MakeBugCheck("CImportTarget::WriteFormatChar()", "ImportTarget", 212,
                                    nullptr);
}

resultCode CImportTarget::WriteFormatString(WCHAR code, const WCHAR* data) {
    if (code == SCCH_FONT)
        return SetFontDescriptor(CFontDescriptor(data));
    // _wtoi gives 0 for data that does not begin with a number, so "1033" sets locale 1033 and "x"
    // sets locale 0.
    if (code == SCCH_LOCALE)
        return SetLocale(static_cast<WORD>(_wtoi(data)));
    return resultCode::MakeBugCheck("CImportTarget::WriteFormatString", "ImportTarget", 228,
                                    nullptr);
}
