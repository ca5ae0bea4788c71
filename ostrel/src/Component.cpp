/*
 * Implements a heap object that counts its references and hands out interfaces by name. Registered
 * entries sit in one vector, which Find searches from the front, and a successful
 * object_QueryInterface adds a reference. object_Release deletes the object when the count, which
 * starts at 1, reaches zero.
 */
#include "ostrel/Component.h"

#include <new>

#include "Binding.h"
#include "ostrel/String.h"

struct zelComponent::Entry {
    zelString name;
    void* iface;
    zelAtomic* counter;
};

zelComponent::zelComponent() : m_interfaces(sizeof(Entry)) {
    m_refcount.Set(1);
}

zelComponent::~zelComponent() {
    OSTREL_CHECK(m_refcount.Read() == 0, "m_refcount.Read() == 0", ostrel::kSourceComponent);
    auto* entries = static_cast<Entry*>(m_interfaces.base());
    // The vector only knows the size of an entry, so the destructors must run here, before Empty
    // drops the storage, to release each name.
    for (unsigned i = 0; i < m_interfaces.GetCount(); ++i)
        entries[i].~Entry();
    m_interfaces.Empty();
}

void zelComponent::x_SetInterface(const char* name, void* iface, zelAtomic* counter) {
    void* place = m_interfaces.Append(1);
    if (!place)
        return; // reported by the vector
    new (place) Entry{zelString(name, -1), iface, counter};
}

zelComponent::Entry* zelComponent::Find(const char* name) {
    auto* entries = static_cast<Entry*>(m_interfaces.base());
    for (unsigned i = 0; i < m_interfaces.GetCount(); ++i) {
        // With duplicate names the entry nearest the front wins.
        if (entries[i].name.Compare(name) == 0)
            return &entries[i];
    }
    return nullptr;
}

bool zelComponent::object_QueryInterface(const char* name, void** out) {
    Entry* entry = Find(name);
    if (!entry)
        return false;
    *out = entry->iface;
    m_refcount.Increment();
    if (entry->counter)
        entry->counter->Increment();
    return true;
}

bool zelComponent::object_TestInterface(const char* name) {
    return Find(name) != nullptr;
}

void zelComponent::object_AddRef() {
    m_refcount.Increment();
}

void zelComponent::object_Release() {
    if (!m_refcount.DecrementAndTestZero())
        return;
    // Runs while the object is still whole.
    OnFinalRelease();
    delete this;
}

void zelComponent::OnFinalRelease() {}
