// Fills a registry key afresh from the input: each value is a name selector, a type
// selector, a length below the given bound and that many bytes (fewer at the input's end).
#pragma once

#include <cstddef>
#include <string>

#include "FuzzSupport.h"
#include "platform/Registry.h"

namespace fuzz {

template <size_t Names, size_t Types>
void WriteRegistryValues(Input& in, const char* path, const char* const (&names)[Names],
                         const DWORD (&types)[Types], int maxValues, size_t lengthBound) {
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, path);
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return;
    for (int i = 0; i < maxValues && !in.Empty(); ++i) {
        const char* name = names[in.Byte() % Names];
        DWORD type = types[in.Byte() % Types];
        size_t length = in.Byte() % lengthBound;
        std::string bytes;
        while (bytes.size() < length && !in.Empty())
            bytes += static_cast<char>(in.Byte());
        RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                       static_cast<DWORD>(bytes.size()));
    }
    RegCloseKey(key);
}

} // namespace fuzz
