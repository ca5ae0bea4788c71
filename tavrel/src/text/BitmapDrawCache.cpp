/*
 * Keeps bitmaps loaded from resources in one process-wide map, keyed by resource id, which owns
 * them. A draw or size request looks the id up and, on a miss, loads it through the cache's own
 * memory DC before using it. An id that fails to load is not remembered, so nothing is drawn and
 * the next request that may load tries again.
 */
#include "tavrel/BitmapDrawCache.h"

#include <memory>

#include "platform/Exception.h"
#include "tavrel/Dib.h"

IMPLEMENT_DYNAMIC(CBitmapDrawCache, CObject)

namespace {

CBitmapDrawCache g_bitmapDrawCache;

} // namespace

CBitmapDrawCache& GetBitmapDrawCache() {
    return g_bitmapDrawCache;
}

CBitmapDrawCache::CBitmapDrawCache() {
    m_memoryDC.CreateCompatibleDC(nullptr);
}

CBitmapDrawCache::~CBitmapDrawCache() {
    for (POSITION position = m_bitmaps.GetStartPosition(); position != nullptr;) {
        unsigned int id;
        CDib* dib;
        m_bitmaps.GetNextAssoc(position, id, dib);
        delete dib;
    }
    m_bitmaps.RemoveAll();
}

int CBitmapDrawCache::CacheBitmap(unsigned int id) {
    auto dib = std::make_unique<CDib>();
    try {
        dib->LoadBitmapResource(id, m_memoryDC);
    } catch (CException* e) {
        // A missing picture is simply not drawn.
        e->Delete();
        return FALSE;
    }
    // The old picture goes only once the new one has loaded, so a failed reload leaves the earlier
    // entry in place. A pointer from GetBitmap is good until its id is cached again.
    CDib* previous = nullptr;
    if (m_bitmaps.Lookup(id, previous))
        delete previous;
    m_bitmaps.SetAt(id, dib.release());
    return TRUE;
}

int CBitmapDrawCache::IsBitmapCached(unsigned int id) {
    CDib* dib = nullptr;
    return m_bitmaps.Lookup(id, dib);
}

CDib* CBitmapDrawCache::GetBitmap(unsigned int id, int load) {
    CDib* dib = nullptr;
    if (m_bitmaps.Lookup(id, dib))
        return dib;
    if (load && CacheBitmap(id) && m_bitmaps.Lookup(id, dib))
        return dib;
    return nullptr;
}

CSize CBitmapDrawCache::GetBitmapSize(unsigned int id, int load) {
    CDib* dib = GetBitmap(id, load);
    if (dib == nullptr)
        return CSize(0, 0);
    return CSize(dib->GetSize());
}

void CBitmapDrawCache::DrawBitmap(CDC& dc, unsigned int id, CPoint at) {
    if (CDib* dib = GetBitmap(id, TRUE))
        dib->DrawBitmap(dc.m_hDC, at);
}

void CBitmapDrawCache::DrawBitmapCentreVertically(CDC& dc, unsigned int id, const CRect& rect) {
    if (CDib* dib = GetBitmap(id, TRUE))
        dib->StretchBitmap(dc.m_hDC, rect);
}
