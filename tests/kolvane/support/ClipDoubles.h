#pragma once

// A clip database for the tests: records answered from a table, every call to the sink
// operations noted, and a sink that counts its callbacks.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kolvane/VideoClipInterface.h"
#include "kolvane/VideoClipRecord.h"

class CTableClipInterface : public CVideoClipInterface {
public:
    // The record and the result code GetClipRecord answers for the id; ids not in the
    // table answer code 4 and leave the record alone.
    void Put(DWORD id, const CVideoClipRecord& record, resultCodeNumber code = rcSuccess) {
        m_table[id] = {record, code};
    }

    resultCode OpenDatabase(const WCHAR*) override { return resultCode(); }
    void CloseDatabase() override {}
    BOOL IsDatabaseOpen() override { return TRUE; }
    resultCode GetClipRecord(DWORD clipId, CVideoClipRecord& record) override {
        m_lookups.push_back(clipId);
        auto found = m_table.find(clipId);
        if (found == m_table.end())
            return resultCode(rcObjectNotFound);
        record = found->second.first;
        return resultCode(found->second.second);
    }
    resultCode FindClipByName(const char*, DWORD&) override { return resultCode(rcObjectNotFound); }
    resultCode AddClipRecord(CVideoClipRecord&) override { return resultCode(); }
    resultCode UpdateClipRecord(const CVideoClipRecord&) override { return resultCode(); }
    resultCode DeleteClipRecord(DWORD) override { return resultCode(); }
    resultCode GetClipIndex(CVideoClipIndex&) override { return resultCode(); }
    resultCode GetClipStatus(DWORD, int& status) override {
        status = 0;
        return resultCode();
    }
    void AddAdviseSink(CVideoClipAdviseSink* sink) override {
        m_calls.emplace_back("add", sink);
        m_sinks.push_back(sink);
    }
    void RemoveAdviseSink(CVideoClipAdviseSink* sink) override {
        m_calls.emplace_back("remove", sink);
        std::erase(m_sinks, sink);
    }
    StringW GetDatabaseName() override { return StringW(u"Test clips"); }

    // What the database would do on a change: tell every sink.
    void NotifyModified(DWORD id) {
        for (CVideoClipAdviseSink* sink : std::vector<CVideoClipAdviseSink*>(m_sinks))
            sink->OnClipModified(id);
    }

    std::vector<std::pair<std::string, CVideoClipAdviseSink*>> m_calls;
    std::vector<CVideoClipAdviseSink*> m_sinks;
    std::vector<DWORD> m_lookups;

private:
    std::map<DWORD, std::pair<CVideoClipRecord, resultCodeNumber>> m_table;
};

class CCountingClipSink : public CVideoClipAdviseSink {
public:
    void OnClipAdded(DWORD) override { ++m_added; }
    void OnClipModified(DWORD) override { ++m_modified; }
    void OnClipDeleted(DWORD) override { ++m_deleted; }
    int m_added = 0;
    int m_modified = 0;
    int m_deleted = 0;
};
