// The export service's and the NSML decoder's records. The first byte chooses the reader
// of the rest: an export-service profile, its field list, a transaction event, a sort
// order, a Unicode-to-string map or NSML settings from a stream; a profile loaded as the
// stored data of a configuration object; NSML settings from a property store whose sixteen
// values (of any type) come from the input. A record that reads, written, read and written
// again gives the same bytes. Nothing is printed: profiles carry FTP passwords.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "FuzzSupport.h"
#include "OneObjectStore.h"
#include "kolvane/NSMLDecodeConfig.h"
#include "kolvane/SortOrderData.h"
#include "kolvane/TransactionEvent.h"
#include "kolvane/UESProfileConfig.h"
#include "kolvane/UnicodeToStringMap.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/PropertyStore.h"

namespace {

// True means only that the callback finished without a CException: bytes left unread at the end do
// not count against the record. The exception arrives by pointer and has to be given up through
// Delete, or each rejected input would leak one. Exceptions of other types are not caught here and
// end the run.
bool ReadAll(const void* data, size_t size, const std::function<void(CStream&)>& read) {
    CMemoryStream stream(data, static_cast<int>(size));
    try {
        read(stream);
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

// The bytes are copied out by length, so zero bytes inside a record survive and the string
// outlives the stream. Nothing is caught here: an exception from a writer goes on to the caller,
// unlike a refusal while reading.
std::string Written(const std::function<void(CStream&)>& write) {
    CMemoryStream stream(256, 4096);
    write(stream);
    return std::string(static_cast<const char*>(stream.GetMemoryBufferPointer()), stream.GetSize());
}

// A record that reads into a fresh T writes bytes that read back to the same bytes.
template <class T, class Read, class Write>
void RoundTrip(const uint8_t* data, size_t size, Read read, Write write) {
    // Input that the reader refuses is an ordinary outcome, so the function returns before its
    // first check; the checks bind only records that were accepted.
    T first;
    if (!ReadAll(data, size, [&](CStream& s) { read(first, s); }))
        return;
    // The first writing is the reference, not the input, because the input may hold bytes after
    // the record that the reader never used.
    const std::string once = Written([&](CStream& s) { write(first, s); });
    T second;
    FUZZ_CHECK(ReadAll(once.data(), once.size(), [&](CStream& s) { read(second, s); }));
    FUZZ_CHECK(Written([&](CStream& s) { write(second, s); }) == once);
    // The copy constructor is held to the same bytes, so a written member that it failed to carry
    // over would show up here.
    T copy(first);
    FUZZ_CHECK(Written([&](CStream& s) { write(copy, s); }) == once);
}

// RoundTrip keeps its objects to itself, so the profile is read a second time from the same bytes
// to have one whose accessors can be called.
void Profile(const uint8_t* data, size_t size) {
    RoundTrip<CUESProfileConfig>(
        data, size, [](CUESProfileConfig& p, CStream& s) { p.ReadData(s); },
        [](const CUESProfileConfig& p, CStream& s) { p.WriteData(s); });
    CUESProfileConfig profile;
    if (!ReadAll(data, size, [&](CStream& s) { profile.ReadData(s); }))
        return;
    // The accessors stay inside the profile whatever it holds.
    for (unsigned short index = 0; index < 4; ++index) {
        CString host, user, password, folder;
        unsigned short port = 0;
        profile.FTPClient_GetHostInfo(index, host, port);
        profile.FTPClient_GetAuthInfo(index, user, password);
        profile.FTPClient_GetFolder(index, folder);
        (void)profile.FTPClient_AppendPromptID(index);
    }
    // The index is tried at both ends of the 32-bit range, 0 and 4,294,967,295, so the lookup must
    // cope with an index far beyond what a profile holds.
    CString name;
    profile.SegmentMethod_GetFileName(0, name);
    profile.SegmentMethod_GetFileName(0xFFFFFFFFu, name);
    (void)profile.ShutdownRemoveFiles();
    (void)profile.InitRemoveFiles();
}

// Works as RoundTrip does, but through Load and Save on a store: load, save, load that save into a
// fresh profile, save again and compare. Here a refused load is checked as well, in the else
// branch.
void StoredProfile(const uint8_t* data, size_t size) {
    fuzz::OneObjectStore store(data, size);
    CUESProfileConfig profile;
    if (profile.Load(&store, fuzz::kObjectName).Success()) {
        FUZZ_CHECK(profile.Save(&store, fuzz::kObjectName).Success());
        // This copy serves twice, as the data of the second store and as the value that the second
        // save is compared with.
        const std::string saved = store.saved;
        fuzz::OneObjectStore again(reinterpret_cast<const uint8_t*>(saved.data()), saved.size());
        CUESProfileConfig reloaded;
        FUZZ_CHECK(reloaded.Load(&again, fuzz::kObjectName).Success());
        FUZZ_CHECK(reloaded.Save(&again, fuzz::kObjectName).Success());
        FUZZ_CHECK(again.saved == saved);
    } else {
        // A failed load leaves the defaults.
        const CUESProfileConfig defaults;
        // The two profiles are compared through their written bytes, so a member that a failed
        // load changed is noticed only if WriteData writes it.
        FUZZ_CHECK(Written([&](CStream& s) { profile.WriteData(s); }) ==
                   Written([&](CStream& s) { defaults.WriteData(s); }));
    }
}

// After the round trip the same bytes are used in two roles, once as the map's record and once as
// the text that is converted.
void Map(const uint8_t* data, size_t size) {
    RoundTrip<CUnicodeToStringMap>(
        data, size, [](CUnicodeToStringMap& m, CStream& s) { m.ReadStream(s); },
        [](const CUnicodeToStringMap& m, CStream& s) { m.WriteStream(s); });
    CUnicodeToStringMap map;
    if (!ReadAll(data, size, [&](CStream& s) { map.ReadStream(s); }))
        return;
    // The bytes as UTF-16 text through the map.
    StringW text;
    // Each pair is taken low byte first, so 0x41 0x00 becomes the unit 0x0041, "A". The limit of
    // 512 bytes keeps the text to 256 units, and an odd last byte is dropped.
    for (size_t i = 0; i + 1 < size && i < 512; i += 2)
        text += static_cast<WCHAR>(data[i] | (data[i + 1] << 8));
    map.Enable(1);
    map.Convert(text);
}

// Values of the sixteen names (and a few others), each of a type the input chooses.
void NsmlFromPropertyStore(const uint8_t* data, size_t size) {
    // The order of this table is part of the input format, because names draw their values from
    // the input in turn. The last two entries repeat "Locale" and "Marker String" in another case,
    // so one store can be given both spellings with different types.
    static const char* const kNames[] = {"Code Page",
                                         "Locale",
                                         "Skip Float Files",
                                         "Skip No Number Files",
                                         "Skip No Title Files",
                                         "Force Script Column Uppercase",
                                         "Force Other Columns Uppercase",
                                         "Suppress More Than Returns",
                                         "Strip Extra Spaces",
                                         "Convert Tabs To Spaces",
                                         "HRSpace to HRTab",
                                         "Double Spaces",
                                         "Convert From UTF8",
                                         "Marker String",
                                         "Strip Not Prompted",
                                         "Prompt Not Prompted",
                                         "LOCALE",
                                         "marker string"};
    fuzz::Input input(data, size);
    CPropertyStore store;
    for (const char* name : kNames) {
        // When the input runs out, the remaining names stay unset, so a short input tests a partly
        // filled store.
        if (input.Empty())
            break;
        // A selector of 9 gives 9 % 6 = 3, a text value. Remainder 0 leaves the name out of the
        // store, and 5 is the one that reaches the default branch.
        switch (input.Byte() % 6) {
            case 0:
                break;
            case 1:
                store.SetValue(name, static_cast<int>(input.Number()));
                break;
            case 2:
                store.SetValue(name, static_cast<unsigned int>(input.Number()));
                break;
            case 3:
                store.SetValue(name, input.Text(256).c_str());
                break;
            case 4: {
                // The bytes are held in a local because pointer and length must come from the same
                // draw; a second call to Text would take further input.
                const std::string bytes = input.Text(64);
                store.SetBinaryValue(name, bytes.data(), static_cast<DWORD>(bytes.size()));
                break;
            }
            default:
                // The shift binds tighter than the "or", so one number fills the upper half and
                // the other the lower: 1 above and 2 below give 0x0000000100000002.
                store.SetValue(name, static_cast<ULONGLONG>(input.Number()) << 32 | input.Number());
                break;
        }
    }
    CNSMLDecodeConfig config;
    config.ReadFromPropertyStore(store);
    // What it wrote reads back to the same settings.
    CPropertyStore written;
    // Writing into a second, empty store matters: values left over from the input's store could
    // otherwise hide a setting that was not written.
    config.WriteToPropertyStore(written);
    CNSMLDecodeConfig back;
    back.ReadFromPropertyStore(written);
    FUZZ_CHECK(Written([&](CStream& s) { back.WriteStream(s); }) ==
               Written([&](CStream& s) { config.WriteStream(s); }));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input has no selector byte, and the upper limit keeps the size within an int, to
    // which ReadAll casts it.
    if (size == 0 || size > 0x7FFFFFFF)
        return 0;
    const uint8_t* rest = data + 1;
    const size_t left = size - 1;
    // A first byte of 10 gives 10 % 8 = 2, a transaction event; 7 is the remainder left to the
    // default. Changing the divisor or the case numbers changes what the inputs already in a
    // corpus test.
    switch (data[0] % 8) {
        case 0:
            Profile(rest, left);
            break;
        case 1:
            RoundTrip<CUESFieldList>(
                rest, left, [](CUESFieldList& l, CStream& s) { l.Read(s); },
                [](const CUESFieldList& l, CStream& s) { l.Write(s); });
            break;
        case 2: {
            RoundTrip<CTransactionEvent>(
                rest, left, [](CTransactionEvent& e, CStream& s) { e.ReadStream(s); },
                [](const CTransactionEvent& e, CStream& s) { e.WriteStream(s); });
            // A separate event is read because RoundTrip does not hand its own back; the two text
            // getters run only on an event that was accepted.
            CTransactionEvent event;
            if (ReadAll(rest, left, [&](CStream& s) { event.ReadStream(s); })) {
                (void)event.GetTransactionTypeString();
                (void)event.GetTransactionDateTimeString();
            }
            break;
        }
        case 3:
            RoundTrip<CSortOrderData>(
                rest, left, [](CSortOrderData& o, CStream& s) { o.ReadStream(s); },
                [](const CSortOrderData& o, CStream& s) { o.WriteStream(s); });
            break;
        case 4:
            Map(rest, left);
            break;
        case 5:
            RoundTrip<CNSMLDecodeConfig>(
                rest, left, [](CNSMLDecodeConfig& c, CStream& s) { c.ReadStream(s); },
                [](const CNSMLDecodeConfig& c, CStream& s) { c.WriteStream(s); });
            break;
        case 6:
            StoredProfile(rest, left);
            break;
        default:
            NsmlFromPropertyStore(rest, left);
            break;
    }
    return 0;
}
