#pragma once

// Test doubles of the record classes' tests: a window that records the messages posted
// to it, a plug-in core that counts the error records it frees and its references, a
// control engine that answers display lines, and a browser back end
// that calls locations under "Queues\" queues.

#include <string>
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
    ULONG AddRef() override { return static_cast<ULONG>(++m_refs); }
    ULONG Release() override { return static_cast<ULONG>(--m_refs); }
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
    int m_refs = 0;
    std::vector<sSIPluginError*> m_live;
};

// A control engine that answers the display lines it is given (or fails with an error
// record of the core), counts its references, and checks that every display record it
// hands out comes back exactly once.
class CountingControlEngine : public ISIControlEngine {
public:
    explicit CountingControlEngine(CountingPluginCore& core) : m_core(core) {}
    ~CountingControlEngine() {
        for (sCEControlDisplay2* d : m_live)
            delete d;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++m_refs); }
    ULONG Release() override { return static_cast<ULONG>(--m_refs); }
    void Reserved3() override {}
    void Reserved4() override {}
    void Reserved5() override {}
    void Reserved6() override {}
    void Reserved7() override {}
    void Reserved8() override {}
    int GetControlDisplay(const WCHAR* data, sCEControlDisplay2** display,
                          sSIPluginError** error) override {
        ++m_displayCalls;
        m_lastData = data != nullptr ? data : u"";
        if (m_fail) {
            *error = m_core.NewError(2, m_errorText);
            if (!m_recordOnFailure)
                return 0;
        }
        auto* d = new sCEControlDisplay2{};
        for (size_t i = 0; i < m_lines.size() && i < 5; ++i)
            d->m_texts[i] = const_cast<WCHAR*>(m_lines[i].c_str());
        m_live.push_back(d);
        *display = d;
        return m_fail ? 0 : 1;
    }
    void Reserved10() override {}
    void FreeControlDisplay(sCEControlDisplay2** display) override {
        ++m_freeCalls;
        for (auto it = m_live.begin(); it != m_live.end(); ++it) {
            if (*it == *display) {
                delete *it;
                m_live.erase(it);
                *display = nullptr;
                return;
            }
        }
        ++m_strayFrees;
    }

    CountingPluginCore& m_core;
    std::vector<std::u16string> m_lines;
    bool m_fail = false;
    bool m_recordOnFailure = false;
    const WCHAR* m_errorText = u"Graphics server is down";
    std::u16string m_lastData;
    int m_refs = 0;
    int m_displayCalls = 0;
    int m_freeCalls = 0;
    int m_strayFrees = 0;
    std::vector<sCEControlDisplay2*> m_live;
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
