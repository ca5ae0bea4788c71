/*
 * Keeps the settings of an export profile and moves them between memory, a versioned binary record
 * and a configuration store. ReadData and WriteData both walk the table in Rows, which fixes the
 * order of the bytes and the versions that carry each group. Load and Store run them over a memory
 * stream and turn a CException into a resultCode. Init supplies the defaults, which also stand in
 * for whatever an older record lacks. The accessors then answer from the loaded members, and
 * Configure hands the same object to a property sheet.
 */
#include "kolvane/UESProfileConfig.h"

#include <algorithm>

#include "kolvane/ConfigStore.h"
#include "kolvane/UESProfilePages.h"
#include "platform/Registry.h"
#include "tavrel/ChainedException.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/RegistryKey.h"
#include "tavrel/ResourceStrings.h"
#include "KolvaneStrings.h"
#include "dialogs/AnsiText.h"
#include "text/WireStreamCounts.h"

IMPLEMENT_DYNAMIC(CUESFieldList, CObject)
IMPLEMENT_DYNAMIC(CUESProfileConfig, CObject)

namespace {

constexpr DWORD kFieldListVersion = 256;
constexpr DWORD kOldestVersion = 256;
// Records from 256 to 260 can be read, while writing produces 260 alone.
constexpr DWORD kVersion = 260;
constexpr int kStreamStep = 1024;
// The least a destination takes: four empty strings' counts, the port and the flag.
constexpr ULONGLONG kSmallestDestination = 4 * 2 + 2 + 1;
// The most destinations the record's u16 count can carry.
constexpr size_t kMostDestinations = 0xFFFF;

const char kLegacyKey[] = "Software\\Brevant\\Ravlin Unicode Export Server";

// Returns the flag by value, so the row readers can assign each one in a single expression.
bool ReadBool(CStream& stream) {
    bool value = false;
    stream.read_bool(value);
    return value;
}

// ReadDestination takes these fields in the same order. They carry no tags, so a change to one
// function alone would shift everything that follows in the record.
void WriteDestination(CStream& stream, const sFTPClientEntry& entry) {
    stream.Write(static_cast<const char*>(entry.host));
    stream.write_uint16(entry.port);
    stream.Write(static_cast<const char*>(entry.user));
    stream.Write(static_cast<const char*>(entry.password));
    stream.Write(static_cast<const char*>(entry.folder));
    stream.write_bool(entry.appendPromptID);
}

sFTPClientEntry ReadDestination(CStream& stream) {
    sFTPClientEntry entry;
    stream.Read(entry.host);
    stream.read_uint16(entry.port);
    stream.Read(entry.user);
    stream.Read(entry.password);
    stream.Read(entry.folder);
    entry.appendPromptID = ReadBool(stream);
    return entry;
}

} // namespace

// The field list.

void CUESFieldList::Read(CStream& stream) {
    // Cleared before the version is checked, so a refused version leaves an empty list and not the
    // previous ids.
    RemoveAll();
    DWORD version = 0;
    stream.read_DWORD(version);
    if (version != kFieldListVersion)
        ThrowInvalidVersionException("CUESFieldList", version, kFieldListVersion);
    DWORD count = 0;
    stream.read_DWORD(count);
    // Four bytes an id. The 4ull keeps the product in 64 bits: a count of 0x40000000 asks for
    // 0x100000000 bytes, where 32-bit arithmetic would wrap to 0.
    WireStreamCounts::Require(stream, 4ull * count);
    for (DWORD i = 0; i < count; ++i) {
        LONG id = 0;
        stream.read_int32(id);
        Add(id);
    }
}

void CUESFieldList::Write(CStream& stream) const {
    stream.write_DWORD(kFieldListVersion);
    stream.write_DWORD(static_cast<DWORD>(GetSize()));
    for (int id : *this)
        stream.write_int32(id);
}

// The profile.

CUESProfileConfig::CUESProfileConfig() {
    Init();
}

CUESProfileConfig::CUESProfileConfig(const CUESProfileConfig& other) : CObject() {
    CopyHelper(other);
}

CUESProfileConfig& CUESProfileConfig::operator=(const CUESProfileConfig& other) {
    if (this != &other)
        CopyHelper(other);
    return *this;
}

CUESProfileConfig::~CUESProfileConfig() = default;

// Serves the copy constructor and assignment. The arrays go through Copy because the MFC array
// classes have no usable assignment operator. A new setting has to be added here and in Init, and
// needs a row in Rows if it is to be stored.
void CUESProfileConfig::CopyHelper(const CUESProfileConfig& other) {
    m_methodType = other.m_methodType;
    m_writerType = other.m_writerType;
    m_localFolderPath = other.m_localFolderPath;
    m_localFolderAppendPromptID = other.m_localFolderAppendPromptID;
    m_nativeWriteStoryFiles = other.m_nativeWriteStoryFiles;
    m_nativeForceWriteFieldsTxt = other.m_nativeForceWriteFieldsTxt;
    m_nativeWriteTransactions = other.m_nativeWriteTransactions;
    m_nativeShutdownRemoveFiles = other.m_nativeShutdownRemoveFiles;
    m_nativeInitRemoveFiles = other.m_nativeInitRemoveFiles;
    m_segmentFiles.Copy(other.m_segmentFiles);
    m_segmentFilePrefix = other.m_segmentFilePrefix;
    m_fieldList.Copy(other.m_fieldList);
    m_fieldSeparator = other.m_fieldSeparator;
    m_segmentWriteEmptyFiles = other.m_segmentWriteEmptyFiles;
    m_segmentQuoteFields = other.m_segmentQuoteFields;
    m_segmentWriteUCS2 = other.m_segmentWriteUCS2;
    m_segmentIgnoreHeldBreaks = other.m_segmentIgnoreHeldBreaks;
    m_segmentWriteSegmentFilesOnly = other.m_segmentWriteSegmentFilesOnly;
    m_segmentWriteHeldItems = other.m_segmentWriteHeldItems;
    m_segmentSkipToFirstBreak = other.m_segmentSkipToFirstBreak;
    m_segmentWriteScript = other.m_segmentWriteScript;
    m_segmentShutdownRemoveFiles = other.m_segmentShutdownRemoveFiles;
    m_segmentInitRemoveFiles = other.m_segmentInitRemoveFiles;
    m_ftpClients.Copy(other.m_ftpClients);
}

// These values do double duty: ReadData calls this before the rows run, so a setting that an older
// record does not carry keeps the value given here. Changing a default therefore also changes how
// existing older records load.
void CUESProfileConfig::Init() {
    m_methodType = eUESMethodNative;
    m_writerType = eUESWriterLocalFolder;
    m_localFolderPath = "C:\\UESExport";
    m_localFolderAppendPromptID = true;
    m_nativeWriteStoryFiles = true;
    m_nativeForceWriteFieldsTxt = false;
    m_nativeWriteTransactions = true;
    m_nativeShutdownRemoveFiles = true;
    m_nativeInitRemoveFiles = true;
    m_segmentFiles.RemoveAll();
    m_segmentFilePrefix = "SEG";
    m_fieldList.RemoveAll();
    m_fieldSeparator = ',';
    m_segmentWriteEmptyFiles = true;
    m_segmentQuoteFields = true;
    m_segmentWriteUCS2 = false;
    m_segmentIgnoreHeldBreaks = true;
    m_segmentWriteSegmentFilesOnly = false;
    m_segmentWriteHeldItems = false;
    m_segmentSkipToFirstBreak = false;
    m_segmentWriteScript = false;
    m_segmentShutdownRemoveFiles = true;
    m_segmentInitRemoveFiles = true;
    // The destinations must be emptied as well, because the readers in Rows append to this array
    // and would otherwise add to the entries of an earlier load.
    m_ftpClients.RemoveAll();
}

void CUESProfileConfig::InitDefault() {
    Init();
}

// Builds a profile from the older registry settings: the defaults, the caller's folder, and one
// value looked up under kLegacyKey. Settings not assigned below, such as those of the segment
// method, stay as Init left them.
void CUESProfileConfig::LegacyInit(const char* path) {
    Init();
    CRegistryKey key;
    key.Create(HKEY_LOCAL_MACHINE, kLegacyKey);
    m_methodType = eUESMethodNative;
    m_writerType = eUESWriterLocalFolder;
    m_localFolderPath = path;
    m_localFolderAppendPromptID = true;
    m_nativeWriteStoryFiles = true;
    m_nativeForceWriteFieldsTxt = false;
    m_nativeWriteTransactions = true;
    m_nativeShutdownRemoveFiles = true;
    int alwaysCreateFields = 0;
    // Both tests matter: a value that is absent leaves the flag false, and so does one that is
    // present but 0. Any other number, 1 or 5 alike, turns it on.
    if (key.GetValue("Always Create Fields", alwaysCreateFields) && alwaysCreateFields != 0)
        m_nativeForceWriteFieldsTxt = true;
}

// The record, one row per entry: the versions that carry it, how it reads and how it is
// written. Rows no longer written have no writer.
void CUESProfileConfig::ReadData(CStream& stream) {
    DWORD version = 0;
    stream.read_DWORD(version);
    // Checked ahead of Init, so a refused version leaves the current settings untouched.
    if (version < kOldestVersion || version > kVersion)
        ThrowInvalidVersionException("CUESProfileConfig", version, kVersion);
    // From here on the old settings are gone. An exception in a row leaves a mix of defaults and
    // values read so far, which is why Load calls Init again when it catches one.
    Init();
    // Rows whose range excludes the version are passed over without consuming any bytes. A 256
    // record holds the main settings, one destination and the segment block; a 259 record drops
    // the single destination and ends with a counted list instead.
    for (const Row& row : Rows())
        if (version >= row.first && version <= row.last)
            row.read(*this, stream);
}

void CUESProfileConfig::WriteData(CStream& stream) const {
    stream.write_DWORD(kVersion);
    // The version is fixed at 260 here, so the single-destination row is left out twice over: its
    // range ends at 258 and it has no writer.
    for (const Row& row : Rows())
        if (row.write != nullptr && kVersion >= row.first && kVersion <= row.last)
            row.write(*this, stream);
}

const std::vector<CUESProfileConfig::Row>& CUESProfileConfig::Rows() {
    using P = CUESProfileConfig;
    // Built on the first call and shared afterwards. The order of the rows is the order of the
    // bytes, so moving one breaks existing records. Raising kVersion to 261 also means raising the
    // last version of each row that is still carried; a row left at 260 would be neither written
    // nor read for the new version.
    static const std::vector<Row> rows = {
        {256, 260,
         [](P& p, CStream& s) {
             // Both enums travel as DWORDs and are cast back without a range check, so a member
             // may hold a number that no enumerator has.
             DWORD method = 0;
             DWORD writer = 0;
             s.read_DWORD(method);
             s.read_DWORD(writer);
             p.m_methodType = static_cast<eUESMethodType>(method);
             p.m_writerType = static_cast<eUESWriterType>(writer);
             s.Read(p.m_localFolderPath);
             p.m_localFolderAppendPromptID = ReadBool(s);
             p.m_nativeWriteStoryFiles = ReadBool(s);
             p.m_nativeForceWriteFieldsTxt = ReadBool(s);
             p.m_nativeWriteTransactions = ReadBool(s);
         },
         [](const P& p, CStream& s) {
             s.write_DWORD(static_cast<DWORD>(p.m_methodType));
             s.write_DWORD(static_cast<DWORD>(p.m_writerType));
             s.Write(static_cast<const char*>(p.m_localFolderPath));
             s.write_bool(p.m_localFolderAppendPromptID);
             s.write_bool(p.m_nativeWriteStoryFiles);
             s.write_bool(p.m_nativeForceWriteFieldsTxt);
             s.write_bool(p.m_nativeWriteTransactions);
         }},
        {260, 260,
         [](P& p, CStream& s) {
             // Version 260 places these two flags between the native settings and the segment
             // block, not at the end. A 259 record goes straight on to the segment files, and both
             // flags keep their default of true.
             p.m_nativeShutdownRemoveFiles = ReadBool(s);
             p.m_nativeInitRemoveFiles = ReadBool(s);
         },
         [](const P& p, CStream& s) {
             s.write_bool(p.m_nativeShutdownRemoveFiles);
             s.write_bool(p.m_nativeInitRemoveFiles);
         }},
        // The single destination of the early versions; a profile of these versions
        // always has exactly one, its strings possibly empty.
        {256, 258, [](P& p, CStream& s) { p.m_ftpClients.Add(ReadDestination(s)); }, nullptr},
        {256, 260,
         [](P& p, CStream& s) {
             // Present in all versions, though what comes before it differs: a destination up to
             // 258, nothing extra in 259, two flags in 260. The field list inside carries a
             // version number of its own, checked by CUESFieldList::Read.
             s.Read(p.m_segmentFiles);
             s.Read(p.m_segmentFilePrefix);
             p.m_fieldList.Read(s);
             s.read_DWORD(p.m_fieldSeparator);
             p.m_segmentWriteEmptyFiles = ReadBool(s);
             p.m_segmentQuoteFields = ReadBool(s);
             p.m_segmentWriteUCS2 = ReadBool(s);
         },
         [](const P& p, CStream& s) {
             s.Write(p.m_segmentFiles);
             s.Write(static_cast<const char*>(p.m_segmentFilePrefix));
             p.m_fieldList.Write(s);
             s.write_DWORD(p.m_fieldSeparator);
             s.write_bool(p.m_segmentWriteEmptyFiles);
             s.write_bool(p.m_segmentQuoteFields);
             s.write_bool(p.m_segmentWriteUCS2);
         }},
        {257, 260,
         [](P& p, CStream& s) {
             // Added in 257. A 256 record leaves the first of these true and the other three
             // false, as Init set them.
             p.m_segmentIgnoreHeldBreaks = ReadBool(s);
             p.m_segmentWriteSegmentFilesOnly = ReadBool(s);
             p.m_segmentWriteHeldItems = ReadBool(s);
             p.m_segmentSkipToFirstBreak = ReadBool(s);
         },
         [](const P& p, CStream& s) {
             s.write_bool(p.m_segmentIgnoreHeldBreaks);
             s.write_bool(p.m_segmentWriteSegmentFilesOnly);
             s.write_bool(p.m_segmentWriteHeldItems);
             s.write_bool(p.m_segmentSkipToFirstBreak);
         }},
        {258, 260, [](P& p, CStream& s) { p.m_segmentWriteScript = ReadBool(s); },
         [](const P& p, CStream& s) { s.write_bool(p.m_segmentWriteScript); }},
        {260, 260,
         [](P& p, CStream& s) {
             // As with the native pair, a record older than 260 leaves both flags true.
             p.m_segmentShutdownRemoveFiles = ReadBool(s);
             p.m_segmentInitRemoveFiles = ReadBool(s);
         },
         [](const P& p, CStream& s) {
             s.write_bool(p.m_segmentShutdownRemoveFiles);
             s.write_bool(p.m_segmentInitRemoveFiles);
         }},
        {259, 260,
         [](P& p, CStream& s) {
             WORD count = 0;
             s.read_uint16(count);
             // The smallest destination is 11 bytes, so a count of 3 asks for at least 33 before
             // any entry is read. Longer strings take more, so passing this does not prove that
             // the list is complete.
             WireStreamCounts::Require(s, kSmallestDestination * count);
             for (WORD i = 0; i < count; ++i)
                 p.m_ftpClients.Add(ReadDestination(s));
         },
         [](const P& p, CStream& s) {
             // Destinations past what the count can say would make the record unreadable.
             const size_t count =
                 std::min(static_cast<size_t>(p.m_ftpClients.GetSize()), kMostDestinations);
             // Without the limit, 65536 destinations would be cast to a count of 0 while their
             // entries still followed. With it, 65535 are written and the remainder is dropped
             // without an error.
             s.write_uint16(static_cast<WORD>(count));
             for (size_t i = 0; i < count; ++i)
                 WriteDestination(s, p.m_ftpClients[static_cast<INT_PTR>(i)]);
         }},
    };
    return rows;
}

// The configuration store.

resultCode CUESProfileConfig::Load(CConfigStore* store, const WCHAR* name) {
    // Comes before the store is consulted, so a null store or a failed lookup leaves the defaults
    // and not the settings of a profile loaded earlier.
    Init();
    if (store == nullptr)
        return resultCode::MakeBugCheck("CUESProfileConfig::Load", __FILE__, __LINE__, u"no store");
    // Looked up by the first 31 units, the name Save and Create store it under.
    sConfigObjectHeader named;
    InitConfigObjectHeader(named, name);
    CMemoryStream stream(kStreamStep, kStreamStep);
    sConfigObjectHeader header;
    resultCode result = store->GetObjectA(kConfigType, named.name, header, stream);
    if (result.Failed())
        return result;
    try {
        // ReadData starts at the current position, so the stream has to be rewound to the version
        // number first.
        stream.SeekToPos(0);
        ReadData(stream);
    } catch (CException* e) {
        // The message must be taken out before Delete, which releases the exception object.
        result = resultCode::FromException(rcPlainMessage, e);
        e->Delete();
        // The rows before the failure have already stored their values; this puts the defaults
        // back so that no half-read profile remains.
        Init();
        return result;
    }
    return resultCode();
}

// Does the work of both Save and Create, which differ in the store call that the flag selects.
// Failures come back as a resultCode, whether the store reported them or a CException was thrown.
resultCode CUESProfileConfig::Store(CConfigStore* store, const WCHAR* name, bool create) const {
    if (store == nullptr)
        return resultCode::MakeBugCheck("CUESProfileConfig::Store", __FILE__, __LINE__,
                                        u"no store");
    try {
        CMemoryStream stream(kStreamStep, kStreamStep);
        // The whole record is built in memory before the store is called, so an exception while
        // writing it leaves the store unchanged.
        WriteData(stream);
        sConfigObjectHeader header;
        InitConfigObjectHeader(header, name);
        const resultCode result = create ? store->CreateObject(kConfigType, header, stream)
                                         : store->SaveObject(kConfigType, header, stream);
        if (result.Failed())
            return result;
    } catch (CException* e) {
        resultCode result = resultCode::FromException(rcPlainMessage, e);
        e->Delete();
        return result;
    }
    return resultCode();
}

resultCode CUESProfileConfig::Save(CConfigStore* store, const WCHAR* name) const {
    return Store(store, name, false);
}

resultCode CUESProfileConfig::Create(CConfigStore* store, const WCHAR* name) const {
    return Store(store, name, true);
}

// The accessors.

void CUESProfileConfig::LocalFolder_GetPath(CString& path) const {
    path = m_localFolderPath;
}

// Bounds check shared by the FTPClient accessors. The pointer refers to an element inside
// m_ftpClients, so it must not be kept across a change to that array, such as a load or an
// assignment.
const sFTPClientEntry* CUESProfileConfig::Destination(unsigned short index) const {
    if (index >= m_ftpClients.GetSize())
        return nullptr;
    return &m_ftpClients[index];
}

// With no destination at the index, host and port are left as the caller passed them, and nothing
// reports it. The caller has to set them beforehand; the same holds for the two getters that
// follow.
void CUESProfileConfig::FTPClient_GetHostInfo(unsigned short index, CString& host,
                                              unsigned short& port) const {
    if (const sFTPClientEntry* entry = Destination(index)) {
        host = entry->host;
        port = entry->port;
    }
}

void CUESProfileConfig::FTPClient_GetAuthInfo(unsigned short index, CString& user,
                                              CString& password) const {
    if (const sFTPClientEntry* entry = Destination(index)) {
        user = entry->user;
        password = entry->password;
    }
}

void CUESProfileConfig::FTPClient_GetFolder(unsigned short index, CString& folder) const {
    if (const sFTPClientEntry* entry = Destination(index))
        folder = entry->folder;
}

// False means either that the flag is off or that there is no such destination.
bool CUESProfileConfig::FTPClient_AppendPromptID(unsigned short index) const {
    const sFTPClientEntry* entry = Destination(index);
    return entry != nullptr && entry->appendPromptID;
}

void CUESProfileConfig::SegmentMethod_GetFieldList(CUESFieldList& fields) const {
    fields.Copy(m_fieldList);
}

void CUESProfileConfig::SegmentMethod_GetSegmentFiles(CStringArray& files) const {
    files.Copy(m_segmentFiles);
}

int CUESProfileConfig::SegmentMethod_GetSegmentFileCount() const {
    return static_cast<int>(m_segmentFiles.GetSize());
}

// Names from the list come first; past its end a name is made from the prefix and the index
// itself. With two names listed and the prefix SEG, index 2 gives SEG_00002.txt. Five digits is a
// minimum width, so 123456 gives SEG_123456.txt.
void CUESProfileConfig::SegmentMethod_GetFileName(unsigned int index, CString& name) const {
    if (index < static_cast<unsigned int>(m_segmentFiles.GetSize()))
        name = m_segmentFiles[index];
    else
        name.Format("%s_%05u.txt", static_cast<const char*>(m_segmentFilePrefix), index);
}

// Each method has its own flag, and m_methodType picks the one that counts.
bool CUESProfileConfig::ShutdownRemoveFiles() const {
    switch (m_methodType) {
        case eUESMethodSegment:
            return m_segmentShutdownRemoveFiles;
        case eUESMethodNative:
            return m_nativeShutdownRemoveFiles;
    }
    // Reached when the method is neither of the two, which a record can bring about because its
    // method number is not checked on reading.
    return true;
}

// Chooses in the same way as ShutdownRemoveFiles, with true again for an unlisted method.
bool CUESProfileConfig::InitRemoveFiles() const {
    switch (m_methodType) {
        case eUESMethodSegment:
            return m_segmentInitRemoveFiles;
        case eUESMethodNative:
            return m_nativeInitRemoveFiles;
    }
    return true;
}

bool CUESProfileConfig::Configure(CWnd* parent, const WCHAR* profileName, const CArray<StringW>&,
                                  const CArray<StringW>&) {
    CString caption;
    // Format takes a narrow string for its argument, so the wide profile name is converted first.
    // The explicit casts are needed because a variadic call does not convert objects to pointers
    // by itself.
    caption.Format(static_cast<LPCSTR>(LoadResourceString(IDS_CONFIGURE_EXPORT_SERVER_PROFILE)),
                   static_cast<LPCSTR>(dialogs::AnsiText(StringW(profileName))));
    CWJPropertySheet sheet(caption, parent, 0);
    sheet.SetAutoDeleteMode(TRUE);
    // The page is given this profile itself, not a copy. It is allocated with new and nothing here
    // deletes it, which is why the automatic deletion mode is set on the sheet.
    sheet.AddPage(new PPage_UESProfileMain(this));
    // Blocks until the sheet closes; true means that it was closed with OK.
    return sheet.DoModal() == IDOK;
}
