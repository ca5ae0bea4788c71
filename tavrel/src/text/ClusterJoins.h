#pragma once

// Whether a unit of a text may continue the grapheme cluster of the unit before it, asked of
// each unit where a cluster's parts must be kept together: a cheap look at the Unicode data,
// where the character break iterator would cost a setup for the text. It never answers no
// where the iterator would join the two; where it answers yes, the iterator decides.

#include <cstddef>

#include "platform/Types.h"

// Unit i of the n units of text (0 < i < n): the low unit of a pair, or what it starts
// extends a character (a mark, a joiner, a spacing mark, jamo, a regional indicator, a line
// feed), or the character before it holds what follows (a prefix, a joiner before an emoji, a
// mark, which may be a linker before a consonant).
bool MayContinueCluster(const WCHAR* text, size_t n, size_t i);

// Whether any unit of text[from, to) may continue the cluster of the unit before it.
bool MayHoldCluster(const WCHAR* text, size_t n, size_t from, size_t to);
