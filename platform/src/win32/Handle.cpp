#include "platform/Handle.h"

#include <mutex>
#include <unordered_map>

#include "platform/LastError.h"
#include "win32/KernelObject.h"

namespace {

struct HandleTable {
    std::mutex lock;
    std::unordered_map<UINT_PTR, std::shared_ptr<CKernelObject>> objects;
    // Handles count up in steps of four, as Win32's did, and are never handed out twice.
    UINT_PTR next = 4;
};

HandleTable& Table() {
    static HandleTable* table = new HandleTable; // outlives every static destructor
    return *table;
}

} // namespace

CKernelObject::~CKernelObject() = default;

HANDLE RegisterKernelObject(std::shared_ptr<CKernelObject> object) {
    HandleTable& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    UINT_PTR value = table.next;
    table.next += 4;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<CKernelObject> LookupKernelObject(HANDLE handle) {
    HandleTable& table = Table();
    std::lock_guard<std::mutex> hold(table.lock);
    auto found = table.objects.find(reinterpret_cast<UINT_PTR>(handle));
    if (found == table.objects.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return found->second;
}

BOOL CloseHandle(HANDLE handle) {
    std::shared_ptr<CKernelObject> closing;
    {
        HandleTable& table = Table();
        std::lock_guard<std::mutex> hold(table.lock);
        auto found = table.objects.find(reinterpret_cast<UINT_PTR>(handle));
        if (found == table.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        closing = std::move(found->second);
        table.objects.erase(found);
    }
    // The object goes (or waits for its last user) outside the table's lock, so its
    // destructor may use the table itself.
    closing.reset();
    return TRUE;
}
