#pragma once

// Word-aware search of a user's search text in a text. Word boundaries are the run-time's
// separators (punctuation, white space, controls). Results are positions in UTF-16
// units; 0 or more is a match, -1 none, and a pattern of stars only gives 1. Double
// quotes are removed from the pattern, and with caseSensitive 0 both sides are compared
// upper-cased through CUnicodeCharTypes. A null text or pattern counts as empty.

#include "platform/Types.h"
#include "tavrel/Export.h"

// Non-zero when the text holds "*" or "?".
TAVREL_API int IsWildCardString(const WCHAR* text);
// A pattern with "*" (any run) and "?" (one unit).
TAVREL_API int MatchWildCardString(const WCHAR* text, const WCHAR* pattern, int caseSensitive);
// A plain search text: whole words, unless a "*" allows more.
TAVREL_API int MatchNonWildCardString(const WCHAR* text, const WCHAR* searchText,
                                      int caseSensitive);
