#pragma once

// CDataUpdate: a record handed from any thread to a window's thread through a
// CDataUpdateQueue. Host programs define the kinds and what the slots mean. The optional
// payloads exist only once set; the record owns them, and copies are deep.
//
// CDataUpdateQueue: first in, first out, under the object's lock. The queue posts
// kDataUpdateMessage (both parameters 0) to its window when it turns from empty to
// non-empty, so the window thread takes updates until GetUpdate answers false on each
// message.

#include <deque>
#include <memory>

#include "platform/Collections.h"
#include "platform/Window.h"
#include "kolvane/ConfigStore.h"
#include "kolvane/Export.h"
#include "kolvane/SessionID.h"
#include "kolvane/ShortMessage.h"
#include "tavrel/CriticalObject.h"
#include "tavrel/StringW.h"

inline constexpr UINT kDataUpdateMessage = 0x8101;

struct sDataUpdatePair {
    LONG m_first = 0;
    LONG m_second = 0;
};

class KOLVANE_API CDataUpdate {
public:
    CDataUpdate();
    CDataUpdate(const CDataUpdate& other);
    // An update assigned to itself stays as it is.
    CDataUpdate& operator=(const CDataUpdate& other);
    ~CDataUpdate();

    // Each setter creates its payload when absent and replaces it with a copy.
    void SetBlobArg1(const void* data, DWORD count);
    void SetBlobArg2(const void* data, DWORD count);
    void SetConfigHeader(const sConfigObjectHeader& header);
    void SetShortMessage(const CShortMessage& message);
    void SetStringWArray1(const CArray<StringW, const WCHAR*>& strings);
    void SetSessionId(const CSessionID& id);

    // Each getter copies its payload out and answers true, or answers false and leaves
    // the argument untouched when the payload was never set.
    bool GetBlobArg1(CByteArray& blob) const;
    bool GetBlobArg2(CByteArray& blob) const;
    bool GetConfigHeader(sConfigObjectHeader& header) const;
    bool GetShortMessage(CShortMessage& message) const;
    bool GetStringWArray1(CArray<StringW, const WCHAR*>& strings) const;
    bool GetSessionId(CSessionID& id) const;

    LONG m_kind;
    LONG m_numbers[4];
    sDataUpdatePair m_pairs[4];
    StringW m_texts[5];
    LONG m_extraNumber;
    StringW m_extraText;
    LONG m_moreNumbers[2];

private:
    std::unique_ptr<CByteArray> m_blobArg1;
    std::unique_ptr<CByteArray> m_blobArg2;
    std::unique_ptr<CShortMessage> m_shortMessage;
    std::unique_ptr<CSessionID> m_sessionId;
    std::unique_ptr<sConfigObjectHeader> m_configHeader;
    std::unique_ptr<CArray<StringW, const WCHAR*>> m_stringArray1;
};

class KOLVANE_API CDataUpdateQueue : public CCriticalObject {
    DECLARE_DYNAMIC(CDataUpdateQueue)
public:
    CDataUpdateQueue();
    ~CDataUpdateQueue() override;

    // Null: nobody is told.
    void SetUpdateWindow(HWND window);
    void AddUpdate(const CDataUpdate& update);
    // Moves the head into the argument; false, and the argument untouched, when empty.
    bool GetUpdate(CDataUpdate& update);
    // The head without removing it.
    bool PeekUpdate(CDataUpdate& update);

private:
    std::deque<CDataUpdate> m_queue;
    HWND m_updateWindow;
};
