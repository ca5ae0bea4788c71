#pragma once

// Test doubles of the record classes' tests: a window that records the messages posted
// to it, a plug-in core that counts the error records it frees, and a browser back end
// that calls locations under "Queues\" queues.

#include <vector>

#include "kolvane/BrowserInterface.h"
#include "kolvane/SIPlugin.h"
#include "platform/MessageQueue.h"

// Lives on the thread that creates it; Take() empties that thread's queue of the
// window's messages.
class RecordingWindow : public CWnd {
public:
    RecordingWindow() { CreateEx(0, "Recording", "", 0, RECT{0, 0, 10, 10}, nullptr, 0); }
    std::vector<MSG> Take() {
        std::vector<MSG> messages;
        MSG msg;
        while (PeekMessageA(&msg, m_hWnd, 0, 0, PM_REMOVE))
            messages.push_back(msg);
        return messages;
    }
};

// Hands out error records and counts the ones given back; a record freed twice, or one
// it never made, fails the test.
class CountingPluginCore : public ISIPluginCore {
public:
    ~CountingPluginCore() {
        for (sSIPluginError* e : m_live)
            delete e;
    }
    sSIPluginError* NewError(LONG kind, const WCHAR* text) {
        auto* e = new sSIPluginError{kind, const_cast<WCHAR*>(text)};
        m_live.push_back(e);
        ++m_made;
        return e;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void Reserved3() override {}
    void Reserved4() override {}
    void Reserved5() override {}
    void FreeError(sSIPluginError** error) override {
        ++m_freeCalls;
        for (auto it = m_live.begin(); it != m_live.end(); ++it) {
            if (*it == *error) {
                delete *it;
                m_live.erase(it);
                ++m_freed;
                *error = nullptr;
                return;
            }
        }
        ++m_strayFrees;
    }
    int m_made = 0;
    int m_freed = 0;
    int m_freeCalls = 0;
    int m_strayFrees = 0;
    std::vector<sSIPluginError*> m_live;
};

class TestBrowserBackEnd : public CBrowserApi {
public:
    int GetItemType(CLocDescriptor& location) override {
        ++m_typeQueries;
        const StringW path = location.GetPath();
        const WCHAR prefix[] = u"Queues\\";
        for (int i = 0; prefix[i] != 0; ++i) {
            if (path[i] != prefix[i])
                return 1;
        }
        return 2;
    }
    BOOL GetItemName(const CLocDescriptor&, CString&) override { return FALSE; }
    BOOL GetParentItem(const CLocDescriptor&, CLocDescriptor&) override { return FALSE; }
    BOOL GetRootItem(CLocDescriptor&) override { return FALSE; }
    BOOL ItemExists(const CLocDescriptor&) override { return FALSE; }
    CBrowserInterface* CreateBrowser(const CLocDescriptor&) override { return nullptr; }
    BOOL BrowseForItem(CWnd*, CLocDescriptor&) override { return FALSE; }
    int m_typeQueries = 0;
};
