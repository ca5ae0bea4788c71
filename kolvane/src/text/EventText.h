#pragma once

// Small pieces the clip, tape and audio events share when they build their strings.

#include "platform/Types.h"
#include "tavrel/StringW.h"
#include "tavrel/Timecode.h"

namespace EventText {

inline StringW Decimal(int value) {
    StringW text;
    text.Format(u"%d", value);
    return text;
}

// "hh:mm:ss:ff", or "--:--:--:--" when invalid.
inline StringW TimecodeText(const CTimecode& timecode) {
    return StringW(static_cast<const char*>(timecode.MakeString()));
}

// A timecode field: the packed value as a signed decimal.
inline StringW PackedDecimal(const CTimecode& timecode) {
    return Decimal(static_cast<int>(timecode.GetAsDWORD()));
}

// Read back as a signed decimal and kept as the packed value.
CTimecode PackedFromText(const WCHAR* text);

} // namespace EventText
