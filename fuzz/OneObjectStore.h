/*
 * Serves configuration loads from memory: the index is one header built on the spot and an object
 * is the constructor's bytes, each handed out as a duplicate whatever type or name is asked for.
 * The three ways of saving meet in dbSaveObject, which writes to a separate string, so a load
 * after a save still returns the input. Deleting, cloning and renaming answer rcNotImplemented.
 */
#pragma once

// A configuration store of the harnesses: every type holds one object named "Fuzz" whose
// data is the input; saves are kept aside.

#include <cstddef>
#include <cstdint>
#include <string>

#include "kolvane/ConfigStore.h"
#include "tavrel/SafeAlloc.h"

namespace fuzz {

inline constexpr WCHAR kObjectName[] = u"Fuzz";

class OneObjectStore : public CConfigStore {
public:
    // Only the pointer is kept, so the caller's bytes must outlive the store.
    OneObjectStore(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // Holds the data of the latest save alone; its type and header are dropped.
    std::string saved;

    void EnterLock() override {}
    void LeaveLock() override {}
    resultCode dbLoadIndex(int, unsigned long& size, unsigned char*& data) override {
        sConfigObjectHeader header;
        InitConfigObjectHeader(header, kObjectName);
        // The size of a single header makes the index exactly one entry long.
        size = sizeof header;
        data = static_cast<unsigned char*>(
            __safe_duplicate(&header, sizeof header, __FILE__, __LINE__));
        return resultCode();
    }
    resultCode dbLoadObject(int, const WCHAR*, unsigned long& size, unsigned char*& data) override {
        size = static_cast<unsigned long>(m_size);
        // With a size of 0 the literal is the source, so a null m_data is not passed on.
        data = static_cast<unsigned char*>(
            __safe_duplicate(m_size > 0 ? m_data : reinterpret_cast<const uint8_t*>(""),
                             static_cast<int>(m_size), __FILE__, __LINE__));
        return resultCode();
    }
    resultCode dbSaveObject(int, sConfigObjectHeader, const void* data,
                            unsigned long size) override {
        // The explicit size keeps zero bytes inside the data.
        saved.assign(static_cast<const char*>(data), size);
        return resultCode();
    }
    resultCode dbSaveObjectExact(int type, sConfigObjectHeader header, const void* data,
                                 unsigned long size) override {
        return dbSaveObject(type, header, data, size);
    }
    resultCode dbCreateObject(int type, sConfigObjectHeader header, const void* data,
                              unsigned long size) override {
        return dbSaveObject(type, header, data, size);
    }
    resultCode dbDeleteObject(int, const WCHAR*) override { return resultCode(rcNotImplemented); }
    resultCode dbCloneObject(int, const WCHAR*, const WCHAR*) override {
        return resultCode(rcNotImplemented);
    }
    resultCode dbRenameObject(int, const WCHAR*, const WCHAR*) override {
        return resultCode(rcNotImplemented);
    }
    int IsFileStore() override { return 0; }
    int IsNetStore() override { return 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
};

} // namespace fuzz
