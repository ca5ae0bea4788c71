/*
 * Converts plug-in records to result codes and strings, reading a null text as empty.
 */
#include "kolvane/SIPlugin.h"

namespace {

const WCHAR* OrEmpty(const WCHAR* text) {
    return text ? text : u"";
}

} // namespace

void siPluginConvertError(sSIPluginError* error, resultCode& result) {
    if (!error) {
        result = resultCode();
        return;
    }
    // Kind 1 becomes a code that SilentMessage suppresses; every other kind becomes rcMessage with
    // its text as the parameter.
    result = resultCode(error->m_kind == 1 ? rcCancelledByUser : rcMessage, OrEmpty(error->m_text));
}

void siPluginDecodeCEControl2(const sCEControl2& control, StringW& text) {
    text = OrEmpty(control.m_text);
}

void siPluginDecodeCEControlDisplay2(const sCEControlDisplay2& display,
                                     CArray<StringW, const WCHAR*>& lines) {
    lines.RemoveAll();
    // The first null ends the list, so the texts A, null, B give only A.
    for (WCHAR* text : display.m_texts) {
        if (!text)
            break;
        lines.Add(text);
    }
}

void siPluginDecodeCEControlDisplay2(const sCEControlDisplay2* display,
                                     CArray<StringW, const WCHAR*>& lines) {
    if (!display) {
        lines.RemoveAll();
        return;
    }
    siPluginDecodeCEControlDisplay2(*display, lines);
}
