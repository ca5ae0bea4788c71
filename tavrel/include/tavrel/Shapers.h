#pragma once

// The shapers of the complex scripts, which glyph conversion
// (CUnicodeManager::ConvertToGlyphs) calls for each syllable or letter, and the two
// tables that turn display glyph codes back into characters.
//
// Each shaper appends the display glyphs of the syllable (or Arabic letter) that starts
// at text[index] to out and moves index past the characters it consumed, at least one.
// text is terminated by a zero unit: the shapers read neighbours up to it, never past it,
// and the zero is no letter or sign of any of them. With end (-1: none), characters at or
// past end are still read as context but never consumed, so converting a slice draws
// nothing of the text after it; the forms without end consume up to the zero.
//
//   Arabic      U+0600-U+06FF, in display order (the next index is the letter drawn to the
//               right); glyphs are the standard Arabic presentation forms
//   Devanagari  U+0900-U+097F -> U+E000-U+E0FF
//   Bengali     U+0980-U+09FF -> U+E100-U+E1FF
//   Tamil       U+0B80-U+0BFF -> U+E200-U+E2FF

#include "platform/Types.h"
#include "tavrel/Export.h"

class StringW;

TAVREL_API void ShapeArabicText(StringW& out, const WCHAR* text, int& index);
TAVREL_API void ShapeArabicText(StringW& out, const WCHAR* text, int& index, int end);

// The I sign's glyph goes in front of everything this call appends.
TAVREL_API void ShapeDevanagariText(StringW& out, const WCHAR* text, int& index);
TAVREL_API void ShapeDevanagariText(StringW& out, const WCHAR* text, int& index, int end);

TAVREL_API void ShapeBengaliText(StringW& out, const WCHAR* text, int& index);
TAVREL_API void ShapeBengaliText(StringW& out, const WCHAR* text, int& index, int end);

TAVREL_API void ShapeTamilText(StringW& out, const WCHAR* text, int& index);
TAVREL_API void ShapeTamilText(StringW& out, const WCHAR* text, int& index, int end);

// The character under which a TrueType font with the Tamil display glyphs shows the
// glyphs at byte positions 0x82 to 0x9F (their Windows-1252 characters); every other code
// comes back unchanged.
TAVREL_API WCHAR MapTamilSpecialGlyph(WCHAR code);

// Replaces out with the character or characters that the Indic Urdu keyboard's code
// text[index] (U+E301-U+E360) stands for; any other code gives itself. Reads only
// text[index].
TAVREL_API void MapUrduGlyphToChar(StringW& out, const WCHAR* text, int index);
