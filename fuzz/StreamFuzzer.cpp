// Typed reads of CStream over arbitrary bytes, through a memory stream and a file stream,
// and the property store. The first bytes choose the reads; the rest is the stream. What
// one stream reads the other must read too, and every value read must come back the same
// after it is written and read again.

#include <variant>
#include <vector>

#include "FuzzSupport.h"
#include "platform/File.h"
#include "tavrel/FileStream.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/PropertyStore.h"
#include "tavrel/StringW.h"
#include "tavrel/Timecode.h"

namespace {

using WideArray = std::vector<std::u16string>;
using Value = std::variant<std::monostate, ULONGLONG, bool, std::u16string, std::string, CSize,
                           CPoint, CRect, GUID, WideArray, std::vector<BYTE>, DWORD>;

// Must equal the number of cases in ReadOne and WriteOne, numbered from 0. A kind without a case
// in ReadOne would leave monostate, which TypedReads takes for a refusal and stops at.
constexpr int kKinds = 14;

// Copies by length and not up to the first zero, so zero units inside the text survive for the
// comparison and for HasZero.
std::u16string Wide(const StringW& text) {
    return std::u16string(static_cast<const WCHAR*>(text), static_cast<size_t>(text.GetLength()));
}

// One typed read; the value, or monostate when the stream refused it.
Value ReadOne(CStream& stream, int kind) {
    // Starts as monostate and is assigned only after a read has returned, so a read that throws
    // leaves it that way, even if it had filled part of its local.
    Value value;
    fuzz::Guarded([&] {
        switch (kind) {
            case 0: {
                BYTE v;
                stream.read_uint8(v);
                // The integer kinds share the ULONGLONG alternative, so the value alone does not
                // tell its width; WriteOne needs the kind to write the same number of bytes back.
                value = ULONGLONG(v);
                break;
            }
            case 1: {
                WORD v;
                stream.read_uint16(v);
                value = ULONGLONG(v);
                break;
            }
            case 2: {
                DWORD v;
                stream.read_uint32(v);
                value = ULONGLONG(v);
                break;
            }
            case 3: {
                ULONGLONG v;
                stream.read_uint64(v);
                value = v;
                break;
            }
            case 4: {
                bool v;
                stream.read_bool(v);
                value = v;
                break;
            }
            case 5: {
                StringW v;
                stream.Read(v);
                value = Wide(v);
                break;
            }
            case 6: {
                StringA v;
                stream.Read(v);
                value = std::string(static_cast<const char*>(v), size_t(v.GetLength()));
                break;
            }
            case 7: {
                CSize v;
                stream.Read(v);
                value = v;
                break;
            }
            case 8: {
                CPoint v;
                stream.Read(v);
                value = v;
                break;
            }
            case 9: {
                CRect v;
                stream.Read(v);
                value = v;
                break;
            }
            case 10: {
                GUID v;
                stream.Read(v);
                value = v;
                break;
            }
            case 11: {
                CArray<StringW, const WCHAR*> v;
                stream.Read(v);
                // Copied into standard strings so that the variant's == compares the items one by
                // one.
                WideArray items;
                for (INT_PTR i = 0; i < v.GetSize(); ++i)
                    items.push_back(Wide(v[i]));
                value = items;
                break;
            }
            case 12: {
                CByteArray v;
                stream.Read(v);
                value = std::vector<BYTE>(v.GetData(), v.GetData() + v.GetSize());
                break;
            }
            case 13: {
                CTimecode v;
                v.ReadStream(stream);
                // Held as its DWORD form, from which WriteOne builds the timecode again.
                value = v.GetAsDWORD();
                break;
            }
        }
    });
    return value;
}

bool HasZero(const std::u16string& text) {
    return text.find(u'\0') != std::u16string::npos;
}

// The counterpart of ReadOne: value must hold the alternative ReadOne stores for this kind, or
// std::get throws. Monostate does not get here, as TypedReads returns on it.
void WriteOne(CStream& stream, int kind, const Value& value) {
    switch (kind) {
        case 0:
            // The narrowing loses nothing, since the number came from a BYTE read by the same
            // kind.
            stream.write_uint8(static_cast<BYTE>(std::get<ULONGLONG>(value)));
            break;
        case 1:
            stream.write_uint16(static_cast<WORD>(std::get<ULONGLONG>(value)));
            break;
        case 2:
            stream.write_uint32(static_cast<DWORD>(std::get<ULONGLONG>(value)));
            break;
        case 3:
            stream.write_uint64(std::get<ULONGLONG>(value));
            break;
        case 4:
            stream.write_bool(std::get<bool>(value));
            break;
        case 5:
            // Only a pointer is passed, so a text of 'a', zero, 'b' goes out as "a"; RoundTrips
            // excludes such values for this reason.
            stream.Write(reinterpret_cast<const WCHAR*>(std::get<std::u16string>(value).c_str()));
            break;
        case 6:
            stream.Write(std::get<std::string>(value).c_str());
            break;
        case 7:
            stream.Write(std::get<CSize>(value));
            break;
        case 8:
            stream.Write(std::get<CPoint>(value));
            break;
        case 9:
            stream.Write(std::get<CRect>(value));
            break;
        case 10:
            stream.Write(std::get<GUID>(value));
            break;
        case 11: {
            CArray<StringW, const WCHAR*> items;
            for (const std::u16string& item : std::get<WideArray>(value))
                items.Add(reinterpret_cast<const WCHAR*>(item.c_str()));
            stream.Write(items);
            break;
        }
        case 12: {
            CByteArray bytes;
            for (BYTE b : std::get<std::vector<BYTE>>(value))
                bytes.Add(b);
            stream.Write(bytes);
            break;
        }
        case 13:
            CTimecode(std::get<DWORD>(value)).WriteStream(stream);
            break;
    }
}

// Texts with a zero unit are written only up to it, and 8-bit texts pass the ANSI code
// page; such values are checked for not crashing, not for coming back.
bool RoundTrips(int kind, const Value& value) {
    if (kind == 5)
        return !HasZero(std::get<std::u16string>(value));
    if (kind == 6)
        return false;
    // One item with a zero unit excuses the whole array; an empty array must come back equal.
    if (kind == 11) {
        for (const std::u16string& item : std::get<WideArray>(value))
            if (HasZero(item))
                return false;
    }
    return true;
}

// Works in two phases: the same reads on both streams in step, then a write and reread of all the
// values. The second phase runs only when no read was refused, so values[i] belongs to kinds[i].
void TypedReads(fuzz::Input& input) {
    std::vector<int> kinds;
    // From 0 to 15 reads. A first byte of 35 gives 35 % 16 = 3, so three more bytes are taken as
    // kinds; one of 20 gives 20 % 14 = 6, an 8-bit text.
    size_t count = input.Byte() % 16;
    for (size_t i = 0; i < count; ++i)
        kinds.push_back(input.Byte() % kKinds);
    // Taken after the selectors, so they are not part of the stream's contents.
    std::string_view bytes = input.Rest();

    CMemoryStream memory(bytes.data(), static_cast<int>(bytes.size()));
    std::string path = fuzz::ScratchFile("stream");
    fuzz::WriteFile(path, bytes.data(), bytes.size());
    CFileStream file;
    FUZZ_CHECK(file.Open(path.c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0));

    std::vector<Value> values;
    for (int kind : kinds) {
        Value fromMemory = ReadOne(memory, kind);
        Value fromFile = ReadOne(file, kind);
        // Comparing variants compares the alternative as well, so one stream refusing what the
        // other accepts fails here.
        FUZZ_CHECK(fromMemory == fromFile);
        // Checked before the return below, so the streams must also stand at the same position
        // after a read both refused.
        FUZZ_CHECK(memory.GetCurrentPos() == file.GetCurrentPos());
        if (std::holds_alternative<std::monostate>(fromMemory))
            return;
        values.push_back(fromMemory);
    }
    file.Close();

    CMemoryStream written(256, 256);
    for (size_t i = 0; i < values.size(); ++i)
        WriteOne(written, kinds[i], values[i]);
    // The writes left the position at the end; the reads must start from the first value.
    written.SeekToPos(0);
    for (size_t i = 0; i < values.size(); ++i) {
        // Read even when the result is not compared, because the read moves the stream on to the
        // next value.
        Value again = ReadOne(written, kinds[i]);
        if (RoundTrips(kinds[i], values[i]))
            FUZZ_CHECK(again == values[i]);
    }
}

// The input is not compared with the first write, as it may hold the same properties in another
// form. The first write is the reference, and a second pass through a fresh store must reproduce
// it byte for byte.
void PropertyStore(fuzz::Input& input) {
    std::string_view bytes = input.Rest();
    CMemoryStream stream(bytes.data(), static_cast<int>(bytes.size()));
    CPropertyStore store;
    bool read = false;
    fuzz::Guarded([&] {
        store.ReadStream(stream);
        // Reached only if ReadStream returned; a store left half filled by a refusal is not
        // written.
        read = true;
    });
    if (!read)
        return;
    // What was read is written, read and written again: both writes must be equal.
    CMemoryStream first(256, 4096);
    store.WriteStream(first);
    CMemoryStream again(first.GetMemoryBufferPointer(), static_cast<int>(first.GetSize()));
    CPropertyStore copy;
    // Outside Guarded on purpose of the check: an exception over the store's own output is not
    // swallowed as a refusal of the input would be.
    copy.ReadStream(again);
    CMemoryStream second(256, 4096);
    copy.WriteStream(second);
    // Equal sizes come first, since the comparison below reads first's length from both buffers.
    FUZZ_CHECK(first.GetSize() == second.GetSize());
    FUZZ_CHECK(std::memcmp(first.GetMemoryBufferPointer(), second.GetMemoryBufferPointer(),
                           first.GetSize()) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    // The lowest bit picks the target and the byte is used up: 1 goes to the property store, 0 to
    // the typed reads.
    if (input.Byte() & 1)
        PropertyStore(input);
    else
        TypedReads(input);
    return 0;
}
