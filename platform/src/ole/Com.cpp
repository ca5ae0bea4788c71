/*
 * Keeps a mutex-guarded table from class ids to factory callables and creates objects by looking
 * an id up in it. A class has to be registered before it can be created, and registering again
 * replaces its factory.
 */
#include "platform/Com.h"

#include <mutex>
#include <utility>
#include <vector>

#include "platform/HostSettings.h"

namespace {

struct RegisteredClass {
    CLSID clsid;
    ComClassFactory factory;
};

std::mutex g_classesLock;
std::vector<RegisteredClass> g_classes;

} // namespace

void RegisterComClass(REFCLSID clsid, ComClassFactory factory) {
    std::lock_guard<std::mutex> lock(g_classesLock);
    for (auto it = g_classes.begin(); it != g_classes.end(); ++it) {
        if (it->clsid == clsid) {
            // An empty factory unregisters the class. The return that follows matters, since erase
            // invalidates the iterator the loop would otherwise advance.
            if (factory)
                it->factory = std::move(factory);
            else
                g_classes.erase(it);
            return;
        }
    }
    if (factory)
        g_classes.push_back({clsid, std::move(factory)});
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD /*context*/, REFIID iid,
                         LPVOID* object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    ComClassFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_classesLock);
        // The factory is copied out, so replacing or erasing the entry after the lock is released
        // does not affect the call below.
        for (const RegisteredClass& registered : g_classes)
            if (registered.clsid == clsid)
                factory = registered.factory;
    }
    if (!factory)
        return REGDB_E_CLASSNOTREG;
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    // The factory runs unlocked: it may create further objects itself.
    HRESULT result = factory(iid, object);
    if (FAILED(result))
        *object = nullptr;
    return result;
}
