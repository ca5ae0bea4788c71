/*
 * Converts text between Windows code pages and UTF-16, and names between the ANSI page and UTF-8.
 * A page number is resolved to a CodePage, built on first use and read-only afterwards; Decode or
 * Encode then takes the route for its kind and puts the output into a sink that fills a caller's
 * buffer or appends to a string. The registry of pages and the current ANSI page are shared by all
 * threads through atomic pointers, while ICU converters are kept per thread. The Win32 conversion
 * functions report errors through SetLastError and a zero result.
 */
#include "platform/CodePage.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "win32/CodePageInternal.h"

namespace {

// How a page is converted: single-byte pages through tables built once from ICU (no ICU
// call after that), UTF-8 by our own code, the rest through ICU converters.
enum class Kind { SingleByte, MultiByte, Utf8, Utf7 };

struct CodePageEntry {
    UINT number;
    Kind kind;
    const char* icuName;
};

// The Windows code pages the layer converts, with the ICU converter behind each.
constexpr CodePageEntry kCodePages[] = {
    {37, Kind::SingleByte, "ibm-37"},
    {437, Kind::SingleByte, "ibm-437"},
    {500, Kind::SingleByte, "ibm-500"},
    {720, Kind::SingleByte, "ibm-720"},
    {737, Kind::SingleByte, "ibm-737"},
    {775, Kind::SingleByte, "ibm-775"},
    {850, Kind::SingleByte, "ibm-850"},
    {852, Kind::SingleByte, "ibm-852"},
    {855, Kind::SingleByte, "ibm-855"},
    {857, Kind::SingleByte, "ibm-857"},
    {860, Kind::SingleByte, "ibm-860"},
    {861, Kind::SingleByte, "ibm-861"},
    {862, Kind::SingleByte, "ibm-862"},
    {863, Kind::SingleByte, "ibm-863"},
    {864, Kind::SingleByte, "ibm-864"},
    {865, Kind::SingleByte, "ibm-865"},
    {866, Kind::SingleByte, "ibm-866"},
    {869, Kind::SingleByte, "ibm-869"},
    {870, Kind::SingleByte, "ibm-870"},
    {875, Kind::SingleByte, "ibm-875"},
    {874, Kind::SingleByte, "windows-874-2000"},
    {932, Kind::MultiByte, "ibm-943_P15A-2003"},
    {936, Kind::MultiByte, "windows-936-2000"},
    {949, Kind::MultiByte, "windows-949-2000"},
    {950, Kind::MultiByte, "windows-950-2000"},
    {1026, Kind::SingleByte, "ibm-1026"},
    {1250, Kind::SingleByte, "windows-1250"},
    {1251, Kind::SingleByte, "windows-1251"},
    {1252, Kind::SingleByte, "windows-1252"},
    {1253, Kind::SingleByte, "windows-1253"},
    {1254, Kind::SingleByte, "windows-1254"},
    {1255, Kind::SingleByte, "windows-1255"},
    {1256, Kind::SingleByte, "windows-1256"},
    {1257, Kind::SingleByte, "windows-1257"},
    {1258, Kind::SingleByte, "windows-1258"},
    {10000, Kind::SingleByte, "macos-0_2-10.2"},
    {10006, Kind::SingleByte, "macos-6_2-10.4"},
    {10007, Kind::SingleByte, "macos-7_3-10.2"},
    {10029, Kind::SingleByte, "macos-29-10.2"},
    {10081, Kind::SingleByte, "macos-35-10.2"},
    {20273, Kind::SingleByte, "ibm-273"},
    {20277, Kind::SingleByte, "ibm-277"},
    {20278, Kind::SingleByte, "ibm-278"},
    {20280, Kind::SingleByte, "ibm-280"},
    {20284, Kind::SingleByte, "ibm-284"},
    {20285, Kind::SingleByte, "ibm-285"},
    {20290, Kind::SingleByte, "ibm-290"},
    {20297, Kind::SingleByte, "ibm-297"},
    {20838, Kind::SingleByte, "ibm-838"},
    {20866, Kind::SingleByte, "ibm-878"},
    {20871, Kind::SingleByte, "ibm-871"},
    {21025, Kind::SingleByte, "ibm-1025"},
    {20127, Kind::SingleByte, "US-ASCII"},
    {28591, Kind::SingleByte, "ISO-8859-1"},
    {28592, Kind::SingleByte, "iso-8859-2"},
    {28593, Kind::SingleByte, "iso-8859-3"},
    {28594, Kind::SingleByte, "iso-8859-4"},
    {28595, Kind::SingleByte, "iso-8859-5"},
    {28596, Kind::SingleByte, "iso-8859-6"},
    {28597, Kind::SingleByte, "iso-8859-7"},
    {28598, Kind::SingleByte, "iso-8859-8"},
    {28599, Kind::SingleByte, "iso-8859-9"},
    {28603, Kind::SingleByte, "iso-8859-13"},
    {28605, Kind::SingleByte, "iso-8859-15"},
    {CP_UTF7, Kind::Utf7, "UTF-7"},
    {CP_UTF8, Kind::Utf8, nullptr},
};
constexpr size_t kCodePageCount = std::size(kCodePages);

// Bytes that Windows maps differently from ICU, both ways (single-byte pages only).
struct Overlay {
    UINT codePage;
    BYTE byte;
    WCHAR unit;
};
constexpr Overlay kOverlays[] = {
    // Windows keeps the five holes of 1252 as the C1 controls of the same value.
    {1252, 0x81, 0x0081},
    {1252, 0x8D, 0x008D},
    {1252, 0x8F, 0x008F},
    {1252, 0x90, 0x0090},
    {1252, 0x9D, 0x009D},
    // ICU's IBM tables rotate three controls; Windows maps them to themselves.
    {437, 0x1A, 0x001A},
    {437, 0x1C, 0x001C},
    {437, 0x7F, 0x007F},
    // ICU reads the sign as Greek mu; Windows text has the micro sign here.
    {437, 0xE6, 0x00B5},
    {850, 0x1A, 0x001A},
    {850, 0x1C, 0x001C},
    {850, 0x7F, 0x007F},
    {720, 0x1A, 0x001A},
    {720, 0x1C, 0x001C},
    {720, 0x7F, 0x007F},
    {737, 0x1A, 0x001A},
    {737, 0x1C, 0x001C},
    {737, 0x7F, 0x007F},
    {775, 0x1A, 0x001A},
    {775, 0x1C, 0x001C},
    {775, 0x7F, 0x007F},
    {852, 0x1A, 0x001A},
    {852, 0x1C, 0x001C},
    {852, 0x7F, 0x007F},
    {855, 0x1A, 0x001A},
    {855, 0x1C, 0x001C},
    {855, 0x7F, 0x007F},
    {857, 0x1A, 0x001A},
    {857, 0x1C, 0x001C},
    {857, 0x7F, 0x007F},
    {860, 0x1A, 0x001A},
    {860, 0x1C, 0x001C},
    {860, 0x7F, 0x007F},
    {861, 0x1A, 0x001A},
    {861, 0x1C, 0x001C},
    {861, 0x7F, 0x007F},
    {862, 0x1A, 0x001A},
    {862, 0x1C, 0x001C},
    {862, 0x7F, 0x007F},
    {863, 0x1A, 0x001A},
    {863, 0x1C, 0x001C},
    {863, 0x7F, 0x007F},
    {864, 0x1A, 0x001A},
    {864, 0x1C, 0x001C},
    {864, 0x7F, 0x007F},
    {865, 0x1A, 0x001A},
    {865, 0x1C, 0x001C},
    {865, 0x7F, 0x007F},
    {866, 0x1A, 0x001A},
    {866, 0x1C, 0x001C},
    {866, 0x7F, 0x007F},
    {869, 0x1A, 0x001A},
    {869, 0x1C, 0x001C},
    {869, 0x7F, 0x007F},
    // Double-byte pages: single bytes only, never a trail byte.
    {932, 0x1A, 0x001A},
    {932, 0x1C, 0x001C},
    {932, 0x7F, 0x007F},
    {932, 0x80, 0x0080},
    {932, 0xA0, 0xF8F0},
    {932, 0xFD, 0xF8F1},
    {932, 0xFE, 0xF8F2},
    {932, 0xFF, 0xF8F3},
};

// Characters that still go to a byte whose own reading an overlay changed.
constexpr Overlay kExtraEncodings[] = {
    {437, 0xE6, 0x03BC},
};

constexpr UINT kOemCodePage = 437;
constexpr UINT kDefaultAnsiCodePage = 1252;
constexpr WCHAR kUnmapped = 0xFFFF; // a noncharacter, never the image of a byte
constexpr WCHAR kReplacement = 0xFFFD;

bool IsHighSurrogate(WCHAR c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(WCHAR c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// What a conversion needs to know of one page. It is filled in by BuildCodePage and handed out as
// const afterwards, which is what lets threads share it without a lock.
struct CodePage {
    UINT number = 0;
    Kind kind = Kind::SingleByte;
    const char* icuName = nullptr;
    UINT maxCharSize = 1;
    BYTE defaultChar = '?';
    WCHAR defaultUnit = u'?';
    // Whether bytes below 0x80 stand for the same values in both directions; Decode and Encode use
    // it to skip ICU for pure ASCII text.
    bool asciiCompatible = true;
    // Filled for MultiByte pages only, so single-byte pages, UTF-8 and UTF-7 report no lead bytes.
    std::array<bool, 256> lead{};
    // Single-byte pages: byte -> unit, and unit -> 0x100 | byte in blocks by high byte.
    std::array<WCHAR, 256> toWide{};
    // Index into fromWideBlocks for each high byte; 0 leads to the shared block in which nothing
    // maps.
    std::array<uint16_t, 256> fromWideBlock{};
    std::vector<std::array<uint16_t, 256>> fromWideBlocks;
    // Double-byte pages with overlays: what a single byte reads as instead of ICU's answer
    // (kUnmapped: ICU's), which bytes ICU takes as the second of a pair, and the units
    // written as those bytes.
    bool overlaid = false;
    std::array<WCHAR, 256> singleOverlay{};
    std::array<bool, 256> trail{};
    std::vector<std::pair<WCHAR, BYTE>> overlayUnits;

    // Adds or replaces the byte for a unit. A high byte seen for the first time gets a block of
    // its own, so block 0 must already exist: otherwise the new block would get index 0 and be
    // taken for the empty one. On page 1251, byte 0xC1 is U+0411, so entry 0x11 of the block for
    // 0x04 becomes 0x1C1.
    void SetFromWide(WCHAR unit, BYTE byte) {
        uint16_t& block = fromWideBlock[unit >> 8];
        if (block == 0) {
            fromWideBlocks.emplace_back();
            fromWideBlocks.back().fill(0);
            block = static_cast<uint16_t>(fromWideBlocks.size() - 1);
        }
        // The 0x100 bit tells a mapping to byte 0 from no mapping: U+0000 stores 0x100.
        fromWideBlocks[block][unit & 0xFF] = static_cast<uint16_t>(0x100 | byte);
    }
    void ClearFromWide(WCHAR unit) {
        // A zero index means nothing was mapped there, and block 0 must stay empty for the other
        // high bytes that share it.
        if (uint16_t block = fromWideBlock[unit >> 8])
            fromWideBlocks[block][unit & 0xFF] = 0;
    }
    // 0x100 | byte, or 0 when the unit has no byte.
    uint16_t FromWide(WCHAR unit) const {
        // Works for single-byte pages alone, since the others have no blocks, not even block 0.
        return fromWideBlocks[fromWideBlock[unit >> 8]][unit & 0xFF];
    }
};

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr OpenConverter(const char* name) {
    UErrorCode error = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(name, &error));
    if (U_FAILURE(error))
        return nullptr;
    return converter;
}

// Fills both tables of a single-byte page from ICU, then lays the Windows differences over them.
// The order matters: the reverse table needs the finished forward table, and the overlays and
// extra encodings replace what ICU gave.
void BuildSingleByte(CodePage& page, UConverter* converter) {
    UErrorCode error = U_ZERO_ERROR;
    // With the stop callbacks an unmapped byte or unit comes back as an error instead of a
    // substitute that would look like a real mapping.
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    error = U_ZERO_ERROR;
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    page.fromWideBlocks.emplace_back(); // block 0: nothing maps
    page.fromWideBlocks.back().fill(0);
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        UChar out[4];
        // ICU functions return at once when the code passed in already holds a failure, so it is
        // cleared before each call.
        error = U_ZERO_ERROR;
        int32_t n = ucnv_toUChars(converter, out, 4, &in, 1, &error);
        bool mapped =
            U_SUCCESS(error) && n == 1 && !IsHighSurrogate(out[0]) && !IsLowSurrogate(out[0]);
        page.toWide[b] = mapped ? static_cast<WCHAR>(out[0]) : kUnmapped;
    }
    // Where two bytes give the same unit, the unit goes back to the byte ICU names.
    for (int b = 0; b < 256; ++b) {
        WCHAR unit = page.toWide[b];
        if (unit == kUnmapped || page.FromWide(unit) != 0)
            continue;
        UChar in = unit;
        char out[4];
        error = U_ZERO_ERROR;
        int32_t n = ucnv_fromUChars(converter, out, 4, &in, 1, &error);
        BYTE back = static_cast<BYTE>(b);
        // ICU's choice is taken only if that byte also decodes to the unit; otherwise the lowest
        // byte that does is kept.
        if (U_SUCCESS(error) && n == 1 && page.toWide[static_cast<BYTE>(out[0])] == unit)
            back = static_cast<BYTE>(out[0]);
        page.SetFromWide(unit, back);
    }
    for (const Overlay& o : kOverlays) {
        if (o.codePage != page.number)
            continue;
        WCHAR old = page.toWide[o.byte];
        // The unit this byte used to give loses its mapping only if it was written as this very
        // byte; if it is written as another byte, that mapping stays.
        if (old != kUnmapped && page.FromWide(old) == (0x100 | o.byte))
            page.ClearFromWide(old);
        page.toWide[o.byte] = o.unit;
        page.SetFromWide(o.unit, o.byte);
    }
    // Follows the overlays because they may have cleared the same mapping. When ICU reads 0xE6 of
    // page 437 as U+03BC, the overlay gives the byte to U+00B5 and drops U+03BC, and this step
    // lets U+03BC be written as 0xE6 again, though the byte now reads as U+00B5.
    for (const Overlay& o : kExtraEncodings)
        if (o.codePage == page.number)
            page.SetFromWide(o.unit, o.byte);
    for (int b = 0; b < 0x80; ++b)
        if (page.toWide[b] != b || page.FromWide(static_cast<WCHAR>(b)) != (0x100 | b))
            page.asciiCompatible = false;
}

// The overlays of a double-byte page, and the trail bytes that decide where a single
// byte stands: a lead byte takes the next byte with it only when ICU reads the two as one.
void BuildMultiByteOverlays(CodePage& page, UConverter* converter) {
    page.singleOverlay.fill(kUnmapped);
    for (const Overlay& o : kOverlays) {
        if (o.codePage != page.number)
            continue;
        page.overlaid = true;
        page.singleOverlay[o.byte] = o.unit;
        page.overlayUnits.emplace_back(o.unit, o.byte);
    }
    if (!page.overlaid)
        return;
    // The trail bytes are probed with the first lead byte only, and the result is used after every
    // lead byte.
    int firstLead = 0;
    while (firstLead < 256 && !page.lead[firstLead])
        ++firstLead;
    for (int b = 0; firstLead < 256 && b < 256; ++b) {
        const char pair[2] = {static_cast<char>(firstLead), static_cast<char>(b)};
        UChar out[4];
        UErrorCode error = U_ZERO_ERROR;
        ucnv_reset(converter);
        // A pair read as one character gives one unit: on page 932, 0x81 0x40 is U+3000, so 0x40
        // is marked. A byte that ICU does not join to the lead comes out as a unit of its own,
        // making two.
        page.trail[b] = ucnv_toUChars(converter, out, 4, pair, 2, &error) == 1 && U_SUCCESS(error);
    }
    ucnv_reset(converter);
}

// Sets up a page that is converted through ICU. False means that ICU could not give the lead
// bytes, and BuildCodePage then gives no page.
bool BuildIcuPage(CodePage& page, UConverter* converter) {
    page.maxCharSize = page.kind == Kind::Utf7 ? 5 : ucnv_getMaxCharSize(converter);
    if (page.kind == Kind::Utf7) {
        page.asciiCompatible = false; // '+' starts a shifted run
        return true;
    }
    UErrorCode error = U_ZERO_ERROR;
    UBool starters[256];
    ucnv_getStarters(converter, starters, &error);
    if (U_FAILURE(error))
        return false;
    for (int b = 0; b < 256; ++b)
        page.lead[b] = starters[b] != 0;
    BuildMultiByteOverlays(page, converter);
    // ASCII text may skip ICU when the page (with its overlays) maps 0x00-0x7F to
    // themselves both ways.
    page.asciiCompatible = true;
    for (int b = 0; page.asciiCompatible && b < 128; ++b) {
        // An overlaid byte is checked against its overlay, since the conversion does not ask ICU
        // about it; EncodeOverlaid writes the same unit back to the same byte, so one direction is
        // enough.
        if (page.overlaid && page.singleOverlay[b] != kUnmapped) {
            page.asciiCompatible = page.singleOverlay[b] == b;
            continue;
        }
        const char byte = static_cast<char>(b);
        UChar unit = 0;
        char back[4];
        error = U_ZERO_ERROR;
        page.asciiCompatible = ucnv_toUChars(converter, &unit, 1, &byte, 1, &error) == 1 &&
                               U_SUCCESS(error) && unit == b;
        error = U_ZERO_ERROR;
        page.asciiCompatible = page.asciiCompatible &&
                               ucnv_fromUChars(converter, back, 4, &unit, 1, &error) == 1 &&
                               U_SUCCESS(error) && back[0] == byte;
    }
    return true;
}

// Gives null when ICU cannot open the entry's converter or cannot describe its lead bytes;
// FindCodePage then remembers the failure.
std::unique_ptr<CodePage> BuildCodePage(const CodePageEntry& entry) {
    auto page = std::make_unique<CodePage>();
    page->number = entry.number;
    page->kind = entry.kind;
    page->icuName = entry.icuName;
    if (entry.kind == Kind::Utf8) {
        page->maxCharSize = 4;
        return page;
    }
    ConverterPtr converter = OpenConverter(entry.icuName);
    if (!converter)
        return nullptr;
    if (entry.kind == Kind::SingleByte)
        BuildSingleByte(*page, converter.get());
    else if (!BuildIcuPage(*page, converter.get()))
        return nullptr;
    return page;
}

// Pages are built on first use and then never change nor go away, so readers need no
// lock; the registry lives as long as the process so late calls during exit stay safe.
struct Registry {
    std::mutex lock;
    std::array<std::atomic<const CodePage*>, kCodePageCount> pages{};
    // Keeps a page that could not be built from being tried again on each lookup.
    std::array<bool, kCodePageCount> failed{};
    // Growing the vector moves the pointers but not the pages, so published addresses stay valid.
    std::vector<std::unique_ptr<CodePage>> owned;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

// Finds the page by its number, building it at the first request. Numbers outside the table give
// null, and so do CP_ACP and CP_OEMCP, which ResolveCodePage handles beforehand.
const CodePage* FindCodePage(UINT number) {
    size_t index = 0;
    while (index < kCodePageCount && kCodePages[index].number != number)
        ++index;
    if (index == kCodePageCount)
        return nullptr;
    Registry& r = TheRegistry();
    // The usual path takes no lock; acquire pairs with the release store below, so a page seen
    // here is completely built.
    if (const CodePage* page = r.pages[index].load(std::memory_order_acquire))
        return page;
    std::lock_guard guard(r.lock);
    // Another thread may have built the page while this one waited. Relaxed is enough since the
    // lock already orders the two.
    if (const CodePage* page = r.pages[index].load(std::memory_order_relaxed))
        return page;
    if (r.failed[index])
        return nullptr;
    std::unique_ptr<CodePage> built = BuildCodePage(kCodePages[index]);
    if (!built) {
        r.failed[index] = true;
        return nullptr;
    }
    r.owned.push_back(std::move(built));
    r.pages[index].store(r.owned.back().get(), std::memory_order_release);
    return r.owned.back().get();
}

std::atomic<const CodePage*> g_ansiPage{nullptr};

const CodePage& AnsiPage() {
    const CodePage* page = g_ansiPage.load(std::memory_order_acquire);
    if (!page) {
        page = FindCodePage(kDefaultAnsiCodePage);
        const CodePage* expected = nullptr;
        // If another thread has set a page in the meantime, the exchange fails, expected receives
        // that page and it is used, so the default does not overwrite a choice made by
        // SetAnsiCodePage.
        if (!g_ansiPage.compare_exchange_strong(expected, page))
            page = expected;
    }
    return *page;
}

const CodePage* ResolveCodePage(UINT codePage) {
    if (codePage == CP_ACP)
        return &AnsiPage();
    if (codePage == CP_OEMCP)
        return FindCodePage(kOemCodePage);
    return FindCodePage(codePage);
}

// Output that goes to a caller's buffer of a given capacity (0 for a size query) and
// counts what would not fit, or that appends to a string.
template <class T> struct BufferSink {
    T* out;
    size_t capacity;
    size_t length = 0;
    void Put(T c) {
        if (length < capacity)
            out[length] = c;
        // Counts units beyond the capacity too, so length ends as the size needed: three units put
        // into a capacity of 2 write two and leave length at 3.
        ++length;
    }
};

template <class T> struct StringSink {
    std::basic_string<T>& out;
    void Put(T c) { out.push_back(c); }
};

// Invalid arises only in strict decoding, on input that has no mapping or is ill-formed; Failed
// means that ICU could not do the conversion.
enum class Result { Ok, Invalid, Failed };

// ICU converters are not thread-safe and cost an open, so each thread keeps its own.
class ConverterCache {
public:
    // Gives this thread's converter for the page, opening it at the first request, or null if ICU
    // fails. The page's address is a usable key because pages are never freed. The converter keeps
    // its state and callback from the last use, so callers reset it and set their own callback.
    UConverter* Get(const CodePage& page) {
        for (auto& [key, converter] : m_open)
            if (key == &page)
                return converter.get();
        ConverterPtr converter = OpenConverter(page.icuName);
        if (!converter)
            return nullptr;
        m_open.emplace_back(&page, std::move(converter));
        return m_open.back().second.get();
    }

private:
    std::vector<std::pair<const CodePage*, ConverterPtr>> m_open;
};

thread_local ConverterCache t_converters;

struct ToWideContext {
    UChar defaultUnit;
    bool invalid = false;
};

void U_CALLCONV ToWideCallback(const void* context, UConverterToUnicodeArgs* args, const char*,
                               int32_t, UConverterCallbackReason reason, UErrorCode* error) {
    // ICU also calls this when a converter is reset or closed, and context may then still point to
    // the stack of a finished DecodeIcu call, so it must not be read before this test.
    if (reason > UCNV_IRREGULAR)
        return; // reset, close or clone: nothing to substitute
    auto* ctx = static_cast<ToWideContext*>(const_cast<void*>(context));
    ctx->invalid = true;
    *error = U_ZERO_ERROR;
    // Clearing the error tells ICU that the problem is dealt with and lets it go on with the next
    // character.
    ucnv_cbToUWriteUChars(args, &ctx->defaultUnit, 1, 0, error);
}

struct FromWideContext {
    char defaultBytes[2];
    int32_t defaultLength;
    bool used = false;
};

void U_CALLCONV FromWideCallback(const void* context, UConverterFromUnicodeArgs* args, const UChar*,
                                 int32_t, UChar32, UConverterCallbackReason reason,
                                 UErrorCode* error) {
    if (reason > UCNV_IRREGULAR)
        return;
    auto* ctx = static_cast<FromWideContext*>(const_cast<void*>(context));
    ctx->used = true;
    *error = U_ZERO_ERROR;
    ucnv_cbFromUWriteBytes(args, ctx->defaultBytes, ctx->defaultLength, 0, error);
}

// The table already contains the overlays, so a lookup per byte is enough. In strict mode the
// units before the bad byte have already gone to the sink when Invalid is returned.
template <class Sink>
Result DecodeSingleByte(const CodePage& page, const BYTE* s, size_t n, bool strict, Sink& sink) {
    for (size_t i = 0; i < n; ++i) {
        WCHAR unit = page.toWide[s[i]];
        if (unit == kUnmapped) {
            if (strict)
                return Result::Invalid;
            unit = page.defaultUnit;
        }
        sink.Put(unit);
    }
    return Result::Ok;
}

// Ill-formed input gives one U+FFFD per maximal ill-formed subpart, as Unicode advises.
template <class Sink> Result DecodeUtf8(const BYTE* s, size_t n, bool strict, Sink& sink) {
    size_t i = 0;
    while (i < n) {
        BYTE b = s[i];
        if (b < 0x80) {
            sink.Put(b);
            ++i;
            continue;
        }
        // Stays 0 for a byte that cannot start a sequence: 0x80 to 0xC1 and 0xF5 to 0xFF.
        int need = 0;
        char32_t cp = 0;
        // Allowed range of the next continuation byte. Some lead bytes narrow it for the first one
        // only; the loop then sets it back.
        BYTE low = 0x80;
        BYTE high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            cp = b & 0x0F;
            if (b == 0xE0)
                low = 0xA0; // no overlong forms
            else if (b == 0xED)
                high = 0x9F; // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            cp = b & 0x07;
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F; // nothing past U+10FFFF
        }
        size_t j = i + 1;
        bool whole = need > 0;
        for (int k = 0; whole && k < need; ++k, ++j) {
            if (j >= n || s[j] < low || s[j] > high) {
                whole = false;
                break;
            }
            cp = (cp << 6) | (s[j] & 0x3F);
            low = 0x80;
            high = 0xBF;
        }
        if (!whole) {
            if (strict)
                return Result::Invalid;
            sink.Put(kReplacement);
            // Goes on at the byte that broke the sequence, as it may start a character itself. E2
            // 82 41 stops with j at 2, so it gives one U+FFFD and then 'A'.
            i = std::max(j, i + 1);
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper ten bits 0x3D and lower ten bits 0x200 give D83D
            // DE00.
            cp -= 0x10000;
            sink.Put(static_cast<WCHAR>(0xD800 + (cp >> 10)));
            sink.Put(static_cast<WCHAR>(0xDC00 + (cp & 0x3FF)));
        } else {
            sink.Put(static_cast<WCHAR>(cp));
        }
        i = j;
    }
    return Result::Ok;
}

// Runs the text through ICU in chunks of up to 1024 units. Unlike the table and UTF-8 decoders it
// reads to the end even in strict mode and judges afterwards by the flag the callback set.
template <class Sink>
Result DecodeIcu(const CodePage& page, const char* s, size_t n, bool strict, Sink& sink) {
    UConverter* converter = t_converters.Get(page);
    if (!converter)
        return Result::Failed;
    // A cached converter may hold shift state or a partial character from its last text.
    ucnv_reset(converter);
    ToWideContext ctx{page.defaultUnit};
    UErrorCode error = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter, ToWideCallback, &ctx, nullptr, nullptr, &error);
    const char* source = s;
    UChar buffer[1024];
    for (;;) {
        UChar* target = buffer;
        error = U_ZERO_ERROR;
        // Flush is TRUE because the whole text is at hand; a character cut off at the end then
        // reaches the callback instead of being held for a next call.
        ucnv_toUnicode(converter, &target, buffer + std::size(buffer), &source, s + n, nullptr,
                       TRUE, &error);
        for (const UChar* p = buffer; p < target; ++p)
            sink.Put(static_cast<WCHAR>(*p));
        // An overflow only means that the buffer is full; source has moved on, so the next round
        // continues from there.
        if (error != U_BUFFER_OVERFLOW_ERROR)
            break;
    }
    if (U_FAILURE(error))
        return Result::Failed;
    return strict && ctx.invalid ? Result::Invalid : Result::Ok;
}

// A double-byte page with overlays: single bytes the overlays name are read here, the runs
// between them by ICU.
template <class Sink>
Result DecodeOverlaid(const CodePage& page, const char* text, size_t n, bool strict, Sink& sink) {
    const BYTE* s = reinterpret_cast<const BYTE*>(text);
    size_t start = 0;
    Result result = Result::Ok;
    const auto flush = [&](size_t end) {
        if (end > start && result == Result::Ok)
            result = DecodeIcu(page, text + start, end - start, strict, sink);
    };
    for (size_t i = 0; i < n && result == Result::Ok;) {
        // A pair is stepped over as a whole, so that its second byte is not taken for an overlaid
        // single byte: on page 932, 83 80 remains one character for ICU, while 80 alone reads as
        // U+0080.
        if (page.lead[s[i]] && i + 1 < n && page.trail[s[i + 1]]) {
            i += 2;
        } else if (page.singleOverlay[s[i]] != kUnmapped) {
            flush(i);
            sink.Put(page.singleOverlay[s[i]]);
            start = ++i;
        } else {
            ++i;
        }
    }
    flush(n);
    return result;
}

template <class Sink>
Result Decode(const CodePage& page, const char* text, size_t n, bool strict, Sink& sink) {
    const BYTE* s = reinterpret_cast<const BYTE*>(text);
    switch (page.kind) {
        case Kind::SingleByte:
            return DecodeSingleByte(page, s, n, strict, sink);
        case Kind::Utf8:
            return DecodeUtf8(s, n, strict, sink);
        case Kind::MultiByte:
        case Kind::Utf7:
            // A single byte of 0x80 or more sends the whole text the slower way. UTF-7 never
            // passes, as its flag is cleared when the page is built.
            if (page.asciiCompatible && std::all_of(s, s + n, [](BYTE b) { return b < 0x80; })) {
                for (size_t i = 0; i < n; ++i)
                    sink.Put(s[i]);
                return Result::Ok;
            }
            if (page.overlaid)
                return DecodeOverlaid(page, text, n, strict, sink);
            return DecodeIcu(page, text, n, strict, sink);
    }
    return Result::Failed;
}

struct DefaultChar {
    char bytes[2];
    int length;
};

// Every unmappable character, a surrogate pair included, gives one default character;
// no best-fit look-alikes are substituted.
template <class Sink>
void EncodeSingleByte(const CodePage& page, const WCHAR* s, size_t n, const DefaultChar& dflt,
                      bool& used, Sink& sink) {
    for (size_t i = 0; i < n; ++i) {
        WCHAR unit = s[i];
        if (uint16_t mapped = page.FromWide(unit)) {
            sink.Put(static_cast<char>(mapped & 0xFF));
            continue;
        }
        // Steps over the second half so that the pair yields one default character; a lone
        // surrogate yields one as well.
        if (IsHighSurrogate(unit) && i + 1 < n && IsLowSurrogate(s[i + 1]))
            ++i;
        used = true;
        for (int k = 0; k < dflt.length; ++k)
            sink.Put(dflt.bytes[k]);
    }
}

// Never fails and never uses a default character: a surrogate without its partner is written as
// U+FFFD, bytes EF BF BD.
template <class Sink> void EncodeUtf8(const WCHAR* s, size_t n, Sink& sink) {
    for (size_t i = 0; i < n; ++i) {
        char32_t cp = s[i];
        if (IsHighSurrogate(s[i]) && i + 1 < n && IsLowSurrogate(s[i + 1])) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(s[i]) || IsLowSurrogate(s[i])) {
            cp = kReplacement;
        }
        if (cp < 0x80) {
            sink.Put(static_cast<char>(cp));
        } else if (cp < 0x800) {
            sink.Put(static_cast<char>(0xC0 | (cp >> 6)));
            sink.Put(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // U+20AC is split into 2, 0x02 and 0x2C and becomes E2 82 AC.
            sink.Put(static_cast<char>(0xE0 | (cp >> 12)));
            sink.Put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            sink.Put(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            sink.Put(static_cast<char>(0xF0 | (cp >> 18)));
            sink.Put(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            sink.Put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            sink.Put(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
}

template <class Sink>
Result EncodeIcu(const CodePage& page, const WCHAR* s, size_t n, const DefaultChar& dflt,
                 bool& used, Sink& sink) {
    UConverter* converter = t_converters.Get(page);
    if (!converter)
        return Result::Failed;
    ucnv_reset(converter);
    FromWideContext ctx{{dflt.bytes[0], dflt.bytes[1]}, dflt.length};
    UErrorCode error = U_ZERO_ERROR;
    ucnv_setFromUCallBack(converter, FromWideCallback, &ctx, nullptr, nullptr, &error);
    const UChar* source = s;
    char buffer[2048];
    for (;;) {
        char* target = buffer;
        error = U_ZERO_ERROR;
        ucnv_fromUnicode(converter, &target, buffer + std::size(buffer), &source, s + n, nullptr,
                         TRUE, &error);
        for (const char* p = buffer; p < target; ++p)
            sink.Put(*p);
        if (error != U_BUFFER_OVERFLOW_ERROR)
            break;
    }
    // Adds to what the caller already has, as EncodeOverlaid comes here once for each run.
    used = used || ctx.used;
    return U_FAILURE(error) ? Result::Failed : Result::Ok;
}

// Units named by an overlay are written as their byte, and the stretches between them go through
// ICU. No overlay unit is a surrogate, so a cut never separates a pair. On page 932, U+F8F0
// becomes the byte A0.
template <class Sink>
Result EncodeOverlaid(const CodePage& page, const WCHAR* s, size_t n, const DefaultChar& dflt,
                      bool& used, Sink& sink) {
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto overlay =
            std::find_if(page.overlayUnits.begin(), page.overlayUnits.end(),
                         [&](const std::pair<WCHAR, BYTE>& o) { return o.first == s[i]; });
        if (overlay == page.overlayUnits.end())
            continue;
        if (i > start && EncodeIcu(page, s + start, i - start, dflt, used, sink) != Result::Ok)
            return Result::Failed;
        sink.Put(static_cast<char>(overlay->second));
        start = i + 1;
    }
    if (n > start)
        return EncodeIcu(page, s + start, n - start, dflt, used, sink);
    return Result::Ok;
}

// used is only ever set to true here, never cleared, so the caller must start it at false. UTF-8
// leaves it alone.
template <class Sink>
Result Encode(const CodePage& page, const WCHAR* s, size_t n, const DefaultChar& dflt, bool& used,
              Sink& sink) {
    switch (page.kind) {
        case Kind::SingleByte:
            EncodeSingleByte(page, s, n, dflt, used, sink);
            return Result::Ok;
        case Kind::Utf8:
            EncodeUtf8(s, n, sink);
            return Result::Ok;
        case Kind::MultiByte:
        case Kind::Utf7:
            if (page.asciiCompatible && std::all_of(s, s + n, [](WCHAR c) { return c < 0x80; })) {
                for (size_t i = 0; i < n; ++i)
                    sink.Put(static_cast<char>(s[i]));
                return Result::Ok;
            }
            if (page.overlaid)
                return EncodeOverlaid(page, s, n, dflt, used, sink);
            return EncodeIcu(page, s, n, dflt, used, sink);
    }
    return Result::Failed;
}

DefaultChar PageDefaultChar(const CodePage& page) {
    return {{static_cast<char>(page.defaultChar), 0}, 1};
}

int Fail(DWORD error) {
    SetLastError(error);
    return 0;
}

} // namespace

UINT GetACP() {
    return AnsiPage().number;
}

UINT GetOEMCP() {
    return kOemCodePage;
}

BOOL SetAnsiCodePage(UINT codePage) {
    // UTF-7 is no 8-bit text encoding: ASCII bytes would not stand for themselves.
    if (codePage == CP_UTF7)
        return FALSE;
    // Looks in the table only, so CP_ACP and CP_OEMCP are refused.
    const CodePage* page = FindCodePage(codePage);
    if (!page)
        return FALSE;
    // Conversions already running keep the page they began with, which stays valid because pages
    // are never freed.
    g_ansiPage.store(page, std::memory_order_release);
    return TRUE;
}

// Tries to build the page, so a number in the table is still invalid if ICU lacks its converter.
// CP_ACP and CP_OEMCP are not accepted here.
BOOL IsValidCodePage(UINT codePage) {
    return FindCodePage(codePage) ? TRUE : FALSE;
}

BOOL EnumSystemCodePagesA(CODEPAGE_ENUMPROCA proc, DWORD flags) {
    if (!proc || flags != CP_INSTALLED) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<UINT> numbers;
    for (const CodePageEntry& entry : kCodePages)
        if (FindCodePage(entry.number))
            numbers.push_back(entry.number);
    std::sort(numbers.begin(), numbers.end());
    for (UINT number : numbers) {
        std::string text = std::to_string(number);
        // text is valid only during the call. A false result ends the enumeration, which still
        // counts as a success.
        if (!proc(text.data()))
            break;
    }
    return TRUE;
}

BOOL GetCPInfo(UINT codePage, CPINFO* info) {
    const CodePage* page = ResolveCodePage(codePage);
    if (!page || !info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *info = CPINFO{};
    info->MaxCharSize = page->maxCharSize;
    info->DefaultChar[0] = page->defaultChar;
    // Lead bytes as (first, last) ranges, ended by a zero pair.
    UINT slot = 0;
    // The bound keeps two bytes back for the closing zero pair: with MAX_LEADBYTES at 12, at most
    // five ranges fit. Leads 0x81-0x9F and 0xE0-0xFC are stored as 81 9F E0 FC 00 00.
    for (int b = 0; b < 256 && slot + 2 < MAX_LEADBYTES;) {
        if (!page->lead[b]) {
            ++b;
            continue;
        }
        int last = b;
        while (last + 1 < 256 && page->lead[last + 1])
            ++last;
        info->LeadByte[slot++] = static_cast<BYTE>(b);
        info->LeadByte[slot++] = static_cast<BYTE>(last);
        b = last + 1;
    }
    return TRUE;
}

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE byte) {
    const CodePage* page = ResolveCodePage(codePage);
    if (!page) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return page->lead[byte] ? TRUE : FALSE;
}

BOOL IsDBCSLeadByte(BYTE byte) {
    return AnsiPage().lead[byte] ? TRUE : FALSE;
}

// Returns the number of units written or, with outSize 0, the number needed. MB_ERR_INVALID_CHARS
// is the one flag that has an effect.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR out,
                        int outSize) {
    const CodePage* page = ResolveCodePage(codePage);
    // Conversion in place is refused, as output would overwrite input not yet read.
    if (!page || !text || length == 0 || length < -1 || outSize < 0 || (outSize > 0 && !out) ||
        static_cast<const void*>(text) == static_cast<const void*>(out))
        return Fail(ERROR_INVALID_PARAMETER);
    // With -1 the terminator is converted and counted too: "abc" gives 4.
    size_t n = length == -1 ? std::strlen(text) + 1 : static_cast<size_t>(length);
    BufferSink<WCHAR> sink{out, static_cast<size_t>(outSize)};
    switch (Decode(*page, text, n, (flags & MB_ERR_INVALID_CHARS) != 0, sink)) {
        case Result::Ok:
            break;
        case Result::Invalid:
            return Fail(ERROR_NO_UNICODE_TRANSLATION);
        case Result::Failed:
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (sink.length > static_cast<size_t>(INT_MAX))
        return Fail(ERROR_INVALID_PARAMETER);
    // By now the buffer holds as much of the output as fitted.
    if (outSize > 0 && sink.length > static_cast<size_t>(outSize))
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    return static_cast<int>(sink.length);
}

// Mirrors MultiByteToWideChar; the flags are not looked at.
int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR text, int length, LPSTR out, int outSize,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar) {
    const CodePage* page = ResolveCodePage(codePage);
    if (!page || !text || length == 0 || length < -1 || outSize < 0 || (outSize > 0 && !out) ||
        static_cast<const void*>(text) == static_cast<const void*>(out))
        return Fail(ERROR_INVALID_PARAMETER);
    // As Win32: the Unicode pages have no default character to report.
    if ((page->kind == Kind::Utf8 || page->kind == Kind::Utf7) && (defaultChar || usedDefaultChar))
        return Fail(ERROR_INVALID_PARAMETER);
    DefaultChar dflt = PageDefaultChar(*page);
    if (defaultChar) {
        dflt.bytes[0] = defaultChar[0];
        // The caller's second byte counts only after a lead byte, since otherwise it is just the
        // next character or the terminator of its string.
        if (page->lead[static_cast<BYTE>(defaultChar[0])] && defaultChar[1] != '\0') {
            dflt.bytes[1] = defaultChar[1];
            dflt.length = 2;
        }
    }
    size_t n = 0;
    if (length == -1) {
        while (text[n] != 0)
            ++n;
        ++n;
    } else {
        n = static_cast<size_t>(length);
    }
    bool used = false;
    BufferSink<char> sink{out, static_cast<size_t>(outSize)};
    // Set before the conversion so that a failed one leaves a defined value.
    if (usedDefaultChar)
        *usedDefaultChar = FALSE;
    if (Encode(*page, text, n, dflt, used, sink) != Result::Ok)
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    if (usedDefaultChar)
        *usedDefaultChar = used ? TRUE : FALSE;
    if (sink.length > static_cast<size_t>(INT_MAX))
        return Fail(ERROR_INVALID_PARAMETER);
    if (outSize > 0 && sink.length > static_cast<size_t>(outSize))
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    return static_cast<int>(sink.length);
}

namespace platform_internal {

// Adds to out without clearing it. Not strict, so unreadable bytes become the default unit or
// U+FFFD.
void AppendAnsiAsWide(std::u16string& out, const char* text, size_t length) {
    StringSink<WCHAR> sink{out};
    Decode(AnsiPage(), text, length, false, sink);
}

void AppendWideAsAnsi(std::string& out, const WCHAR* text, size_t length) {
    const CodePage& page = AnsiPage();
    StringSink<char> sink{out};
    bool used = false;
    Encode(page, text, length, PageDefaultChar(page), used, sink);
}

// Gives how much of the text, from its start, consists of whole characters, judged by lead bytes
// alone and not by whether the bytes after them fit. On page 932, 41 83 gives 1, because 83 still
// needs a second byte.
size_t AnsiWholeCharPrefix(const char* text, size_t length) {
    const CodePage& page = AnsiPage();
    const BYTE* s = reinterpret_cast<const BYTE*>(text);
    if (page.kind == Kind::MultiByte) {
        size_t i = 0;
        while (i < length) {
            size_t size = page.lead[s[i]] ? 2 : 1;
            if (i + size > length)
                break;
            i += size;
        }
        return i;
    }
    if (page.kind == Kind::Utf8) {
        size_t i = 0;
        while (i < length) {
            BYTE b = s[i];
            // Continuation bytes met out of place count as one byte each, so the scan always moves
            // on. E2 82 alone gives 0, as three bytes are due.
            size_t size = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            if (i + size > length)
                break;
            i += size;
        }
        return i;
    }
    // In a single-byte page each byte is whole, and UTF-7 cannot be the ANSI page.
    return length;
}

namespace {

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<BYTE>(c) < 0x80; });
}

const CodePage& Utf8Page() {
    // Cannot be null: UTF-8 is in the table and is built without ICU.
    return *FindCodePage(CP_UTF8);
}

} // namespace

std::string AnsiNameToSystem(std::string_view name) {
    if (IsAscii(name))
        return std::string(name);
    std::u16string wide;
    StringSink<WCHAR> wideSink{wide};
    Decode(AnsiPage(), name.data(), name.size(), false, wideSink);
    std::string out;
    StringSink<char> sink{out};
    EncodeUtf8(wide.data(), wide.size(), sink);
    return out;
}

// The result is not always exact: characters the ANSI page lacks become its default character, so
// different names can end up the same.
std::string SystemNameToAnsi(std::string_view name) {
    if (IsAscii(name))
        return std::string(name);
    std::u16string wide;
    StringSink<WCHAR> wideSink{wide};
    Decode(Utf8Page(), name.data(), name.size(), false, wideSink);
    const CodePage& page = AnsiPage();
    std::string out;
    StringSink<char> sink{out};
    bool used = false;
    Encode(page, wide.data(), wide.size(), PageDefaultChar(page), used, sink);
    return out;
}

// The reference stays valid for the life of the process but describes the page in force at the
// call; a later SetAnsiCodePage does not change it.
const std::array<bool, 256>& AnsiLeadBytes() {
    return AnsiPage().lead;
}

} // namespace platform_internal
