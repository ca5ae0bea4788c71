// Data sinks and sources in memory. Values are little-endian; a type tag is its length
// (16 bits), its bytes and its version (16 bits). A source fails every read that would
// pass its end.
#include <atomic>
#include <cstring>
#include <vector>

#include "ZelPlatform.h"

namespace zelplatform {
namespace {

// A growing byte buffer. The object starts with the one reference its creator owns and deletes
// itself when the last is released.
class CMemorySink final : public IZELMemoryDataSink {
public:
    explicit CMemorySink(unsigned initial) { m_bytes.reserve(initial); }

    unsigned AddRef() override { return ++m_references; }
    unsigned Release() override {
        // The count is kept in a local because no member may be read once the object has deleted
        // itself. The atomic decrement lets exactly one thread see 0.
        unsigned left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    bool WriteUInt8(std::uint8_t value) override { return Put(value, 1); }
    bool WriteUInt16(std::uint16_t value) override { return Put(value, 2); }
    // The cast keeps the two's complement bits, so -2 becomes 0xFFFFFFFE and is stored as FE FF FF
    // FF.
    bool WriteInt32(std::int32_t value) override {
        return Put(static_cast<std::uint32_t>(value), 4);
    }
    bool WriteUInt32(std::uint32_t value) override { return Put(value, 4); }
    bool WriteUInt64(std::uint64_t value) override { return Put(value, 8); }
    // A null tag is written as an empty one. Both 16-bit limits are tested before the first byte
    // goes out, so a tag or version that is too large adds nothing. Tag "AB" with version 1 gives
    // 02 00 41 42 01 00.
    bool WriteTypeTag(const char* tag, unsigned version) override {
        size_t length = tag ? std::strlen(tag) : 0;
        if (length > 0xFFFF || version > 0xFFFF || !Put(length, 2))
            return false;
        for (size_t i = 0; i < length; ++i)
            Put(static_cast<unsigned char>(tag[i]), 1);
        return Put(version, 2);
    }
    // The pointer holds only until the next write, since growth may move the vector's storage.
    const void* GetData() override { return m_bytes.data(); }
    unsigned GetSize() override { return static_cast<unsigned>(m_bytes.size()); }

private:
    // Appends the lowest `bytes` bytes of the value, lowest first: 0x1234 with 2 bytes gives 34
    // 12.
    bool Put(std::uint64_t value, int bytes) {
        // Tested before the loop, so a refused value leaves no partial bytes. It also keeps the
        // size within 32 bits, which the cast in GetSize relies on.
        if (m_bytes.size() + bytes > UINT32_MAX)
            return false;
        for (int i = 0; i < bytes; ++i)
            m_bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        return true;
    }

    std::atomic<unsigned> m_references{1};
    std::vector<std::uint8_t> m_bytes;
};

class CMemorySource final : public IZELDataSource {
public:
    // With `copy` the source keeps its own bytes; otherwise the caller's must outlive it.
    CMemorySource(const void* data, unsigned size, bool copy) : m_size(size) {
        // An empty source keeps the caller's pointer even with `copy`. That pointer is not read,
        // because Get refuses every read when no bytes remain.
        if (copy && size > 0) {
            m_copy.assign(static_cast<const std::uint8_t*>(data),
                          static_cast<const std::uint8_t*>(data) + size);
            m_data = m_copy.data();
        } else {
            m_data = static_cast<const std::uint8_t*>(data);
        }
    }

    unsigned AddRef() override { return ++m_references; }
    unsigned Release() override {
        unsigned left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    bool ReadUInt8(std::uint8_t* value) override { return Get(value, 1); }
    bool ReadUInt16(std::uint16_t* value) override { return Get(value, 2); }
    // Reads into a local first, so a failed read leaves the caller's value as it was.
    bool ReadInt32(std::int32_t* value) override {
        std::uint32_t bits = 0;
        if (!Get(&bits, 4))
            return false;
        *value = static_cast<std::int32_t>(bits);
        return true;
    }
    bool ReadUInt32(std::uint32_t* value) override { return Get(value, 4); }
    bool ReadUInt64(std::uint64_t* value) override { return Get(value, 8); }
    // Returns the stored version, or 0 for failure, so a usable record needs a version of at least
    // 1. A tag that does not match has still been consumed: the position stays behind its version.
    std::uint16_t ReadTypeTag(const char* tag, unsigned minVersion, unsigned maxVersion) override {
        std::uint16_t length = 0;
        // The length comes from the data itself, so it is held against the bytes that remain
        // before the string is built from them.
        if (!Get(&length, 2) || length > m_size - m_position)
            return 0;
        std::string found(reinterpret_cast<const char*>(m_data + m_position), length);
        m_position += length;
        std::uint16_t version = 0;
        if (!Get(&version, 2))
            return 0;
        if (!tag || found != tag || version < minVersion || version > maxVersion) {
            RaiseError(kErrorBadData, "type tag \"" + found + "\" version " +
                                          std::to_string(version) + " where \"" + (tag ? tag : "") +
                                          "\" was expected");
            return 0;
        }
        return version;
    }

private:
    // Reads `bytes` bytes, lowest first, and moves the position on. On failure neither the
    // position nor the value changes.
    template <class T> bool Get(T* value, unsigned bytes) {
        // Subtracting cannot wrap, as the position never exceeds the size, while adding `bytes` to
        // the position could. With size 10 and position 8, a 4-byte read fails because 4 > 2.
        if (!value || bytes > m_size - m_position) {
            RaiseError(kErrorBadData, "read past the end of the data");
            return false;
        }
        std::uint64_t bits = 0;
        // Each byte is widened to 64 bits before the shift, which reaches 56 for an 8-byte value
        // and would be undefined on an int. Bytes 34 12 give 0x34 + 0x1200 = 0x1234.
        for (unsigned i = 0; i < bytes; ++i)
            bits |= std::uint64_t(m_data[m_position + i]) << (8 * i);
        m_position += bytes;
        *value = static_cast<T>(bits);
        return true;
    }

    std::atomic<unsigned> m_references{1};
    std::vector<std::uint8_t> m_copy;
    // Points into m_copy or at the caller's bytes; only m_copy is freed with the source.
    const std::uint8_t* m_data = nullptr;
    unsigned m_size;
    // Stays between 0 and m_size; both places that advance it check the remaining bytes first.
    unsigned m_position = 0;
};

// Called with an initial size and a growth step (1024 each from Ostrel) and a flag
// that this sink does not need.
void CreateMemorySink(unsigned initial, unsigned, bool, IZELMemoryDataSink** out) {
    // The caller receives the sink's first reference and must release it.
    if (out)
        *out = new CMemorySink(initial);
}

void CreateMemorySource(const void* data, unsigned size, bool copy, IZELDataSource** out) {
    if (!out)
        return;
    // A null pointer is accepted for an empty source only. In the error case the output is set to
    // null, so the caller never keeps an old pointer.
    if (!data && size > 0) {
        *out = nullptr;
        RaiseError(kErrorBadArgument, "no data for a memory source");
        return;
    }
    *out = new CMemorySource(data, size, copy);
}

} // namespace

void RegisterDataStreams(void** table) {
    Put<247>(table, &CreateMemorySink);
    Put<443>(table, &CreateMemorySource);
}

} // namespace zelplatform
