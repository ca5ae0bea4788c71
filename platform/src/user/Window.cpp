#include "platform/Window.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/MessageBox.h"
#include "user/MessageQueueInternal.h"

struct HWND__ {
    CWnd* owner;
    HWND parent;
    std::string text;
    DWORD style;
    DWORD exStyle;
    RECT rect;
    UINT id;
};

namespace {

struct WindowTable {
    std::mutex lock;
    std::unordered_map<HWND, HWND__*> windows;
    HWND focus = nullptr;
};

WindowTable& Windows() {
    static WindowTable* table = new WindowTable;
    return *table;
}

} // namespace

BOOL IsWindow(HWND window) {
    if (!window)
        return FALSE;
    WindowTable& t = Windows();
    std::lock_guard guard(t.lock);
    return t.windows.count(window) ? TRUE : FALSE;
}

BOOL DestroyWindow(HWND window) {
    WindowTable& t = Windows();
    HWND__* record = nullptr;
    std::vector<HWND> gone{window};
    {
        std::lock_guard guard(t.lock);
        auto it = t.windows.find(window);
        if (it == t.windows.end())
            return FALSE;
        record = it->second;
        t.windows.erase(it);
        if (t.focus == window)
            t.focus = nullptr;
        // Children go with their parent.
        for (auto c = t.windows.begin(); c != t.windows.end();) {
            if (c->second->parent == window) {
                gone.push_back(c->first);
                if (t.focus == c->first)
                    t.focus = nullptr;
                if (c->second->owner)
                    c->second->owner->m_hWnd = nullptr;
                delete c->second;
                c = t.windows.erase(c);
            } else {
                ++c;
            }
        }
    }
    for (HWND w : gone)
        MessageQueueWindowDestroyed(w);
    if (record->owner && record->owner->m_hWnd == window)
        record->owner->m_hWnd = nullptr;
    delete record;
    return TRUE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* owner = nullptr;
    {
        WindowTable& t = Windows();
        std::lock_guard guard(t.lock);
        auto it = t.windows.find(window);
        if (it == t.windows.end())
            return 0;
        owner = it->second->owner;
    }
    // Called without the lock: a procedure may create, destroy or message windows.
    return owner ? owner->WindowProc(message, wParam, lParam) : 0;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg)
        return 0;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

HWND SetFocus(HWND window) {
    WindowTable& t = Windows();
    std::lock_guard guard(t.lock);
    if (window && !t.windows.count(window))
        return nullptr;
    HWND previous = t.focus;
    t.focus = window;
    return previous;
}

HWND GetFocus() {
    WindowTable& t = Windows();
    std::lock_guard guard(t.lock);
    return t.focus;
}

IMPLEMENT_DYNCREATE(CWnd, CObject)

CWnd::CWnd() : m_hWnd(nullptr) {}

CWnd::~CWnd() {
    if (m_hWnd)
        ::DestroyWindow(m_hWnd);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR, LPCSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id) {
    if (IsWindow(m_hWnd))
        return FALSE;
    auto* record = new HWND__{
        this, parent ? parent->m_hWnd : nullptr, windowName ? windowName : "", style, exStyle, rect,
        id};
    MessageQueueWindowCreated(record);
    WindowTable& t = Windows();
    std::lock_guard guard(t.lock);
    t.windows[record] = record;
    m_hWnd = record;
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd)
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

LRESULT CWnd::WindowProc(UINT, WPARAM, LPARAM) {
    return 0;
}

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type) {
    return MessageBoxA(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}
