#pragma once

// CConfigObjectBitmap: a named bitmap kept in the configuration store, under a type its
// owner chooses, so that logos and style images are shared by every machine of a store.
//
// Object data (version 256): u32 version, i32 bitmap kind, then, for kind 0 only, the
// bitmap's stream record. A kind other than 0 carries no bitmap and draws nothing.
// Headers carry {170CB730-5710-11D3-9A96-00C04F7DD909} as their class id; loads do not
// check it.

#include "platform/Geometry.h"
#include "platform/Object.h"
#include "kolvane/ConfigStore.h"
#include "kolvane/Export.h"
#include "kolvane/ResultCode.h"
#include "tavrel/Dib.h"
#include "tavrel/StringW.h"

class CDC;
class CStream;

class KOLVANE_API CConfigObjectBitmap : public CObject {
    DECLARE_DYNAMIC(CConfigObjectBitmap)
public:
    // Empty name and bitmap, bitmap kind 0.
    explicit CConfigObjectBitmap(int storeType);
    CConfigObjectBitmap(const CConfigObjectBitmap& other);
    // Empties this object first; assigning an object to itself changes nothing.
    CConfigObjectBitmap& operator=(const CConfigObjectBitmap& other);
    ~CConfigObjectBitmap() override;

    StringW GetName() const { return m_name; }
    // Name and bitmap; the store type and bitmap kind stay.
    void Empty();
    // Bitmap kind 0, the first 31 units of the name, a copy of the bitmap; always TRUE.
    int InitNew(const WCHAR* name, const CDib& bitmap);
    void GetBitmap(CDib& bitmap) const;
    // Stretched into the rectangle, for bitmap kind 0 only.
    void Draw(CDC* dc, const CRect& rect);

    // As a new object, or replacing the stored one: the store's result.
    resultCode Create(CConfigStore* store) const;
    resultCode Save(CConfigStore* store) const;
    // The object of the first 31 units of the name: the store's result when it has none;
    // code 6 when its data cannot be read (the name is then set, the bitmap may be
    // partly read).
    resultCode Load(CConfigStore* store, const WCHAR* name);

private:
    resultCode WriteStream(CStream& stream) const;
    resultCode ReadStream(CStream& stream);
    resultCode Store(CConfigStore* store, bool create) const;

    StringW m_name;
    int m_storeType;
    int m_bitmapKind;
    CDib m_bitmap;
};
