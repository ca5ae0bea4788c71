/*
 * Owns one heap buffer together with its size, and passes it between blocks by copy, by theft or
 * by plain pointer. Whenever the pointer is null, the size is zero.
 */
#include <cstring>

#include "Binding.h"
#include "ostrel/Component.h"
#include "ostrel/Platform.h"

zelDataBlock::~zelDataBlock() {
    Free();
}

void zelDataBlock::Free() {
    if (m_data.data)
        __zel__free(m_data.data);
    // Clearing both fields makes a second Free, or the destructor after it, do nothing.
    m_data.data = nullptr;
    m_data.size = 0;
}

void zelDataBlock::Create(unsigned size) {
    Free();
    m_data.data = __zel__malloc_z(size);
    m_data.size = m_data.data ? size : 0;
}

void zelDataBlock::AttachCopy(const void* source, unsigned size) {
    Create(size);
    if (m_data.data && size > 0)
        std::memcpy(m_data.data, source, size);
}

// Takes ownership, so the buffer must be one that __zel__free can release.
void zelDataBlock::Attach(void* data, unsigned size) {
    // Freeing first would release the very buffer being attached, so only the size changes.
    if (data == m_data.data) {
        m_data.size = size;
        return;
    }
    Free();
    m_data.data = data;
    m_data.size = data ? size : 0;
}

void zelDataBlock::Steal(zelDataBlock& other) {
    if (&other == this)
        return;
    Free();
    m_data.data = other.m_data.data;
    m_data.size = other.m_data.size;
    other.m_data.data = nullptr;
    other.m_data.size = 0;
}

void zelDataBlock::Copy(const zelDataBlock& other) {
    if (&other == this)
        return;
    Free();
    if (!other.m_data.data)
        return;
    m_data.data = __zel__memdup(other.m_data.data, other.m_data.size);
    m_data.size = m_data.data ? other.m_data.size : 0;
}

void zelDataBlock::Realloc(unsigned size) {
    void* data = __zel__realloc(m_data.data, size);
    // Only a null result for a nonzero size is a failure; with size zero, null means the block is
    // now empty.
    if (!data && size > 0)
        return; // the old data stays valid
    m_data.data = data;
    m_data.size = data ? size : 0;
}

// The caller now owns the buffer and must release it.
void* zelDataBlock::Detach() {
    void* data = m_data.data;
    m_data.data = nullptr;
    m_data.size = 0;
    return data;
}

void* zelDataBlock::ptr_at(unsigned offset) {
    // An empty block refuses even offset 0.
    if (!OSTREL_CHECK(offset < m_data.size, "offset < m_data.size", ostrel::kSourceDataBlock))
        return nullptr;
    return static_cast<char*>(m_data.data) + offset;
}

const void* zelDataBlock::ptr_at(unsigned offset) const {
    return const_cast<zelDataBlock*>(this)->ptr_at(offset);
}
