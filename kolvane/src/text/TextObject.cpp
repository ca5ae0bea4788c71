#include "kolvane/TextObject.h"

#include "kolvane/FieldWriteSink.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/Sort.h"

IMPLEMENT_DYNAMIC(CTextObject, CCriticalObject)

namespace {

// The stream a checksum is taken over: 8 KB to start, growing by as much.
constexpr int kChecksumStreamSize = 8192;

} // namespace

int CTextObject::CalculateFieldsDirect(CFieldStore& fields) {
    CDirectFieldStoreWriteSink sink(&fields);
    return CalculateFields(fields, &sink);
}

DWORD CTextObject::CalculateChecksum() {
    CMemoryStream stream(kChecksumStreamSize, kChecksumStreamSize);
    WriteStream(stream);
    return Adler32Checksum(static_cast<const BYTE*>(stream.GetMemoryBufferPointer()),
                           stream.GetSize());
}
