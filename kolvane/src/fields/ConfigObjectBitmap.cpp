/*
 * Wraps a bitmap as a named object of a configuration store. Create and Save both go through
 * Store, which streams version, kind and bitmap and puts the name and class id into the object's
 * header. Load fetches the stream by name and reads it back in the same order. Reading throws on
 * an unknown version, and Load turns that into a result.
 */
#include "kolvane/ConfigObjectBitmap.h"

#include "KolvaneStrings.h"
#include "platform/Dc.h"
#include "tavrel/ChainedException.h"
#include "tavrel/MemoryStream.h"

IMPLEMENT_DYNAMIC(CConfigObjectBitmap, CObject)

namespace {

constexpr DWORD kBitmapObjectVersion = 256;
constexpr int kBitmapKindCarried = 0;
// Bitmaps are large: written in 32 KB steps; reads grow as the store fills the stream.
constexpr int kWriteStreamStep = 32768;
constexpr int kReadStreamStep = 4096;

const GUID kBitmapObjectClassId = {
    0x170CB730, 0x5710, 0x11D3, {0x9A, 0x96, 0x00, 0xC0, 0x4F, 0x7D, 0xD9, 0x09}};

// Null counts as empty, and longer names are cut to the store's limit, so InitNew and Load arrive
// at the same name.
StringW FirstNameUnits(const WCHAR* name) {
    return StringW(name != nullptr ? name : u"").Left(kConfigObjectNameUnits);
}

} // namespace

CConfigObjectBitmap::CConfigObjectBitmap(int storeType)
    : m_storeType(storeType), m_bitmapKind(kBitmapKindCarried) {}

CConfigObjectBitmap::CConfigObjectBitmap(const CConfigObjectBitmap& other)
    : CObject(), m_name(other.m_name), m_storeType(other.m_storeType),
      m_bitmapKind(other.m_bitmapKind) {
    m_bitmap.CopyFrom(other.m_bitmap);
}

CConfigObjectBitmap& CConfigObjectBitmap::operator=(const CConfigObjectBitmap& other) {
    // Needed because Empty would wipe the source before it is copied.
    if (this == &other)
        return *this;
    Empty();
    m_name = other.m_name;
    m_storeType = other.m_storeType;
    m_bitmapKind = other.m_bitmapKind;
    m_bitmap.CopyFrom(other.m_bitmap);
    return *this;
}

CConfigObjectBitmap::~CConfigObjectBitmap() = default;

// The store type and the kind stay, so an emptied object can be loaded again from the same type.
void CConfigObjectBitmap::Empty() {
    m_name.Empty();
    m_bitmap.Empty();
}

int CConfigObjectBitmap::InitNew(const WCHAR* name, const CDib& bitmap) {
    m_bitmapKind = kBitmapKindCarried;
    m_name = FirstNameUnits(name);
    m_bitmap.CopyFrom(bitmap);
    return TRUE;
}

void CConfigObjectBitmap::GetBitmap(CDib& bitmap) const {
    bitmap.CopyFrom(m_bitmap);
}

void CConfigObjectBitmap::Draw(CDC* dc, const CRect& rect) {
    if (m_bitmapKind != kBitmapKindCarried || dc == nullptr)
        return;
    m_bitmap.StretchBitmap(dc->GetSafeHdc(), rect);
}

resultCode CConfigObjectBitmap::WriteStream(CStream& stream) const {
    stream.write_DWORD(kBitmapObjectVersion);
    stream.write_int32(m_bitmapKind);
    // Another kind is written as version and kind alone; ReadStream decides by the same test
    // whether a bitmap follows.
    if (m_bitmapKind == kBitmapKindCarried)
        m_bitmap.WriteStream(stream);
    return resultCode();
}

resultCode CConfigObjectBitmap::ReadStream(CStream& stream) {
    DWORD version = 0;
    stream.read_DWORD(version);
    if (version != kBitmapObjectVersion)
        ThrowInvalidVersionException("CConfigObjectBitmap", version, kBitmapObjectVersion);
    LONG kind = 0;
    stream.read_int32(kind);
    m_bitmapKind = kind;
    if (m_bitmapKind == kBitmapKindCarried)
        m_bitmap.ReadStream(stream);
    return resultCode();
}

resultCode CConfigObjectBitmap::Store(CConfigStore* store, bool create) const {
    if (store == nullptr)
        return resultCode::MakeBugCheck("CConfigObjectBitmap::Store", __FILE__, __LINE__,
                                        u"no store");
    CMemoryStream stream(kWriteStreamStep, kWriteStreamStep);
    // A failure here returns before the store is touched.
    resultCode result = WriteStream(stream);
    if (result.Failed())
        return result;
    sConfigObjectHeader header;
    InitConfigObjectHeader(header, m_name);
    header.classId = kBitmapObjectClassId;
    return create ? store->CreateObject(m_storeType, header, stream)
                  : store->SaveObject(m_storeType, header, stream);
}

resultCode CConfigObjectBitmap::Create(CConfigStore* store) const {
    return Store(store, true);
}

resultCode CConfigObjectBitmap::Save(CConfigStore* store) const {
    return Store(store, false);
}

// The object is emptied first, so a failed lookup leaves it without name or bitmap.
resultCode CConfigObjectBitmap::Load(CConfigStore* store, const WCHAR* name) {
    Empty();
    if (store == nullptr)
        return resultCode::MakeBugCheck("CConfigObjectBitmap::Load", __FILE__, __LINE__,
                                        u"no store");
    const StringW wanted = FirstNameUnits(name);
    CMemoryStream stream(kReadStreamStep, kReadStreamStep);
    sConfigObjectHeader header;
    resultCode result = store->GetObjectA(m_storeType, wanted, header, stream);
    if (result.Failed())
        return result;
    // Set before reading, because the error result below reports it.
    m_name = wanted;
    try {
        // The store has just filled the stream, so reading has to start again at the front.
        stream.SeekToPos(0);
        ReadStream(stream);
    } catch (CException* e) {
        // The cause is taken from the exception before Delete releases it; its extra data goes
        // into the corrupt-object result.
        resultCode cause = resultCode::FromException(rcObjectCorrupt, e);
        e->Delete();
        return resultCode(rcObjectCorrupt, resultCode::ResID(IDS_CONFIG_OBJECT_BITMAP), m_name,
                          cause.GetExtraData());
    }
    return resultCode();
}
