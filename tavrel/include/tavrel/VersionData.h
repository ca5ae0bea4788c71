#pragma once

// The version information of a module or file: its fixed version numbers and its named
// texts, looked up under the first translation the file names.

#include "platform/CString.h"
#include "platform/Object.h"
#include "tavrel/Export.h"

class TAVREL_API CVersionData : public CObject {
    DECLARE_DYNAMIC(CVersionData)
public:
    CVersionData();
    ~CVersionData() override;
    CVersionData(const CVersionData&) = delete;
    CVersionData& operator=(const CVersionData&) = delete;

    BOOL Initialise(HINSTANCE module);
    BOOL Initialise(const char* path);

    BOOL GetFileVersion(unsigned long long& version);
    BOOL GetProductVersion(unsigned long long& version);
    BOOL GetFileVersion(CString& text);
    BOOL GetFileDescription(CString& text);
    BOOL GetCopyright(CString& text);
    BOOL GetComments(CString& text);
    BOOL GetSpecialBuild(CString& text);

    // Eight hexadecimal digits: the language, then the code page of the first translation.
    const CString& GetTranslationKey() const { return m_translationKey; }

private:
    void FreeBlock();
    BOOL GetFixed(bool product, unsigned long long& version);
    BOOL GetText(const char* name, CString& text);

    void* m_versionBlock;
    CString m_translationKey;
};
