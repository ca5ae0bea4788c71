/*
 * Turns a position in the platform's table into a function type at compile time; there is no
 * run-time code here. Each ZEL_SLOT line specialises zelSlot for one number, and since the general
 * template is empty, using a number without a line does not compile. Giving a number two lines
 * does not compile either. Entries are grouped by subject, so the numbers do not simply rise, and
 * the number alone decides which entry is meant.
 */
#pragma once

// The type of every entry of the platform's table that Ostrel calls. Ostrel calls an
// entry only as zelSlot<N>::Type and the platform puts only a function of exactly that
// type in entry N, both checked when they compile: an entry called through a type other
// than its own is undefined behaviour that may pass arguments wrongly.
//
// Objects reach the platform as their data words (Layout.h). A slot whose platform
// function only reads the object takes it as const.

#include <cstdarg>
#include <cstdint>

#include "ostrel/Interfaces.h"
#include "ostrel/Layout.h"

// Entries of the table, whether or not Ostrel calls them.
inline constexpr int kZelSlotCount = 444;

// A slot that Ostrel does not call has no Type.
template <int N> struct zelSlot {};

// clang-format off
#define ZEL_SLOT(n, ...) template <> struct zelSlot<n> { using Type = __VA_ARGS__; }

// Process, memory, debugging.
ZEL_SLOT(1, bool(const char* name, zelStringArrayData* arguments));
// Type is the bare function type, so a pointer to this entry is zelSlot<2>::Type*, that is void
// (*)().
ZEL_SLOT(2, void());
// Entries 6 and 7 have the same type, so the compile-time check cannot tell them apart. Swapping
// two such numbers still compiles and calls the wrong entry.
ZEL_SLOT(6, void*(unsigned size));
ZEL_SLOT(7, void*(unsigned size));
ZEL_SLOT(8, void*(void* block, unsigned size));
ZEL_SLOT(9, void(void* block));
ZEL_SLOT(10, void*(const void* block, unsigned size));
ZEL_SLOT(11, char*(const char* text));
ZEL_SLOT(12, char*(const char* text, unsigned length));
// Entries 13 to 19 repeat the parameters of 6 to 12 in the same order, seven places on, and add
// the source position: 8 takes block and size, and 15 takes those plus source, function and line.
// Only 13 and 14 also take a note.
ZEL_SLOT(13, void*(unsigned size, const char* source, const char* function, int line, const char* note));
ZEL_SLOT(14, void*(unsigned size, const char* source, const char* function, int line, const char* note));
ZEL_SLOT(15, void*(void* block, unsigned size, const char* source, const char* function, int line));
ZEL_SLOT(16, void(void* block, const char* source, const char* function, int line));
ZEL_SLOT(17, void*(const void* block, unsigned size, const char* source, const char* function, int line));
ZEL_SLOT(18, char*(const char* text, const char* source, const char* function, int line));
ZEL_SLOT(19, char*(const char* text, unsigned length, const char* source, const char* function, int line));
ZEL_SLOT(28, void(const char* code));
ZEL_SLOT(32, bool(const char* path));
ZEL_SLOT(33, void(const char* expression, const char* function, const char* file, int line));
ZEL_SLOT(37, void(zelStringData* out));

// Strings.
ZEL_SLOT(38, void(zelStringData* s, int reserve));
ZEL_SLOT(39, void(zelStringData* s));
ZEL_SLOT(40, void(zelStringData* s, int freeBuffer));
ZEL_SLOT(41, void(zelStringData* s, const char* text, int length));
ZEL_SLOT(42, void(zelStringData* s, const char* text, int length));
ZEL_SLOT(43, void(zelStringData* s, unsigned code, int repeat));
ZEL_SLOT(44, void(zelStringData* s, int index, unsigned code, int repeat));
ZEL_SLOT(45, void(zelStringData* s, int index, const char* text, int length));
// Takes a started va_list, so a function with "..." can pass its arguments on. After the call the
// caller may only end the list, not read from it.
ZEL_SLOT(46, void(zelStringData* s, const char* format, va_list args));
ZEL_SLOT(47, void(zelStringData* s, const unsigned short* units, int length));
ZEL_SLOT(48, void(zelStringData* s, const unsigned int* codes, int length));
ZEL_SLOT(49, void(const zelStringData* s, zelVectorData* out));
ZEL_SLOT(50, void(const zelStringData* s, zelVectorData* out));
ZEL_SLOT(51, char*(zelStringData* s, unsigned size));
ZEL_SLOT(52, void(zelStringData* s, int length));
ZEL_SLOT(53, void(zelStringData* s, int start, int count));
ZEL_SLOT(54, void(zelStringData* s, int count));
ZEL_SLOT(55, void(zelStringData* s, int count));
ZEL_SLOT(56, void(const zelStringData* s, zelStringData* out, int start, int count));
ZEL_SLOT(57, void(const zelStringData* s, zelStringData* out, int count));
ZEL_SLOT(58, void(const zelStringData* s, zelStringData* out, int count));
ZEL_SLOT(59, void(zelStringData* s));
ZEL_SLOT(60, void(zelStringData* s));
ZEL_SLOT(61, void(zelStringData* s));
// Entries 62 and 64 look for one char, 63 and 65 for an unsigned code. A code such as 0x20AC does
// not fit in a char and needs the latter.
ZEL_SLOT(62, int(const zelStringData* s, char byte, int start));
ZEL_SLOT(63, int(const zelStringData* s, unsigned code, int start));
ZEL_SLOT(64, int(const zelStringData* s, char byte, int start));
ZEL_SLOT(65, int(const zelStringData* s, unsigned code, int start));
ZEL_SLOT(66, bool(const zelStringData* s, const char* text));
ZEL_SLOT(67, int(const zelStringData* s, int index));
ZEL_SLOT(68, int(const zelStringData* s));
ZEL_SLOT(69, int(const zelStringData* s, int index));
ZEL_SLOT(70, unsigned(const zelStringData* s, int index));
ZEL_SLOT(71, unsigned(const zelStringData* s, int index, int* size));
// The index goes in by pointer, unlike in 70 and 71, so the platform can change the caller's
// variable.
ZEL_SLOT(72, unsigned(const zelStringData* s, int* index));
// `s` is not const here, so its words may change as well as those of `out`; a psz taken before the
// call may no longer hold.
ZEL_SLOT(73, bool(zelStringData* s, char byte, zelStringData* out, bool fromEnd));
ZEL_SLOT(74, void(zelStringData* s, unsigned char from, unsigned char to));
ZEL_SLOT(75, void(const zelStringData* s, zelStringData* out));
ZEL_SLOT(76, void(const zelStringData* s, zelStringData* out));
ZEL_SLOT(77, bool(zelStringData* s, const char* key, unsigned id));
ZEL_SLOT(78, bool(zelStringData* s, const char* key, unsigned id, const char* language));
ZEL_SLOT(79, bool(zelStringData* s, zelStringData* out));
ZEL_SLOT(80, bool(const zelStringData* s, zelStringArrayData* out));
ZEL_SLOT(81, void(const zelStringData* s, char byte, bool skipEmpty, zelStringArrayData* out));
// Signed and unsigned values have separate entries because the same bits read differently: -1
// passed to 83 would arrive as 18446744073709551615.
ZEL_SLOT(82, void(zelStringData* s, std::int64_t value));
ZEL_SLOT(83, void(zelStringData* s, std::uint64_t value));
ZEL_SLOT(154, int(const char* text));
ZEL_SLOT(155, int(const char* first, const char* second));
ZEL_SLOT(156, int(const char* first, const char* second));
ZEL_SLOT(157, int(const char* first, const char* second, unsigned count));
// These two work on strings despite their high numbers. An entry's place in the table is fixed, so
// it cannot be renumbered to sit with its group.
ZEL_SLOT(387, int(const zelStringData* s, const char* text, int start));
ZEL_SLOT(388, int(const zelStringData* s, const char* text, int start));

// String arrays.
ZEL_SLOT(84, void(zelStringArrayData* a));
ZEL_SLOT(85, void(zelStringArrayData* a));
// `texts` has the shape of zelStringArrayData::items, so one array's items and count can be passed
// directly. An array of const char* does not convert to it.
ZEL_SLOT(86, void(zelStringArrayData* a, char* const* texts, unsigned count));
ZEL_SLOT(87, void(zelStringArrayData* a, unsigned index, unsigned count));
ZEL_SLOT(88, void(zelStringArrayData* a, const char* text, int length));
ZEL_SLOT(89, void(zelStringArrayData* a, unsigned index, const char* text, int length));
ZEL_SLOT(90, void(zelStringArrayData* a, bool ascending));
ZEL_SLOT(91, void(zelStringArrayData* a, bool ascending));
// A plain function pointer with no context argument: a lambda that captures cannot be passed, and
// the comparison sees only the two texts.
ZEL_SLOT(92, void(zelStringArrayData* a, int (*compare)(const char*, const char*)));
ZEL_SLOT(93, bool(zelStringArrayData* a, const char* text));
ZEL_SLOT(94, bool(zelStringArrayData* a, const char* text));
ZEL_SLOT(95, int(const zelStringArrayData* a, const char* text));
ZEL_SLOT(96, bool(const zelStringArrayData* a, IZELDataSink* sink));
ZEL_SLOT(97, bool(zelStringArrayData* a, IZELDataSource* source));

// Errors.
ZEL_SLOT(106, void());
// Entries 107 and 109 differ only in number. Both return nothing, so the result is seen through
// `out` alone.
ZEL_SLOT(107, void(IZELErrorMessage** out));
ZEL_SLOT(109, void(IZELErrorMessage** out));
ZEL_SLOT(110, void(IZELErrorBuilder** out));

// Configuration files.
ZEL_SLOT(115, bool(const char* name, IZELConfigNode** out));
// The six entries from 115 to 122 share one type, since parameter names such as name and path are
// not part of it. 117 and 120 have no line and cannot be used.
ZEL_SLOT(116, bool(const char* name, IZELConfigNode** out));
ZEL_SLOT(118, bool(const char* name, IZELConfigNode** out));
ZEL_SLOT(119, bool(const char* name, IZELConfigNode** out));
ZEL_SLOT(121, bool(const char* path, IZELConfigNode** out));
ZEL_SLOT(122, bool(const char* path, IZELConfigNode** out));
ZEL_SLOT(125, void(IZELConfigPack** out));

// Vectors.
ZEL_SLOT(132, void(zelVectorData* v, unsigned elementSize));
// Only 132 is given the element size. The later calls do not repeat it, so the platform has to
// take it from chunk_size in the vector's words.
ZEL_SLOT(133, void(zelVectorData* v));
ZEL_SLOT(134, void*(zelVectorData* v, unsigned index, unsigned count));
ZEL_SLOT(135, void*(zelVectorData* v, unsigned count));
ZEL_SLOT(136, void(zelVectorData* v, unsigned index, unsigned count));
ZEL_SLOT(137, void(zelVectorData* v));
ZEL_SLOT(138, void(zelVectorData* v, unsigned count));

// Components, auxiliary objects and further services.
ZEL_SLOT(128, bool(const char* name, IZELInterface** out));
// The interface is chosen by name at run time, so the result is an untyped void** and the caller
// must convert it to the matching type.
ZEL_SLOT(129, bool(const char* name, const char* iface, void** out));
ZEL_SLOT(173, void(IZELVariantList** out));
ZEL_SLOT(175, void(IZELAttributeSet** out));
ZEL_SLOT(181, void(IZELMapStringToVoid** out));
ZEL_SLOT(183, void(IZELMapStringToU32** out));
ZEL_SLOT(213, bool(const char* path));
// `initial` and `growth` have no counterpart in zelCreateMemoryDataSink, whose callers give only
// the flag and the output.
ZEL_SLOT(247, void(unsigned initial, unsigned growth, bool flag, IZELMemoryDataSink** out));
ZEL_SLOT(250, int(const char* first, const char* second));
ZEL_SLOT(263, void(IZELReadWriteLock** out));
ZEL_SLOT(279, std::uint64_t());
// Entries 292 and 293 take the same name but fill different structures, so the kind of output
// decides the number.
ZEL_SLOT(292, bool(const char* name, zelDataBlockData* out));
ZEL_SLOT(293, bool(const char* name, zelStringData* out));
ZEL_SLOT(347, bool(const char* descriptor, zelServiceAddress* out));
ZEL_SLOT(374, bool(const char* name, IZELStreamingSource** out));
ZEL_SLOT(375, bool(const char* name, bool flag, IZELStreamingTarget** out));
ZEL_SLOT(402, bool(const char* folder, const char* pattern, unsigned flags, zelStringArrayData* out));
// The last entry: with kZelSlotCount at 444, positions run from 0 to 443. A higher number would
// need a larger count.
ZEL_SLOT(443, void(const void* data, unsigned size, bool copy, IZELDataSource** out));

#undef ZEL_SLOT
// clang-format on
