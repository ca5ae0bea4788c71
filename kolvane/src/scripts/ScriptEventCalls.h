#pragma once

// What a script code means as a call of the export or import protocol. CExportFilter and
// CImportTarget name these operations alike, so the export helpers and the import target
// share one mapping.

#include "kolvane/AudioClipTextEvent.h"
#include "kolvane/CGTextEvent.h"
#include "kolvane/DorvGraphicTextEvent.h"
#include "kolvane/ExtMarkerTextEvent.h"
#include "kolvane/MOSTextEvent.h"
#include "kolvane/PowerPointTextEvent.h"
#include "kolvane/ResultCode.h"
#include "kolvane/ScriptControlChars.h"
#include "kolvane/TR55TextEvent.h"
#include "kolvane/TextEvent.h"
#include "kolvane/UserTextEvent.h"
#include "kolvane/VTRTextEvent.h"
#include "kolvane/VideoClipTextEvent.h"

// The call of a single-column format code (U+F0xx); false, with nothing called, for the
// selection codes and the codes without a meaning.
template <class Target> bool SendScriptFormatCode(Target& target, WCHAR code, resultCode& result) {
    const int on = code & 1;
    switch (code) {
        case SCCH_BOLD_OFF:
        case SCCH_BOLD_ON:
            result = target.SetBold(on);
            return true;
        case SCCH_UNDERLINE_OFF:
        case SCCH_UNDERLINE_ON:
            result = target.SetUnderline(on);
            return true;
        case SCCH_ITALIC_OFF:
        case SCCH_ITALIC_ON:
            result = target.SetItalic(on);
            return true;
        case SCCH_INVERSE_OFF:
        case SCCH_INVERSE_ON:
            result = target.SetInverse(on);
            return true;
        case SCCH_NOT_PROMPTED_OFF:
        case SCCH_NOT_PROMPTED_ON:
            result = target.SetNotPrompted(on);
            return true;
        case SCCH_NOT_CAPTIONED_OFF:
        case SCCH_NOT_CAPTIONED_ON:
            result = target.SetNotCaptioned(on);
            return true;
        default:
            if (code >= SCCH_COLOUR_0 && code <= SCCH_COLOUR_4) {
                result = target.SetColour(code - SCCH_COLOUR_0);
                return true;
            }
            return false;
    }
}

// The event's own Write call.
template <class Target> resultCode SendTextEvent(Target& target, CTextEvent& event) {
    switch (event.GetType()) {
        case eTextEventTypeCG:
            return target.WriteCapGenEvent(static_cast<CCGTextEvent&>(event));
        case eTextEventTypeTR55:
            return target.WriteTR55Code(static_cast<CTR55TextEvent&>(event));
        case eTextEventTypePowerPoint:
            return target.WritePowerPointCode(static_cast<CPowerPointTextEvent&>(event));
        case eTextEventTypeUser:
            return target.WriteUserTextEvent(static_cast<CUserTextEvent&>(event));
        case eTextEventTypeVideoClip:
            return target.WriteVideoClipTextEvent(static_cast<CVideoClipTextEvent&>(event));
        case eTextEventTypeVTR:
            return target.WriteVTRTextEvent(static_cast<CVTRTextEvent&>(event));
        case eTextEventTypeAudioClip:
            return target.WriteAudioClipTextEvent(static_cast<CAudioClipTextEvent&>(event));
        case eTextEventTypeDorvGraphic:
            return target.WriteDorvGraphicTextEvent(static_cast<CDorvGraphicTextEvent&>(event));
        case eTextEventTypeMOS:
            return target.WriteMOSTextEvent(static_cast<CMOSTextEvent&>(event));
        case eTextEventTypeExtMarker:
            return target.WriteExtMarkerTextEvent(static_cast<CExtMarkerTextEvent&>(event));
    }
    return resultCode();
}

template <class Event, class Target>
resultCode SendEventMadeFromData(Target& target, const WCHAR* data) {
    Event event;
    event.SetData(data);
    return SendTextEvent(target, event);
}

// The event that a single-column control opens, made on the stack with the data for the
// one call; false, with nothing called, for a code that opens no event single-column text
// can hold.
template <class Target>
bool SendSingleColumnEvent(Target& target, WCHAR code, const WCHAR* data, resultCode& result) {
    const sTextEventKind* kind = CTextEvent::FindSingleColumnKind(code);
    if (kind == nullptr)
        return false;
    switch (kind->type) {
        case eTextEventTypePowerPoint:
            result = SendEventMadeFromData<CPowerPointTextEvent>(target, data);
            return true;
        case eTextEventTypeTR55:
            result = SendEventMadeFromData<CTR55TextEvent>(target, data);
            return true;
        case eTextEventTypeExtMarker:
            result = SendEventMadeFromData<CExtMarkerTextEvent>(target, data);
            return true;
        default:
            return false;
    }
}
