#pragma once

// Splitting texts into arrays, byte arrays as editable or readable texts, backslash
// escapes, and 32-bit values and timecodes packed into byte arrays (BLOBs, little-endian).
// The splitting forms differ on purpose and callers rely on each difference:
//  - the CStringArray forms always append the last piece, so an empty text gives one empty
//    element and a trailing delimiter a trailing empty element;
//  - the StringA and StringW forms append the last piece only when it is not empty.
// Every form empties its output first and gives an empty element between two delimiters.

#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Types.h"
#include "tavrel/Export.h"
#include "tavrel/StringA.h"
#include "tavrel/StringW.h"
#include "tavrel/Timecode.h"

TAVREL_API void ConvertDelimitedStringToArray(const char* text, CStringArray& pieces,
                                              char delimiter);
// Each UTF-16 unit is narrowed to its low byte (U+0141 becomes 0x41): peers read these
// pieces byte for byte.
TAVREL_API void ConvertDelimitedStringToArray(const WCHAR* text, CStringArray& pieces,
                                              WCHAR delimiter);
TAVREL_API void ConvertDelimitedStringToArray(const char* text,
                                              CArray<StringA, const char*>& pieces, char delimiter);
TAVREL_API void ConvertDelimitedStringToArray(const WCHAR* text,
                                              CArray<StringW, const WCHAR*>& pieces,
                                              WCHAR delimiter);
// Lets a field carry the delimiter: the writer puts substitute where the delimiter
// belongs, and every substitute in a piece comes back as the delimiter.
TAVREL_API void ConvertDelimitedStringToArray(const WCHAR* text,
                                              CArray<StringW, const WCHAR*>& pieces,
                                              WCHAR delimiter, WCHAR substitute);

// Lines end at CR, LF or CR LF (LF CR is two ends). Empty lines are kept only with
// keepEmpty; an empty last line (text ending in a line end) never is.
TAVREL_API void ConvertBufferIntoLines(const char* text, CStringArray& lines, int keepEmpty);
TAVREL_API void ConvertBufferIntoLines(const char* text, CArray<StringA, const char*>& lines,
                                       int keepEmpty);

// User strings: bytes 0x20 to 0x7E as themselves, others as "<XX>"; "<<" reads as '<'.
// The parsers return 1 when some piece could not be read (and skip it), else 0.
TAVREL_API void ConvertByteArrayToUserString(const CByteArray& bytes, CString& text);
TAVREL_API int ConvertUserStringToByteArray(const CString& text, CByteArray& bytes);
// Hex strings: "XX " per byte; a piece after the last blank is ignored.
TAVREL_API void ConvertByteArrayToHexString(const CByteArray& bytes, CString& text);
TAVREL_API int ConvertHexStringToByteArray(const CString& text, CByteArray& bytes);
// Decimal strings: "(v1,v2,...)", each a signed 32-bit value of 4 bytes, most significant
// byte first; bytes after the last whole group of four are left out. Parsing never fails.
TAVREL_API void ConvertByteArrayToDecString(const CByteArray& bytes, CString& text);
TAVREL_API int ConvertDecStringToByteArray(const CString& text, CByteArray& bytes);

// Control units, U+007F and the backslash as "\t", "\n", "\r", "\\" or "\xXX", and back.
TAVREL_API StringW ExpandBackslashSequences(const WCHAR* text);
TAVREL_API StringW CompactBackslashSequences(const WCHAR* text);

// BLOBs: 4 bytes per value, least significant first (a timecode by its packed value, so
// frames, seconds, minutes, hours). Reading ignores bytes after the last whole group.
TAVREL_API void AddToBLOB(CByteArray& blob, DWORD value);
TAVREL_API void AddToBLOB(CByteArray& blob, const CTimecode& value);
TAVREL_API void ConvertToBLOB(const CDWordArray& values, CByteArray& blob);
TAVREL_API void ConvertFromBLOB(const CByteArray& blob, CDWordArray& values);
TAVREL_API void ConvertToBLOB(const CArray<CTimecode>& values, CByteArray& blob);
TAVREL_API void ConvertFromBLOB(const CByteArray& blob, CArray<CTimecode>& values);
