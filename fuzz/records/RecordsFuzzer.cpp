// Arbitrary bytes as a short message, a queue export record list, an item-link list and a
// location descriptor, and as raw session-id records searched with IsPresent. A record
// that reads is written, read back and written again: both writes must be the same bytes
// (the first write already drops what does not travel, such as units after a zero).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"
#include "kolvane/ItemLinks.h"
#include "kolvane/QueueExportRecordList.h"
#include "kolvane/SessionID.h"
#include "kolvane/ShortMessage.h"
#include "tavrel/MemoryStream.h"

namespace {

template <class T> bool ReadAll(T& target, const uint8_t* data, size_t size) {
    CMemoryStream stream(data, static_cast<int>(size));
    try {
        target.ReadStream(stream);
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

template <class T> void RoundTrip(const T& source, T& again) {
    CMemoryStream first(256, 4096);
    source.WriteStream(first);
    FUZZ_CHECK(ReadAll(again, static_cast<const uint8_t*>(first.GetMemoryBufferPointer()),
                       first.GetSize()));
    CMemoryStream second(256, 4096);
    again.WriteStream(second);
    FUZZ_CHECK(second.GetSize() == first.GetSize());
    FUZZ_CHECK(std::memcmp(first.GetMemoryBufferPointer(), second.GetMemoryBufferPointer(),
                           first.GetSize()) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x7FFFFFFF)
        return 0;

    CShortMessage message;
    if (ReadAll(message, data, size)) {
        CShortMessage again;
        RoundTrip(message, again);
        FUZZ_CHECK(again.GetClass() == message.GetClass());
        FUZZ_CHECK(again.GetTargetType() == message.GetTargetType());
        message.GetTargetTypeString();
    }

    CQueueExportRecordList list;
    if (ReadAll(list, data, size)) {
        CQueueExportRecordList again;
        RoundTrip(list, again);
        FUZZ_CHECK(again.GetCount() == list.GetCount());
        again.CompareRecords(list);
        list.GetSessionID().GetSessionType();
    }

    CItemLinkInfoObject links;
    if (ReadAll(links, data, size)) {
        CItemLinkInfoObject again;
        RoundTrip(links, again);
        FUZZ_CHECK(again.GetListCount() == links.GetListCount());
        if (links.GetListCount() > 0)
            links.DeleteAllListItemFromQueue(links.GetQueue(0));
    }

    CLocDescriptor descriptor;
    if (ReadAll(descriptor, data, size)) {
        CLocDescriptor again;
        RoundTrip(descriptor, again);
        static_cast<void>(again == descriptor);
    }

    // Raw records as a peer sends them: none need hold a terminator anywhere.
    CSessionIDArray ids;
    ids.SetFromData(data, static_cast<DWORD>(size));
    FUZZ_CHECK(static_cast<size_t>(ids.GetSize()) == size / CSessionID::kSize);
    for (int i = 0; i < ids.GetSize(); ++i) {
        const CSessionID id = ids[i];
        FUZZ_CHECK(ids.IsPresent(id));
        id.GetSessionType();
        id.GetText(4);
    }
    if (size >= CSessionID::kSize) {
        // The record that starts one byte in, compared against every whole record.
        CSessionIDArray shifted;
        shifted.SetFromData(data + 1, static_cast<DWORD>(size - 1));
        for (int i = 0; i < shifted.GetSize(); ++i)
            ids.IsPresent(shifted[i]);
    }
    return 0;
}
