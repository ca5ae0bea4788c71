#pragma once

// One open registry key, with a fixed encoding per value type. Setters and Create/Close
// throw CChainedException (4131, 4129, 4130) over the system's error; getters and Open
// report by their result and leave their output alone unless said otherwise.
//
// The 32-bit "long" of the system's settings is LONG/DWORD here, that is int and unsigned
// int; the 64-bit forms take ULONGLONG (and unsigned long long), stored as 8 binary bytes.

#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Geometry.h"
#include "platform/Object.h"
#include "platform/Registry.h"
#include "tavrel/Export.h"

class TAVREL_API CRegistryKey : public CObject {
    DECLARE_DYNAMIC(CRegistryKey)
public:
    static const REGSAM DefaultSAM; // KEY_READ | KEY_WRITE

    CRegistryKey();
    explicit CRegistryKey(HKEY key);
    ~CRegistryKey() override;
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    void Create(HKEY root, const char* path, DWORD options = 0, REGSAM access = DefaultSAM,
                SECURITY_ATTRIBUTES* security = nullptr);
    BOOL Open(HKEY root, const char* path, REGSAM access = DefaultSAM);
    BOOL OpenRemoteKey(const char* machine, HKEY root);
    // Holds a second handle to the key (nothing when that cannot be opened); the caller
    // keeps and closes its own.
    void Attach(HKEY key);
    HKEY Detach();
    void Close();
    BOOL IsOpen() const { return m_hKey != nullptr; }
    operator HKEY() const { return m_hKey; }

    void SetValue(const char* name, const char* text);
    void SetValue(const char* name, int value);
    void SetValue(const char* name, unsigned int value);
    void SetValue(const char* name, const void* data, DWORD length);
    void SetValue(const char* name, const CByteArray& bytes);
    void SetValue(const char* name, const GUID& guid);
    void SetValue(const char* name, const CRect& rect);
    void SetValue(const char* name, ULONGLONG value);
    void SetValue(const char* name, unsigned long long value) {
        SetValue(name, static_cast<ULONGLONG>(value));
    }
    void SetHexString(const char* name, const char* text);

    BOOL GetValue(const char* name, CString& text) const;
    BOOL GetValue(const char* name, int& value) const;
    BOOL GetValue(const char* name, unsigned int& value) const;
    BOOL GetValue(const char* name, void* buffer, DWORD size) const;
    BOOL GetValue(const char* name, CRect& rect) const;
    BOOL GetValue(const char* name, ULONGLONG& value) const;
    BOOL GetValue(const char* name, GUID& guid) const;
    BOOL GetValue(const char* name, CByteArray& bytes) const;
    BOOL GetValue(const char* name, CArray<int, int>& values) const;
    BOOL GetValue(const char* name, CWordArray& values) const;

    // ERROR_SUCCESS, or the registry's error code.
    LONG DeleteValue(const char* name);
    LONG DeleteKey(const char* name);
    void DeleteContents();
    void DeleteSubKeys();

    BOOL EnumKey(int index, CString& name, CString& className, FILETIME* lastWrite) const;
    BOOL EnumValue(int index, CString& name, DWORD& type) const;
    int GetSubkeyCount() const;

private:
    void Set(const char* name, DWORD type, const void* data, DWORD size);
    // The value's type and size; FALSE when it cannot be queried.
    BOOL Query(const char* name, DWORD& type, DWORD& size) const;
    BOOL ReadDword(const char* name, DWORD& value) const;
    void CloseQuietly();

    HKEY m_hKey;
};
