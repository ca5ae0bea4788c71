#pragma once

// CBitmapDrawCache: the bitmap resources that script text shows as small pictures, each
// loaded once by resource id and drawn from memory afterwards. One cache serves the
// process (GetBitmapDrawCache); it is made when the library is loaded, with a memory
// context compatible with the screen in whose format the resources are converted, and
// it keeps every bitmap until the library is unloaded. Used from the user-interface
// thread only: it takes no lock.

#include "platform/Collections.h"
#include "platform/Dc.h"
#include "platform/Geometry.h"
#include "platform/Object.h"
#include "tavrel/Export.h"

class CDib;

class TAVREL_API CBitmapDrawCache : public CObject {
    DECLARE_DYNAMIC(CBitmapDrawCache)
public:
    CBitmapDrawCache();
    ~CBitmapDrawCache() override;
    CBitmapDrawCache(const CBitmapDrawCache&) = delete;
    CBitmapDrawCache& operator=(const CBitmapDrawCache&) = delete;

    // Loads the resource and keeps it (in place of one kept before); FALSE, keeping
    // nothing new, when it cannot be loaded.
    int CacheBitmap(unsigned int id);
    int IsBitmapCached(unsigned int id);
    // The kept bitmap, loaded first when missing and load is set; null when there is none.
    CDib* GetBitmap(unsigned int id, int load);
    // (0, 0) when there is none.
    CSize GetBitmapSize(unsigned int id, int load);
    // Draw nothing when the bitmap cannot be loaded.
    void DrawBitmap(CDC& dc, unsigned int id, CPoint at);
    // Stretched to fill rect exactly.
    void DrawBitmapCentreVertically(CDC& dc, unsigned int id, const CRect& rect);

private:
    CMap<unsigned int, unsigned int, CDib*, CDib*> m_bitmaps;
    CDC m_memoryDC;
};

TAVREL_API CBitmapDrawCache& GetBitmapDrawCache();
