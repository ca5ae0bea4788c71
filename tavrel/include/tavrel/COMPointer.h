#pragma once

// TCOMPointer: holds one reference to a COM interface and gives it back (Release) when it
// is emptied, replaced or destroyed. Moves hand the reference on; copies are not offered.

#include <utility>

template <class T> class TCOMPointer {
public:
    TCOMPointer() = default;
    // Takes over a reference the caller owns.
    explicit TCOMPointer(T* taken) : m_pointer(taken) {}
    ~TCOMPointer() { Release(); }
    TCOMPointer(const TCOMPointer&) = delete;
    TCOMPointer& operator=(const TCOMPointer&) = delete;
    TCOMPointer(TCOMPointer&& other) noexcept
        : m_pointer(std::exchange(other.m_pointer, nullptr)) {}
    TCOMPointer& operator=(TCOMPointer&& other) noexcept {
        if (this != &other)
            Attach(std::exchange(other.m_pointer, nullptr));
        return *this;
    }

    // Gives back the held reference, if any, and empties the holder.
    void Release() {
        if (T* held = std::exchange(m_pointer, nullptr))
            held->Release();
    }
    // Releases what is held and takes over a reference the caller owns.
    void Attach(T* taken) {
        T* before = std::exchange(m_pointer, taken);
        if (before)
            before->Release();
    }
    // Hands the reference to the caller, leaving the holder empty.
    T* Detach() { return std::exchange(m_pointer, nullptr); }

    T* Get() const { return m_pointer; }
    T* operator->() const { return m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }
    bool IsEmpty() const { return m_pointer == nullptr; }

private:
    T* m_pointer = nullptr;
};
