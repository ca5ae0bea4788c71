/*
 * Parses a signed decimal and sets a timecode from its bits, so "-1" becomes 0xFFFFFFFF.
 */
#include "text/EventText.h"

#include "platform/Crt.h"

namespace EventText {

CTimecode PackedFromText(const WCHAR* text) {
    CTimecode timecode;
    timecode.SetFromDWORD(static_cast<DWORD>(_wtoi(text)));
    return timecode;
}

} // namespace EventText
