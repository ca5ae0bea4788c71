/*
 * Lets a test drive a configuration store without real storage and then read, as plain strings and
 * counters, what happened. CountingConfigStore answers the db calls from vectors of header and
 * data, and tells its base class of each object it adds, replaces, deletes or renames. The sinks
 * write what reaches them into lists that a test can compare, with names narrowed to ASCII. The
 * alert list is shared by all recorders, so building one empties it.
 */
#pragma once

// Test doubles of the configuration store's tests: an alert sink whose hook records what
// it is told, a progress sink that records status lines and boxes, an advise sink that
// records its calls, and a store over a map that counts its storage calls.

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kolvane/ConfigStore.h"
#include "platform/MessageBox.h"
#include "tavrel/AlertSink.h"
#include "tavrel/ProgressSink.h"
#include "tavrel/SafeAlloc.h"
#include "tavrel/StringA.h"

// A null pointer gives an empty string. Each unit from 0x80 up becomes one '?', so a surrogate
// pair shows as two, and different names can narrow to the same text.
inline std::string Narrow(const WCHAR* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
        out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

// Widens char by char with no code page, which is exact for ASCII only: where char is signed, the
// byte 0xE9 becomes the unit 0xFFE9.
inline std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

inline sConfigObjectHeader Header(const std::string& name, DWORD revision = 0) {
    sConfigObjectHeader header;
    InitConfigObjectHeader(header, Wide(name).c_str());
    // Set after the initialisation, so that the given value wins over whatever that put there.
    header.revision = revision;
    return header;
}

// Alerts reach hooks, which are plain functions: they record into one list.
struct AlertRecorder {
    // Clearing comes before the hook is registered, so the list holds only alerts of this
    // recorder's time. A second recorder built meanwhile would empty it for both.
    AlertRecorder() {
        Alerts().clear();
        sink.RegisterHook(&Record);
    }
    // Function-local and static because Record has no object to write to.
    static std::vector<std::pair<int, std::string>>& Alerts() {
        static std::vector<std::pair<int, std::string>> alerts;
        return alerts;
    }
    static void Record(eAlertCategory category, const char* text) {
        Alerts().emplace_back(category, text);
    }
    CAlertSink sink;
};

class StatusProgressSink : public CProgressSink {
public:
    std::vector<std::string> statuses;
    std::vector<std::string> boxes;

protected:
    void InternalSetStatus(const char* text) override { statuses.emplace_back(text); }
    void InternalSetRange(int, int) override {}
    void InternalSetPos(int) override {}
    void InternalSetStep(int) override {}
    void InternalStepIt() override {}
    // Answers IDOK at once whatever the flags ask, so code that puts a question to the user goes
    // on without one.
    int InternalMessageBox(const char* text, UINT) override {
        boxes.emplace_back(text);
        return IDOK;
    }
    CWnd* InternalGetDialogOwnerWnd() override { return nullptr; }
    int InternalCancelPressed() override { return 0; }
};

class RecordingAdviseSink : public CConfigAdviseSink {
public:
    // Without a log the sink writes to its own list. Several sinks can share one log, where the
    // tag tells them apart and the lines show the order of the calls. The log is not owned and
    // must outlive the sink.
    explicit RecordingAdviseSink(std::vector<std::string>* log = nullptr, std::string tag = "")
        : m_log(log != nullptr ? log : &own), m_tag(std::move(tag)) {}
    std::vector<std::string> own;
    // Filled by modified and added calls only, so its positions do not match those of the log once
    // a delete or rename is logged.
    std::vector<DWORD> revisions;

    void OnObjectModified(int type, sConfigObjectHeader* header) override {
        revisions.push_back(header->revision);
        Log("modified " + std::to_string(type) + " " + Narrow(header->name));
    }
    void OnObjectAdded(int type, sConfigObjectHeader* header) override {
        revisions.push_back(header->revision);
        Log("added " + std::to_string(type) + " " + Narrow(header->name));
    }
    void OnObjectDeleted(int type, const WCHAR* name) override {
        Log("deleted " + std::to_string(type) + " " + Narrow(name));
    }
    void OnObjectRenamed(int type, const WCHAR* oldName, const WCHAR* newName) override {
        Log("renamed " + std::to_string(type) + " " + Narrow(oldName) + " " + Narrow(newName));
    }

protected:
    // The four callbacks end here, so a subclass can act on each of them by overriding this one
    // method.
    virtual void Log(const std::string& text) { m_log->push_back(m_tag + text); }

private:
    std::vector<std::string>* m_log;
    std::string m_tag;
};

// A store whose storage is a map per type, in insertion order, counting every call.
class CountingConfigStore : public CConfigStore {
public:
    struct Object {
        sConfigObjectHeader header;
        std::string data;
    };
    std::map<std::string, int> calls;
    // Indexed by type without a check, so type must lie from 0 to kConfigStoreTypeCount - 1.
    std::vector<Object> objects[kConfigStoreTypeCount];
    resultCode failIndex;  // returned by dbLoadIndex when it failed
    resultCode saveAnswer; // returned by the save and create calls once they have stored
    // Back at 0 when each EnterLock has had its LeaveLock; nothing is really locked.
    int locks = 0;

    void EnterLock() override { ++locks; }
    void LeaveLock() override { --locks; }

    // The index is the headers laid end to end, 96 bytes each: three objects give 288 bytes, the
    // third starting at 192. An empty type succeeds with size 0 and a null pointer, as nothing is
    // allocated.
    resultCode dbLoadIndex(int type, unsigned long& size, unsigned char*& data) override {
        ++calls["index"];
        size = 0;
        data = nullptr;
        if (failIndex.Failed())
            return failIndex;
        if (objects[type].empty())
            return resultCode();
        size = static_cast<unsigned long>(objects[type].size() * 96);
        data =
            static_cast<unsigned char*>(__safe_malloc(static_cast<int>(size), __FILE__, __LINE__));
        for (size_t i = 0; i < objects[type].size(); ++i)
            std::memcpy(data + 96 * i, &objects[type][i].header, 96);
        return resultCode();
    }
    resultCode dbLoadObject(int type, const WCHAR* name, unsigned long& size,
                            unsigned char*& data) override {
        ++calls["load"];
        Object* object = Find(type, name);
        if (object == nullptr)
            return resultCode(rcObjectNotFound);
        size = static_cast<unsigned long>(object->data.size());
        // A copy, so the caller's buffer stays apart from the stored data.
        data = static_cast<unsigned char*>(
            __safe_duplicate(object->data.data(), static_cast<int>(size), __FILE__, __LINE__));
        return resultCode();
    }
    // Saving a name that does not exist yet adds it; only dbCreateObject tells the two cases
    // apart.
    resultCode dbSaveObject(int type, sConfigObjectHeader header, const void* data,
                            unsigned long size) override {
        ++calls["save"];
        return Store(type, header, data, size, false);
    }
    resultCode dbSaveObjectExact(int type, sConfigObjectHeader header, const void* data,
                                 unsigned long size) override {
        ++calls["saveExact"];
        return Store(type, header, data, size, false);
    }
    resultCode dbCreateObject(int type, sConfigObjectHeader header, const void* data,
                              unsigned long size) override {
        ++calls["create"];
        return Store(type, header, data, size, true);
    }
    resultCode dbDeleteObject(int type, const WCHAR* name) override {
        ++calls["delete"];
        for (size_t i = 0; i < objects[type].size(); ++i) {
            if (ConfigNamesEqual(objects[type][i].header.name, name)) {
                objects[type].erase(objects[type].begin() + static_cast<long>(i));
                // Called after the erase, so whatever it reaches finds the object already gone.
                ObjectDeleted(type, name);
                return resultCode();
            }
        }
        return resultCode(rcObjectNotFound);
    }
    resultCode dbCloneObject(int, const WCHAR*, const WCHAR*) override {
        ++calls["clone"];
        return resultCode(rcNotImplemented);
    }
    resultCode dbRenameObject(int type, const WCHAR* oldName, const WCHAR* newName) override {
        ++calls["rename"];
        Object* object = Find(type, oldName);
        if (object == nullptr)
            return resultCode(rcObjectNotFound);
        sConfigObjectHeader renamed = object->header;
        InitConfigObjectHeader(object->header, newName);
        // The revision starts again at 1 whatever it was; data and position in the index stay.
        object->header.revision = 1;
        (void)renamed;
        ObjectRenamed(type, oldName, newName);
        return resultCode();
    }
    int IsFileStore() override { return 0; }
    int IsNetStore() override { return 0; }

    // Fills the store directly: no call is counted, no sink is told, and a name already there is
    // not looked for.
    void Put(int type, const std::string& name, const std::string& data) {
        objects[type].push_back({Header(name, 1), data});
    }

private:
    // Answers the first match. The pointer goes into the vector, so it holds only until an object
    // is added or erased.
    Object* Find(int type, const WCHAR* name) {
        for (Object& object : objects[type]) {
            if (ConfigNamesEqual(object.header.name, name))
                return &object;
        }
        return nullptr;
    }
    // A create on an existing name ends before anything is stored or reported, and does not answer
    // saveAnswer. Otherwise the change is made and reported first, even when saveAnswer is a
    // failure.
    resultCode Store(int type, sConfigObjectHeader header, const void* data, unsigned long size,
                     bool create) {
        std::string bytes(static_cast<const char*>(data), size);
        Object* object = Find(type, header.name);
        if (object != nullptr) {
            if (create)
                return resultCode(rcObjectAlreadyExists);
            object->header = header;
            object->data = bytes;
            // Passes the local copy of the header, which stays valid even if the vector changes
            // during the call.
            ObjectModified(type, &header);
        } else {
            objects[type].push_back({header, bytes});
            ObjectAdded(type, &header);
        }
        return saveAnswer;
    }
};
