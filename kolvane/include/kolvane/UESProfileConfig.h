#pragma once

// CUESProfileConfig: the settings of one export-service profile, kept as a configuration
// object of type 28 ("Export Server Profile"): where exported stories go (a local folder
// or FTP servers) and in which form (the service's native files, or segmented text files
// of chosen fields). The export service reads it through the accessors; the profile pages
// edit it.
//
// Object data, little-endian, written as version 260 and read from 256 to 260 (a bool is
// one byte; an 8-bit string travels as the stream's wide string, through the ANSI code
// page; the first version that carries each row is given):
//   u32 version; u32 methodType; u32 writerType; localFolderPath;
//   localFolderAppendPromptID, nativeWriteStoryFiles, nativeForceWriteFieldsTxt,
//   nativeWriteTransactions (bools); nativeShutdownRemoveFiles, nativeInitRemoveFiles (260);
//   one FTP destination (256 to 258 only); segmentFiles (u32 count, strings);
//   segmentFilePrefix; the field list's own record; u32 fieldSeparator; segmentWriteEmptyFiles,
//   segmentQuoteFields, segmentWriteUCS2; segmentIgnoreHeldBreaks,
//   segmentWriteSegmentFilesOnly, segmentWriteHeldItems, segmentSkipToFirstBreak (257);
//   segmentWriteScript (258); segmentShutdownRemoveFiles, segmentInitRemoveFiles (260);
//   u16 destination count and the destinations (259).
// A destination is its host, u16 port, user, password, folder and appendPromptID.
//
// The password is stored in clear, as every reader of the record expects; the store keeps
// its files readable by their owner only.

#include <vector>

#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "kolvane/ResultCode.h"
#include "tavrel/StringW.h"

class CConfigStore;
class CStream;
class CWnd;

enum eUESMethodType : LONG {
    eUESMethodNative = 0,
    eUESMethodSegment = 1,
};

enum eUESWriterType : LONG {
    eUESWriterLocalFolder = 0,
    eUESWriterFTPClient = 1,
};

// One FTP destination.
struct KOLVANE_API sFTPClientEntry {
    CString host;
    WORD port = 0;
    CString user;
    CString password;
    CString folder; // the base folder on the server, an absolute path
    bool appendPromptID = false;
};

// The field ids segmented output writes, in output order.
//
// Record: u32 version 256, u32 count, count i32 ids.
class KOLVANE_API CUESFieldList : public CArray<int, int> {
    DECLARE_DYNAMIC(CUESFieldList)
public:
    CUESFieldList() = default;
    CUESFieldList(const CUESFieldList&) = default;
    CUESFieldList& operator=(const CUESFieldList&) = default;
    ~CUESFieldList() override = default;

    // Empties the list first; any version but 256 is refused.
    void Read(CStream& stream);
    void Write(CStream& stream) const;
};

class KOLVANE_API CUESProfileConfig : public CObject {
    DECLARE_DYNAMIC(CUESProfileConfig)
public:
    static constexpr int kConfigType = 28;

    CUESProfileConfig();
    CUESProfileConfig(const CUESProfileConfig& other);
    CUESProfileConfig& operator=(const CUESProfileConfig& other);
    ~CUESProfileConfig() override;

    void InitDefault();
    // The settings of the older registry-based export server: the defaults with the
    // local folder `path`, and the fields file forced when "Always Create Fields" is a
    // non-zero DWORD. A key that cannot be opened or created throws the registry's
    // exception.
    void LegacyInit(const char* path);

    void WriteData(CStream& stream) const;
    // Versions outside 256 to 260 throw before anything changes; otherwise the profile is
    // reset and the rows of the version read over it.
    void ReadData(CStream& stream);

    // The store's results pass unchanged (159 counts as success); a record that cannot be
    // read or written gives 201 with the reason, and a failed Load leaves the defaults.
    // The object is named by the first 31 units of `name`.
    resultCode Load(CConfigStore* store, const WCHAR* name);
    resultCode Save(CConfigStore* store, const WCHAR* name) const;
    resultCode Create(CConfigStore* store, const WCHAR* name) const;

    // Runs the profile's sheet, captioned with the name; the pages write into the profile
    // when it ends with OK, and so does a format or destination sheet accepted on the way
    // even when the main sheet is then cancelled. True when the main sheet ended with OK.
    // The two lists are not used.
    bool Configure(CWnd* parent, const WCHAR* profileName, const CArray<StringW>& first,
                   const CArray<StringW>& second);

    eUESMethodType GetMethodType() const { return m_methodType; }
    eUESWriterType GetWriterType() const { return m_writerType; }

    void LocalFolder_GetPath(CString& path) const;
    bool LocalFolder_AppendPromptID() const { return m_localFolderAppendPromptID; }

    bool NativeMethod_WriteStoryFiles() const { return m_nativeWriteStoryFiles; }
    bool NativeMethod_ForceWriteFieldsTxt() const { return m_nativeForceWriteFieldsTxt; }
    bool NativeMethod_WriteTransactions() const { return m_nativeWriteTransactions; }
    bool NativeMethod_ShutdownRemoveFiles() const { return m_nativeShutdownRemoveFiles; }
    bool NativeMethod_InitRemoveFiles() const { return m_nativeInitRemoveFiles; }

    // The destination at the 0-based index; past the last one the outputs are left
    // untouched and AppendPromptID answers false.
    void FTPClient_GetHostInfo(unsigned short index, CString& host, unsigned short& port) const;
    void FTPClient_GetAuthInfo(unsigned short index, CString& user, CString& password) const;
    void FTPClient_GetFolder(unsigned short index, CString& folder) const;
    bool FTPClient_AppendPromptID(unsigned short index) const;

    void SegmentMethod_GetFieldList(CUESFieldList& fields) const;
    DWORD SegmentMethod_GetFieldSepChar() const { return m_fieldSeparator; }
    void SegmentMethod_GetSegmentFiles(CStringArray& files) const;
    int SegmentMethod_GetSegmentFileCount() const;
    // The named file of the segment, or "<prefix>_<index, 5 digits>.txt" past them.
    void SegmentMethod_GetFileName(unsigned int index, CString& name) const;
    bool SegmentMethod_WriteEmptyFiles() const { return m_segmentWriteEmptyFiles; }
    bool SegmentMethod_QuoteFields() const { return m_segmentQuoteFields; }
    bool SegmentMethod_WriteUCS2() const { return m_segmentWriteUCS2; }
    bool SegmentMethod_IgnoreHeldBreaks() const { return m_segmentIgnoreHeldBreaks; }
    bool SegmentMethod_WriteSegmentFilesOnly() const { return m_segmentWriteSegmentFilesOnly; }
    bool SegmentMethod_WriteHeldItems() const { return m_segmentWriteHeldItems; }
    bool SegmentMethod_SkipToFirstBreak() const { return m_segmentSkipToFirstBreak; }
    bool SegmentMethod_WriteScript() const { return m_segmentWriteScript; }
    bool SegmentMethod_ShutdownRemoveFiles() const { return m_segmentShutdownRemoveFiles; }
    bool SegmentMethod_InitRemoveFiles() const { return m_segmentInitRemoveFiles; }

    // The flag of the method in use; true for a method the profile does not know.
    bool ShutdownRemoveFiles() const;
    bool InitRemoveFiles() const;

private:
    // The profile's pages edit its fields.
    friend class PPage_UESProfileMain;
    friend class PPage_UES_NativeMethod;
    friend class PPage_UES_SegmentFiles;
    friend class PPage_UES_SegmentData;
    friend class PPage_UES_LocalFolder;
    friend class PPage_UES_FTPClientList;

    // One row of the record: the versions that carry it, its reader and its writer (none
    // for a row no longer written).
    struct Row {
        DWORD first;
        DWORD last;
        void (*read)(CUESProfileConfig&, CStream&);
        void (*write)(const CUESProfileConfig&, CStream&);
    };
    static const std::vector<Row>& Rows();

    void Init();
    void CopyHelper(const CUESProfileConfig& other);
    const sFTPClientEntry* Destination(unsigned short index) const;
    resultCode Store(CConfigStore* store, const WCHAR* name, bool create) const;

    eUESMethodType m_methodType;
    eUESWriterType m_writerType;
    CString m_localFolderPath;
    bool m_localFolderAppendPromptID;
    bool m_nativeWriteStoryFiles;
    bool m_nativeForceWriteFieldsTxt;
    bool m_nativeWriteTransactions;
    bool m_nativeShutdownRemoveFiles;
    bool m_nativeInitRemoveFiles;
    CStringArray m_segmentFiles;
    CString m_segmentFilePrefix;
    CUESFieldList m_fieldList;
    DWORD m_fieldSeparator;
    bool m_segmentWriteEmptyFiles;
    bool m_segmentQuoteFields;
    bool m_segmentWriteUCS2;
    bool m_segmentIgnoreHeldBreaks;
    bool m_segmentWriteSegmentFilesOnly;
    bool m_segmentWriteHeldItems;
    bool m_segmentSkipToFirstBreak;
    bool m_segmentWriteScript;
    bool m_segmentShutdownRemoveFiles;
    bool m_segmentInitRemoveFiles;
    CArray<sFTPClientEntry> m_ftpClients;
};
