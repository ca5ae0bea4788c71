#pragma once

// zelComponent, the reference-counted base of objects that publish named interfaces,
// and zelDataBlock, an owned block of bytes in the platform's memory.

#include <cstdint>

#include "ostrel/Export.h"
#include "ostrel/Layout.h"
#include "ostrel/Sync.h"
#include "ostrel/Vector.h"

class OSTREL_API zelComponent {
public:
    virtual ~zelComponent();
    zelComponent(const zelComponent&) = delete;
    zelComponent& operator=(const zelComponent&) = delete;

    // Publishes an interface under `name`; `counter`, when given, counts its hand-outs.
    void x_SetInterface(const char* name, void* iface, zelAtomic* counter);
    // The first interface published under `name`, with a reference added; false, and
    // `*out` left alone, when there is none.
    bool object_QueryInterface(const char* name, void** out);
    bool object_TestInterface(const char* name);
    void object_AddRef();
    // The last release runs OnFinalRelease and deletes the object.
    void object_Release();

protected:
    zelComponent();
    virtual void OnFinalRelease();

private:
    struct Entry;
    Entry* Find(const char* name);

    zelAtomic m_refcount;
    zelVector m_interfaces;
};

class OSTREL_API zelDataBlock {
public:
    zelDataBlock() : m_data{nullptr, 0} {}
    ~zelDataBlock();
    zelDataBlock(const zelDataBlock&) = delete;
    zelDataBlock& operator=(const zelDataBlock&) = delete;

    void Free();
    // `size` zero-filled bytes; the block stays empty when the platform has no memory.
    void Create(unsigned size);
    void AttachCopy(const void* source, unsigned size);
    // Owns `data`, which must come from the platform's allocator.
    void Attach(void* data, unsigned size);
    void Steal(zelDataBlock& other);
    void Copy(const zelDataBlock& other);
    // Keeps the old data when the platform cannot resize it.
    void Realloc(unsigned size);
    void* Detach();

    void* ptr() { return m_data.data; }
    const void* ptr() const { return m_data.data; }
    // The byte at `offset`; null for an offset outside the block.
    void* ptr_at(unsigned offset);
    const void* ptr_at(unsigned offset) const;
    unsigned Size() const { return m_data.size; }

private:
    friend struct ostrel::Words;

    zelDataBlockData m_data;
};
