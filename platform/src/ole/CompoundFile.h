#pragma once

// A compound file's tree as the storage keeps it in memory, and its coding to and from
// the file's bytes. Coding works on bytes in memory only: the storage reads and writes
// the file itself, through the layer's file calls.

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/StructuredStorage.h"

// The storage results that no caller outside the layer names yet.
inline constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);
inline constexpr HRESULT STG_E_PATHNOTFOUND = static_cast<HRESULT>(0x80030003u);
inline constexpr HRESULT STG_E_ACCESSDENIED = static_cast<HRESULT>(0x80030005u);
inline constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009u);
inline constexpr HRESULT STG_E_INVALIDHEADER = static_cast<HRESULT>(0x800300FBu);
inline constexpr HRESULT STG_E_INVALIDNAME = static_cast<HRESULT>(0x800300FCu);
inline constexpr HRESULT STG_E_INVALIDFLAG = static_cast<HRESULT>(0x800300FFu);
inline constexpr HRESULT STG_E_REVERTED = static_cast<HRESULT>(0x80030102u);
inline constexpr HRESULT STG_E_DOCFILECORRUPT = static_cast<HRESULT>(0x80030109u);

inline constexpr DWORD STREAM_SEEK_CUR = 1;

namespace platform_internal {

// The largest stream the format holds.
inline constexpr ULONGLONG kMaxStorageStream = 0xFFFFFFFFull;

using StorageName = std::u16string;

// A stream (its bytes) or a nested storage (its class id and children).
struct StorageNode {
    bool isStorage = false;
    std::vector<BYTE> data;
    std::array<BYTE, 16> clsid{};
    std::vector<std::pair<StorageName, std::shared_ptr<StorageNode>>> children;
    bool open = false;
};

// Whether bytes begin as a compound file does.
bool HasCompoundFileSignature(const BYTE* bytes, size_t size);

// Fills root (empty) from the bytes of a whole compound file: STG_E_DOCFILECORRUPT when
// they cannot be read as one.
HRESULT DecodeCompoundFile(const std::vector<BYTE>& bytes, StorageNode& root);

// The bytes of a whole compound file holding root's tree; STG_E_WRITEFAULT on failure.
HRESULT EncodeCompoundFile(const StorageNode& root, std::vector<BYTE>& bytes);

} // namespace platform_internal
