#pragma once

// The in-band vocabulary of single-column script text. Formatting, marks and embedded
// objects travel as UTF-16 units of U+F000-U+F3FF; the high byte gives the kind:
//   U+F0xx format code          the code alone; switches one attribute of the text state
//   U+F1xx hard control         the code alone; occupies a position
//   U+F2xx format code + data   code, data, the same code again (font, locale)
//   U+F3xx embedded object      code, data, the same code again; occupies one position
// A data string holds no control character and may be empty. Multi-column items give
// some of the same numbers other meanings; those have names of their own.

#include "platform/Types.h"

// Format codes: the low bit is the new value (even off, odd on).
inline constexpr WCHAR SCCH_BOLD_OFF = 0xF000;
inline constexpr WCHAR SCCH_BOLD_ON = 0xF001;
inline constexpr WCHAR SCCH_UNDERLINE_OFF = 0xF002;
inline constexpr WCHAR SCCH_UNDERLINE_ON = 0xF003;
inline constexpr WCHAR SCCH_ITALIC_OFF = 0xF004;
inline constexpr WCHAR SCCH_ITALIC_ON = 0xF005;
inline constexpr WCHAR SCCH_INVERSE_OFF = 0xF006;
inline constexpr WCHAR SCCH_INVERSE_ON = 0xF007;
inline constexpr WCHAR SCCH_SELECTION_OFF = 0xF008;
inline constexpr WCHAR SCCH_SELECTION_ON = 0xF009;
inline constexpr WCHAR SCCH_NOT_PROMPTED_OFF = 0xF00A;
inline constexpr WCHAR SCCH_NOT_PROMPTED_ON = 0xF00B;
inline constexpr WCHAR SCCH_NOT_CAPTIONED_OFF = 0xF00C;
inline constexpr WCHAR SCCH_NOT_CAPTIONED_ON = 0xF00D;
// Colour index = code - SCCH_COLOUR_0.
inline constexpr WCHAR SCCH_COLOUR_0 = 0xF00E;
inline constexpr WCHAR SCCH_COLOUR_1 = 0xF00F;
inline constexpr WCHAR SCCH_COLOUR_2 = 0xF010;
inline constexpr WCHAR SCCH_COLOUR_3 = 0xF011;
inline constexpr WCHAR SCCH_COLOUR_4 = 0xF012;

// Hard controls.
inline constexpr WCHAR SCCH_HARD_RETURN = 0xF100; // a line must break after it
inline constexpr WCHAR SCCH_MARKER = 0xF101;      // a line must break before it
inline constexpr WCHAR SCCH_SHOT_LOCK = 0xF102;
inline constexpr WCHAR SCCH_FILE_END = 0xF103; // never deletable by key
inline constexpr WCHAR SCCH_BLOCK_MARKER = 0xF104;
inline constexpr WCHAR SCCH_INTERNAL_CURSOR = 0xF105; // no width, not drawn
inline constexpr WCHAR SCCH_INTERNAL_CURSOR_2 = 0xF106;

// Format codes with data.
inline constexpr WCHAR SCCH_FONT = 0xF200;   // data: the font's embedding string
inline constexpr WCHAR SCCH_LOCALE = 0xF201; // data: the locale number in decimal

// Embedded objects (U+F301 and U+F304-U+F311 but U+F312 are reserved: data skipped,
// nothing drawn).
inline constexpr WCHAR SCCH_PRESENTER = 0xF300; // data: the presenter's name
inline constexpr WCHAR SCCH_RESERVED_OBJECT = 0xF301;
inline constexpr WCHAR SCCH_POWERPOINT_EVENT = 0xF302;
inline constexpr WCHAR SCCH_TR55_EVENT = 0xF303;
inline constexpr WCHAR SCCH_EXT_MARKER_EVENT = 0xF312;

// The kinds of a unit.
constexpr bool scIsControl(WCHAR c) {
    return (c & 0xFC00) == 0xF000;
}
constexpr bool scIsFormatCode(WCHAR c) {
    return (c & 0xFF00) == 0xF000;
}
constexpr bool scIsHardControl(WCHAR c) {
    return (c & 0xFF00) == 0xF100;
}
constexpr bool scIsFormatWithData(WCHAR c) {
    return (c & 0xFF00) == 0xF200;
}
constexpr bool scIsEmbeddedObject(WCHAR c) {
    return (c & 0xFF00) == 0xF300;
}
// Codes written opener, data, closer (U+F2xx and U+F3xx).
constexpr bool scIsGroupCode(WCHAR c) {
    return (c & 0xFE00) == 0xF200;
}
// Hard controls and embedded objects: the controls that occupy a position.
constexpr bool scOccupiesPosition(WCHAR c) {
    return (c & 0xFD00) == 0xF100;
}
