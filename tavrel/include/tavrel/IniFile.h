#pragma once

// Typed access to one .INI file through the private-profile calls: every read and write
// goes to the file, nothing is cached. A path without a folder names the file in the
// Windows folder.

#include "platform/CString.h"
#include "platform/Object.h"
#include "tavrel/Export.h"
#include "tavrel/StringW.h"

class TAVREL_API CIniFile : public CObject {
    DECLARE_DYNAMIC(CIniFile)
public:
    CIniFile();
    explicit CIniFile(const char* path);
    ~CIniFile() override;

    // Stores the path; with mustExist non-zero, throws 4141 (after storing it) when the
    // file cannot be read.
    void Attach(const char* path, int mustExist);
    CString GetPath() const { return m_path; }

    BOOL GetString(const char* section, const char* key, CString& text) const;
    void SetString(const char* section, const char* key, const char* text);
    BOOL GetBoolean(const char* section, const char* key, BOOL defaultValue) const;
    void SetBoolean(const char* section, const char* key, BOOL value);
    int GetInteger(const char* section, const char* key, int defaultValue) const;
    void SetInteger(const char* section, const char* key, int value);
    DWORD GetHex(const char* section, const char* key, DWORD defaultValue) const;
    void SetHex(const char* section, const char* key, DWORD value);
    BOOL GetClassID(const char* section, const char* key, GUID* guid) const;
    void SetClassID(const char* section, const char* key, const GUID& guid);
    BOOL GetDataBlock(const char* section, const char* key, void* buffer, int length) const;
    void SetDataBlock(const char* section, const char* key, const void* data, int length);
    COLORREF GetRGB(const char* section, const char* key, COLORREF defaultValue) const;
    void SetRGB(const char* section, const char* key, COLORREF colour);
    BOOL GetUnicodeString(const char* section, const char* key, StringW& text) const;
    void SetUnicodeString(const char* section, const char* key, const WCHAR* text);
    BOOL GetMacroString(const char* section, const char* key, CString& text) const;
    void DeleteSection(const char* section);
    void DeleteEntry(const char* section, const char* key);

private:
    // The whole value, however long; FALSE when absent or empty.
    BOOL ReadValue(const char* section, const char* key, CString& text) const;

    CString m_path;
};
