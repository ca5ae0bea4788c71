/*
 * Wraps GDI objects and device contexts in C++ classes that release their handles on destruction.
 * Attach enters an object wrapper in a process-wide map from handle to owner, and Detach takes it
 * out again. Every FromHandle goes through Wrap, which looks for the owner in that map first and
 * otherwise hands out a temporary wrapper local to the thread. SelectObject relies on this to
 * return the previously selected object, which the caller should select back before destroying its
 * own. The paint, client and window contexts borrow their handle from a window, so their
 * destructors give it back and leave the base class nothing to delete.
 */
#include "platform/Dc.h"

#include <map>
#include <memory>
#include <mutex>

#include "gdi/GdiObjects.h"
#include "platform/Resources.h"

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CDC, CObject)

namespace {

// Wrappers that own their handles, so that selecting back returns the caller's object.
struct Permanent {
    // Guards the map, which all threads share. Hold it for every lookup or change.
    std::mutex lock;
    // The pointers do not own the wrappers. An entry is valid only because Detach, which the
    // destructor reaches through DeleteObject, removes it before the wrapper dies.
    std::map<HGDIOBJ, CGdiObject*> objects;
};

Permanent& Owners() {
    static Permanent* owners = new Permanent; // outlives every static destructor
    return *owners;
}

// Temporary wrappers of handles nobody owns, kept by the thread that asked, one per
// handle and kind, until the thread ends.
// A temporary wrapper never deletes the object it wraps.
struct Release {
    void operator()(CGdiObject* object) const {
        // The destructor of CGdiObject deletes whatever handle it still holds. With null in place
        // DeleteObject returns early and the GDI object survives.
        object->m_hObject = nullptr;
        delete object;
    }
};

template <typename T> T* Temporary(HGDIOBJ handle) {
    // Each T has its own map, so one handle asked for as CFont and as CGdiObject yields two
    // wrappers, each of the right type.
    thread_local std::map<HGDIOBJ, std::unique_ptr<T, Release>> temporaries;
    auto& slot = temporaries[handle];
    if (!slot) {
        slot.reset(new T);
        // Set directly and not through Attach, which would enter the wrapper in the owners' map as
        // if it owned the handle.
        slot->m_hObject = handle;
    }
    return slot.get();
}

// Finds the wrapper for a handle: null for a null handle, the owning wrapper if it is a T,
// otherwise this thread's temporary one. The lock is dropped before Temporary runs, since that
// touches only thread-local data.
template <typename T> T* Wrap(HGDIOBJ handle) {
    if (!handle)
        return nullptr;
    {
        Permanent& owners = Owners();
        std::lock_guard<std::mutex> hold(owners.lock);
        auto it = owners.objects.find(handle);
        // The owner may be of another type, for instance a plain CGdiObject holding a font. The
        // cast then gives null and the search falls through to a temporary wrapper of the wanted
        // type.
        if (it != owners.objects.end())
            if (T* object = dynamic_cast<T*>(it->second))
                return object;
    }
    return Temporary<T>(handle);
}

} // namespace

// ---- CGdiObject

CGdiObject::CGdiObject() : m_hObject(nullptr) {}

CGdiObject::~CGdiObject() {
    DeleteObject();
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ object) {
    return Wrap<CGdiObject>(object);
}

// Takes ownership of the handle. The wrapper must be empty, so call DeleteObject or Detach before
// using it again. The creating methods pass their GDI result straight in, so a failed creation
// arrives as null and comes out as FALSE.
BOOL CGdiObject::Attach(HGDIOBJ object) {
    if (m_hObject || !object)
        return FALSE;
    m_hObject = object;
    Permanent& owners = Owners();
    std::lock_guard<std::mutex> hold(owners.lock);
    owners.objects[object] = this;
    return TRUE;
}

// Gives up ownership without deleting the object: the caller now has to release the returned
// handle. On an empty wrapper it returns null.
HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ object = m_hObject;
    if (object) {
        Permanent& owners = Owners();
        std::lock_guard<std::mutex> hold(owners.lock);
        auto it = owners.objects.find(object);
        // Another wrapper may have attached the same handle later and replaced the entry, and
        // temporary wrappers have none. Only an entry that points here may go.
        if (it != owners.objects.end() && it->second == this)
            owners.objects.erase(it);
    }
    m_hObject = nullptr;
    return object;
}

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject)
        return FALSE;
    // Detach runs first, so the map entry is gone before GDI can reuse the handle value for a new
    // object.
    return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int size, LPVOID buffer) const {
    return ::GetObjectA(m_hObject, size, buffer);
}

// ---- CFont, CPen, CBrush, CBitmap

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight,
                       BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                       BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCSTR face) {
    return Attach(::CreateFontA(height, width, escapement, orientation, weight, italic, underline,
                                strikeOut, charSet, outPrecision, clipPrecision, quality,
                                pitchAndFamily, face));
}

BOOL CFont::CreateFontIndirect(const LOGFONTA* f) {
    if (!f)
        return FALSE;
    char face[LF_FACESIZE] = {};
    // Copies at most 31 of the 32 characters, so the zero-filled array stays terminated even if
    // the source name is not.
    for (int i = 0; i + 1 < LF_FACESIZE && f->lfFaceName[i]; ++i)
        face[i] = f->lfFaceName[i];
    return CreateFont(f->lfHeight, f->lfWidth, f->lfEscapement, f->lfOrientation, f->lfWeight,
                      f->lfItalic, f->lfUnderline, f->lfStrikeOut, f->lfCharSet, f->lfOutPrecision,
                      f->lfClipPrecision, f->lfQuality, f->lfPitchAndFamily, face);
}

CFont* CFont::FromHandle(HFONT font) {
    return Wrap<CFont>(font);
}

// A constructor cannot report failure: m_hObject is null afterwards if the pen could not be made.
// The brush constructor works the same way.
CPen::CPen(int style, int width, COLORREF color) {
    CreatePen(style, width, color);
}

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
    return Attach(::CreatePen(style, width, color));
}

CPen* CPen::FromHandle(HPEN pen) {
    return Wrap<CPen>(pen);
}

CBrush::CBrush(COLORREF color) {
    CreateSolidBrush(color);
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
    return Attach(::CreateSolidBrush(color));
}

CBrush* CBrush::FromHandle(HBRUSH brush) {
    return Wrap<CBrush>(brush);
}

// The bitmap takes the colour format of the given context. A new memory context holds a monochrome
// bitmap, so pass the window's or screen's context to get colours.
BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hAttribDC : nullptr, width, height));
}

BOOL CBitmap::LoadBitmap(UINT id) {
    return Attach(::LoadBitmapA(nullptr, reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(id))));
}

int CBitmap::GetBitmap(BITMAP* bitmap) const {
    return ::GetObjectA(m_hObject, sizeof(BITMAP), bitmap);
}

CBitmap* CBitmap::FromHandle(HBITMAP bitmap) {
    return Wrap<CBitmap>(bitmap);
}

// ---- CDC

CDC::CDC() : m_hDC(nullptr), m_hAttribDC(nullptr) {}

// Deletes only a context that is still attached. Derived classes whose handle belongs to a window
// must detach it in their own destructor, which runs before this one.
CDC::~CDC() {
    if (m_hDC)
        ::DeleteDC(Detach());
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
    // Checked before the call, because Attach would refuse the new context and nobody would then
    // delete it.
    if (m_hDC)
        return FALSE;
    return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr));
}

BOOL CDC::DeleteDC() {
    if (!m_hDC)
        return FALSE;
    return ::DeleteDC(Detach());
}

BOOL CDC::Attach(HDC dc) {
    if (m_hDC || !dc)
        return FALSE;
    // Both handles name the same context here. Drawing goes through m_hDC, while text measuring,
    // coordinate conversion and similar queries go through m_hAttribDC.
    m_hDC = dc;
    m_hAttribDC = dc;
    return TRUE;
}

HDC CDC::Detach() {
    HDC dc = m_hDC;
    m_hDC = nullptr;
    m_hAttribDC = nullptr;
    return dc;
}

// Returns the object that was selected before. Keep it and select it back before the new one is
// deleted. The typed overloads differ only in the type of wrapper they ask for.
CGdiObject* CDC::SelectObject(CGdiObject* object) {
    if (!object)
        return nullptr;
    return CGdiObject::FromHandle(::SelectObject(m_hDC, object->m_hObject));
}

CFont* CDC::SelectObject(CFont* font) {
    return font ? CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, font->m_hObject)))
                : nullptr;
}

CPen* CDC::SelectObject(CPen* pen) {
    return pen ? CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, pen->m_hObject)))
               : nullptr;
}

CBrush* CDC::SelectObject(CBrush* brush) {
    return brush ? CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, brush->m_hObject)))
                 : nullptr;
}

// GDI accepts a bitmap only in a memory context, and in one such context at a time.
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    return bitmap
               ? CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap->m_hObject)))
               : nullptr;
}

// Returns the previously selected object, not the stock one. Stock objects need no deletion.
CGdiObject* CDC::SelectStockObject(int object) {
    HGDIOBJ stock = ::GetStockObject(object);
    return stock ? CGdiObject::FromHandle(::SelectObject(m_hDC, stock)) : nullptr;
}

int CDC::SaveDC() {
    return ::SaveDC(m_hDC);
}

// Takes a value returned by SaveDC, or a negative count back from the current state: -1 restores
// the latest save.
BOOL CDC::RestoreDC(int saved) {
    return ::RestoreDC(m_hDC, saved);
}

COLORREF CDC::SetTextColor(COLORREF color) {
    return ::SetTextColor(m_hDC, color);
}

COLORREF CDC::SetBkColor(COLORREF color) {
    return ::SetBkColor(m_hDC, color);
}

COLORREF CDC::GetBkColor() const {
    return ::GetBkColor(m_hAttribDC);
}

int CDC::SetBkMode(int mode) {
    return ::SetBkMode(m_hDC, mode);
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* metrics) const {
    return ::GetTextMetricsA(m_hAttribDC, metrics);
}

// The size stays 0 by 0 if the measuring call fails.
CSize CDC::GetTextExtent(LPCSTR text, int count) const {
    SIZE size{0, 0};
    ::GetTextExtentPoint32A(m_hAttribDC, text, count, &size);
    return size;
}

CSize CDC::GetTextExtent(LPCWSTR text, int count) const {
    SIZE size{0, 0};
    ::GetTextExtentPoint32W(m_hAttribDC, text, count, &size);
    return size;
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCSTR text, UINT count,
                     const int* dx) {
    return ::ExtTextOutA(m_hDC, x, y, options, rect, text, count, dx);
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCWSTR text, UINT count,
                     const int* dx) {
    return ::ExtTextOutW(m_hDC, x, y, options, rect, text, count, dx);
}

CPoint CDC::MoveTo(int x, int y) {
    POINT previous{0, 0};
    ::MoveToEx(m_hDC, x, y, &previous);
    return previous;
}

CPoint CDC::MoveTo(POINT point) {
    return MoveTo(point.x, point.y);
}

BOOL CDC::LineTo(int x, int y) {
    return ::LineTo(m_hDC, x, y);
}

BOOL CDC::LineTo(POINT point) {
    return LineTo(point.x, point.y);
}

BOOL CDC::Polyline(const POINT* points, int count) {
    return ::Polyline(m_hDC, points, count);
}

BOOL CDC::Polygon(const POINT* points, int count) {
    return ::Polygon(m_hDC, points, count);
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom) {
    return ::Rectangle(m_hDC, left, top, right, bottom);
}

BOOL CDC::Rectangle(LPCRECT rect) {
    return rect && Rectangle(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL CDC::RoundRect(int left, int top, int right, int bottom, int width, int height) {
    return ::RoundRect(m_hDC, left, top, right, bottom, width, height);
}

// With DT_CALCRECT the call draws nothing and changes rect to fit the text.
int CDC::DrawText(LPCSTR text, int count, LPRECT rect, UINT format) {
    return ::DrawTextA(m_hDC, text, count, rect, format);
}

int CDC::DrawText(const CString& text, LPRECT rect, UINT format) {
    return ::DrawTextA(m_hDC, text, text.GetLength(), rect, format);
}

BOOL CDC::DrawFrameControl(LPRECT rect, UINT type, UINT state) {
    return ::DrawFrameControl(m_hDC, rect, type, state);
}

BOOL CDC::DrawEdge(LPRECT rect, UINT edge, UINT flags) {
    return ::DrawEdge(m_hDC, rect, edge, flags);
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop) {
    return ::PatBlt(m_hDC, x, y, width, height, rop);
}

CBrush* CDC::GetHalftoneBrush() {
    // A permanent wrapper: the temporary ones go when the thread idles.
    static CBrush* brush = [] {
        // Made once, on first use, and never destroyed. All callers share this wrapper, so none of
        // them may delete or detach it.
        auto* b = new CBrush;
        b->Attach(gdi::HalftoneBrush());
        return b;
    }();
    return brush;
}

void CDC::FillRect(LPCRECT rect, CBrush* brush) {
    if (brush)
        ::FillRect(m_hDC, rect, static_cast<HBRUSH>(brush->m_hObject));
}

void CDC::DrawFocusRect(LPCRECT rect) {
    ::DrawFocusRect(m_hDC, rect);
}

int CDC::SetMapMode(int mode) {
    return ::SetMapMode(m_hDC, mode);
}

CPoint CDC::SetWindowOrg(int x, int y) {
    POINT previous{0, 0};
    ::SetWindowOrgEx(m_hDC, x, y, &previous);
    return previous;
}

CPoint CDC::SetViewportOrg(int x, int y) {
    POINT previous{0, 0};
    ::SetViewportOrgEx(m_hDC, x, y, &previous);
    return previous;
}

// Extents have effect only in the isotropic and anisotropic mapping modes, so call SetMapMode
// first.
CSize CDC::SetWindowExt(int x, int y) {
    SIZE previous{0, 0};
    ::SetWindowExtEx(m_hDC, x, y, &previous);
    return previous;
}

CSize CDC::SetViewportExt(int x, int y) {
    SIZE previous{0, 0};
    ::SetViewportExtEx(m_hDC, x, y, &previous);
    return previous;
}

void CDC::LPtoDP(POINT* points, int count) const {
    ::LPtoDP(m_hAttribDC, points, count);
}

void CDC::DPtoLP(POINT* points, int count) const {
    ::DPtoLP(m_hAttribDC, points, count);
}

// A null source is fine for raster operations that read no source, such as PATCOPY or BLACKNESS.
BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY,
                 DWORD rop) {
    return ::BitBlt(m_hDC, x, y, width, height, source ? source->m_hDC : nullptr, sourceX, sourceY,
                    rop);
}

IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

CPaintDC::CPaintDC(CWnd* window) : m_ps{}, m_hWnd(window ? window->m_hWnd : nullptr) {
    // BeginPaint also clears the update region. The filled m_ps has to live until EndPaint, which
    // is why it is a member.
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC() {
    // The context is the window's: EndPaint gives it back, the base must not delete it.
    ::EndPaint(m_hWnd, &m_ps);
    Detach();
}

CClientDC::CClientDC(CWnd* window) : m_hWnd(window ? window->m_hWnd : nullptr) {
    // Without a window the handle is null, and GetDC then returns a context for the whole screen.
    Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC() {
    ::ReleaseDC(m_hWnd, Detach());
}

CWindowDC::CWindowDC(CWnd* window) : m_hWnd(window ? window->m_hWnd : nullptr) {
    // Covers the frame and caption too, with the origin at the window's top left corner and not at
    // that of its client area.
    Attach(::GetWindowDC(m_hWnd));
}

CWindowDC::~CWindowDC() {
    ::ReleaseDC(m_hWnd, Detach());
}
