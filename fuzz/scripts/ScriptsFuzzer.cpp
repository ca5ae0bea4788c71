// Arbitrary UTF-16 (byte pairs, little-endian) as script text through every scanner of the
// character classes (answers must lie inside the text) and through the readable form
// (the text must read back as it was, names on and off; the same units read as a
// readable text must not crash). The same bytes as a script state, a script line and a
// run of text items: a record that reads, written, read and written again gives the same
// bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"
#include "kolvane/MCItem.h"
#include "kolvane/SCTEntry.h"
#include "kolvane/ScriptCharClasses.h"
#include "kolvane/ScriptEscapes.h"
#include "kolvane/ScriptState.h"
#include "tavrel/MemoryStream.h"

namespace {

template <class Read> bool ReadAll(const void* data, size_t size, Read read) {
    CMemoryStream stream(data, static_cast<int>(size));
    try {
        read(stream);
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

bool SameBytes(const CMemoryStream& a, const CMemoryStream& b) {
    return a.GetSize() == b.GetSize() &&
           std::memcmp(a.GetMemoryBufferPointer(), b.GetMemoryBufferPointer(), a.GetSize()) == 0;
}

bool SameUnits(const StringW& a, const StringW& b) {
    return a.GetLength() == b.GetLength() &&
           std::memcmp(static_cast<const WCHAR*>(a), static_cast<const WCHAR*>(b),
                       sizeof(WCHAR) * static_cast<size_t>(a.GetLength())) == 0;
}

void Scanners(const StringW& text, uint32_t choice) {
    const int length = text.GetLength();
    const int first = chGetFirstLegalPos(text);
    FUZZ_CHECK(first >= 0 && first <= length);
    const int last = chGetLastLegalPos(text);
    FUZZ_CHECK(last >= 0 && last <= length);
    chHardStartString(text);
    chHardEndString(text);
    const int real = chStringHasRealData(text);
    const int count = chGetDataCharCount(text);
    FUZZ_CHECK(count >= 0 && count <= length && (count > 0) == (real != 0));
    const int lastWrap = chFindLastWrapPos(text);
    FUZZ_CHECK(lastWrap >= -1 && lastWrap < length);
    const int firstWrap = chFindFirstWrapPos(text);
    FUZZ_CHECK(firstWrap >= 0 && firstWrap <= length);
    // Positions from the input, inside the text and around it.
    const int from = static_cast<int>(choice % static_cast<uint32_t>(length + 3)) - 1;
    for (int atStart : {0, 1}) {
        const int hard = chFindHardChar(text, atStart, from);
        FUZZ_CHECK(hard == -1 || (hard >= from && hard < length));
    }
    int right = from;
    chSkipRightPastFormat(text, right);
    FUZZ_CHECK(right >= 0 && right <= length);
    int left = from;
    chSkipLeftPastFormat(text, left);
    FUZZ_CHECK(left >= 0 && left <= length);
}

void Readable(const StringW& text) {
    for (int useNames : {0, 1}) {
        StringW readable;
        StringW back;
        ConvertWideStringToUserWideString(text, readable, useNames);
        FUZZ_CHECK(ConvertUserWideStringToWideString(readable, back, useNames) == 0);
        FUZZ_CHECK(SameUnits(back, text));
        // The units themselves as typed text.
        ConvertUserWideStringToWideString(text, back, useNames);
    }
    CString hex;
    ConvertWideStringToHexString(text, hex);
    FUZZ_CHECK(hex.GetLength() == 5 * text.GetLength());
}

template <class Record> void RoundTrip(const uint8_t* data, size_t size) {
    Record record;
    if (!ReadAll(data, size, [&](CStream& s) { record.ReadStream(s); }))
        return;
    CMemoryStream first(256, 4096);
    record.WriteStream(first);
    Record again;
    FUZZ_CHECK(ReadAll(first.GetMemoryBufferPointer(), first.GetSize(),
                       [&](CStream& s) { again.ReadStream(s); }));
    CMemoryStream second(256, 4096);
    again.WriteStream(second);
    FUZZ_CHECK(SameBytes(first, second));
}

// Items one after another until the bytes run out; each that reads is copied, and the
// copies written.
void Items(const uint8_t* data, size_t size) {
    CMemoryStream stream(data, static_cast<int>(size));
    CMemoryStream first(256, 4096);
    int items = 0;
    try {
        while (items < 256) {
            CMCItem item;
            item.ReadStream(stream);
            const CMCItem copy(item);
            FUZZ_CHECK(copy.GetFlags().value == (copy.GetFlags().value & MC_ITEM_STREAM_MASK));
            FUZZ_CHECK(copy.GetCode() == item.GetCode());
            copy.WriteStream(first);
            ++items;
        }
    } catch (CException* e) {
        e->Delete();
    }
    CMemoryStream second(256, 4096);
    FUZZ_CHECK(ReadAll(first.GetMemoryBufferPointer(), first.GetSize(), [&](CStream& s) {
        for (int i = 0; i < items; ++i) {
            CMCItem item;
            item.ReadStream(s);
            item.WriteStream(second);
        }
    }));
    FUZZ_CHECK(SameBytes(first, second));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x7FFFFFFF)
        return 0;
    fuzz::Input input(data, size);
    const uint32_t choice = input.Number();
    const std::string_view rest = input.Rest();
    StringW text;
    const int units = static_cast<int>(rest.size() / 2);
    WCHAR* buffer = text.GetBufferSetLength(units);
    for (int i = 0; i < units; ++i)
        buffer[i] = static_cast<WCHAR>(static_cast<uint8_t>(rest[2 * i]) |
                                       static_cast<uint8_t>(rest[2 * i + 1]) << 8);
    text.ReleaseBuffer(units);
    Scanners(text, choice);
    Readable(text);

    RoundTrip<CScriptState>(data, size);
    RoundTrip<SCTEntry>(data, size);
    Items(data, size);
    return 0;
}
