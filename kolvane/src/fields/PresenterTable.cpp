/*
 * Keeps an owned, ordered list of presenters with a default name, lock bits and a version stamp,
 * and moves them to and from a binary stream, a configuration store or a configuration node. The
 * store path wraps the stream path: Store sends what WriteStream produced, and Load passes the
 * fetched bytes to ReadStream. Loading clears m_valid first and sets it only when the last
 * presenter is in. The default is kept as a name, not a pointer, and is looked up among the
 * presenters when needed.
 */
#include "kolvane/PresenterTable.h"

#include <cstdint>

#include "KolvaneStrings.h"
#include "NodeText.h"
#include "kolvane/ConfigStore.h"
#include "kolvane/FieldStore.h"
#include "kolvane/PresenterPages.h"
#include "ostrel/Interfaces.h"
#include "tavrel/ChainedException.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/UnicodeCharTypes.h"
#include "tavrel/WJPropertySheet.h"

IMPLEMENT_DYNAMIC(CPresenterTable, CObject)

namespace {

constexpr DWORD kOldestTableVersion = 256;
constexpr DWORD kTableVersion = 257;
constexpr DWORD kInitialVersionStamp = 1;
constexpr int kObjectStreamStep = 8192;

const char* const kLocksKey = "locks";
const char* const kDefaultKey = "default";
const char* const kVersionKey = "version";
const char* const kCountKey = "presenter-count";
const char* const kChildFormat = "presenter-%u";

// Both pointers must be non-null and zero-terminated. Testing only a for the end is enough,
// because that test is reached only when the two characters matched: "abc" against "ABCD" already
// stops where the terminator meets the D.
bool NamesEqualNoCase(const WCHAR* a, const WCHAR* b) {
    for (;; ++a, ++b) {
        if (CUnicodeCharTypes::MakeUpper(*a) != CUnicodeCharTypes::MakeUpper(*b))
            return false;
        if (*a == 0)
            return true;
    }
}

// Hands a child node back when it goes out of scope.
struct ChildNode {
    // Starts as null so that a create or open that yields no node releases nothing. A ChildNode
    // must not be copied, since each copy would release the same node.
    IZELConfigNode* node = nullptr;
    ~ChildNode() {
        if (node != nullptr)
            node->Release();
    }
};

} // namespace

CPresenterTable::CPresenterTable() : m_valid(FALSE), m_versionStamp(kInitialVersionStamp) {}

// Runs the default constructor first, so m_valid and the version stamp have values even when the
// assignment returns early because the source is not valid.
CPresenterTable::CPresenterTable(const CPresenterTable& other) : CPresenterTable() {
    *this = other;
}

CPresenterTable& CPresenterTable::operator=(const CPresenterTable& other) {
    if (this == &other)
        return *this;
    Empty();
    if (!other.m_valid)
        return *this;
    m_valid = TRUE;
    m_defaultName = other.m_defaultName;
    m_locks = other.m_locks;
    m_versionStamp = other.m_versionStamp;
    m_presenters.reserve(other.m_presenters.size());
    // Each presenter is cloned, so the two tables never share one and either can be changed or
    // destroyed alone.
    for (const auto& presenter : other.m_presenters)
        m_presenters.push_back(std::make_unique<CPresenter>(*presenter));
    return *this;
}

CPresenterTable::~CPresenterTable() = default;

// Destroys the presenters but leaves the default name, locks, version stamp and m_valid alone;
// callers that need those reset do it themselves. Pointers obtained from GetPresenter are dangling
// afterwards.
void CPresenterTable::Empty() {
    m_presenters.clear();
}

void CPresenterTable::SetDefaultName(StringW name) {
    m_defaultName = name;
}

void CPresenterTable::SetLocks(const CPresLocks& locks) {
    m_locks = locks;
}

void CPresenterTable::IncrementVersionStamp() {
    ++m_versionStamp;
}

StringW CPresenterTable::GetName(int index) const {
    if (index < 0 || index >= GetCount())
        return StringW();
    return m_presenters[static_cast<size_t>(index)]->GetName();
}

// Searches for the requested name first and, only if that fails and useDefault is set, for the
// default name. Case is ignored in both passes, the first match wins, and a null name is treated
// as an empty one. The table still owns the result, which lasts until that presenter is deleted,
// replaced or emptied out.
CPresenter* CPresenterTable::GetPresenter(const WCHAR* name, int useDefault) const {
    if (name == nullptr)
        name = u"";
    for (const auto& presenter : m_presenters)
        if (NamesEqualNoCase(presenter->GetName(), name))
            return presenter.get();
    if (useDefault)
        for (const auto& presenter : m_presenters)
            if (NamesEqualNoCase(presenter->GetName(), m_defaultName))
                return presenter.get();
    return nullptr;
}

void CPresenterTable::CreateDefault(int large, int readRate) {
    Empty();
    auto presenter = std::make_unique<CPresenter>();
    presenter->CreateDefault(large, readRate);
    m_defaultName = presenter->GetName();
    m_presenters.push_back(std::move(presenter));
    m_locks = CPresLocks();
    m_versionStamp = kInitialVersionStamp;
    m_valid = TRUE;
}

// Takes ownership, so the caller must not delete the presenter afterwards. Null is ignored, and
// names are not compared with those already present.
void CPresenterTable::AddPresenter(CPresenter* presenter) {
    if (presenter != nullptr)
        m_presenters.emplace_back(presenter);
}

void CPresenterTable::ReplacePresenter(int index, CPresenter* presenter) {
    // Ownership is taken before the checks, so a presenter passed with an index out of range is
    // deleted here. The caller must not use the pointer again, whether or not the replacement took
    // place.
    std::unique_ptr<CPresenter> taken(presenter);
    if (index < 0 || index >= GetCount() || taken == nullptr)
        return;
    m_presenters[static_cast<size_t>(index)] = std::move(taken);
}

void CPresenterTable::DeletePresenter(int index) {
    if (index < 0 || index >= GetCount())
        return;
    auto position = m_presenters.begin() + index;
    // The default is recognised by its exact name.
    const bool wasDefault = (*position)->GetName().Compare(m_defaultName) == 0;
    // The comparison above has to come first, because erasing destroys the presenter whose name it
    // reads.
    m_presenters.erase(position);
    // With A as the default followed by B and C, deleting A makes B the default. Deleting the last
    // presenter leaves the old default name in place.
    if (wasDefault && !m_presenters.empty())
        m_defaultName = m_presenters.front()->GetName();
}

void CPresenterTable::ScaleAllPresenterFonts(int factor) {
    for (const auto& presenter : m_presenters)
        presenter->ScaleFont(factor);
}

// Stops at the first failure, leaving later presenters unchecked. The same changed variable is
// passed to each presenter and is not reset here, so the caller must initialise it.
resultCode CPresenterTable::ValidateData(CFontReplaceSink* sink, int& changed) {
    for (const auto& presenter : m_presenters) {
        resultCode result = presenter->ValidateData(sink, changed);
        if (result.Failed())
            return result;
    }
    return resultCode();
}

void CPresenterTable::ReadStream(CStream& stream) {
    Empty();
    m_valid = FALSE;
    DWORD version = 0;
    stream.read_DWORD(version);
    if (version < kOldestTableVersion || version > kTableVersion)
        ThrowInvalidVersionException("CPresenterTable", version, kTableVersion);
    stream.read_DWORD(m_locks.m_bits);
    stream.Read(m_defaultName);
    // Version 256 streams hold no stamp; reading one there would consume the presenter count
    // instead. For them m_versionStamp keeps its earlier value.
    if (version >= kTableVersion)
        stream.read_DWORD(m_versionStamp);
    LONG count = 0;
    stream.read_int32(count);
    // Nothing is set aside for the count: each presenter must be read before the next.
    for (LONG i = 0; i < count; ++i) {
        auto presenter = std::make_unique<CPresenter>();
        presenter->ReadStream(stream);
        m_presenters.push_back(std::move(presenter));
    }
    // Reached only when the loop ends normally. An exception leaves m_valid FALSE, with the
    // presenters read so far still in the list.
    m_valid = TRUE;
}

void CPresenterTable::WriteStream(CStream& stream) const {
    stream.write_DWORD(kTableVersion);
    stream.write_DWORD(m_locks.m_bits);
    stream.Write(static_cast<const WCHAR*>(m_defaultName));
    stream.write_DWORD(m_versionStamp);
    stream.write_int32(static_cast<LONG>(m_presenters.size()));
    for (const auto& presenter : m_presenters)
        presenter->WriteStream(stream);
}

// The large and readRate arguments matter only when the field has no value and create is set.
// Without create, a missing value returns FALSE and leaves the table untouched. Exceptions from
// ReadStream pass through to the caller, unlike in Load.
int CPresenterTable::InitFromField(const CFieldStore& fields, int fieldId, int create, int large,
                                   int readRate) {
    CMemoryStream stream;
    if (!fields.GetValue(fieldId, stream)) {
        if (!create)
            return FALSE;
        CreateDefault(large, readRate);
        return TRUE;
    }
    ReadStream(stream);
    return TRUE;
}

resultCode CPresenterTable::Store(CConfigStore* store, const WCHAR* name, bool create) const {
    if (store == nullptr)
        return resultCode::MakeBugCheck("CPresenterTable::Store", __FILE__, __LINE__, u"no store");
    CMemoryStream stream(kObjectStreamStep, kObjectStreamStep);
    WriteStream(stream);
    sConfigObjectHeader header;
    InitConfigObjectHeader(header, name);
    return create ? store->CreateObject(kPresenterTableObjectType, header, stream)
                  : store->SaveObject(kPresenterTableObjectType, header, stream);
}

resultCode CPresenterTable::Save(CConfigStore* store, const WCHAR* name) const {
    return Store(store, name, false);
}

resultCode CPresenterTable::Create(CConfigStore* store, const WCHAR* name) const {
    return Store(store, name, true);
}

// The old presenters are dropped before the store is consulted, so a null store or a failed fetch
// also leaves the table empty and not valid.
resultCode CPresenterTable::Load(CConfigStore* store, const WCHAR* name) {
    Empty();
    m_valid = FALSE;
    if (store == nullptr)
        return resultCode::MakeBugCheck("CPresenterTable::Load", __FILE__, __LINE__, u"no store");
    CMemoryStream stream(kObjectStreamStep, kObjectStreamStep);
    sConfigObjectHeader header;
    resultCode result = store->GetObjectA(kPresenterTableObjectType, name, header, stream);
    if (result.Failed())
        return result;
    try {
        // Reading must begin at the first byte of the fetched object, wherever filling the stream
        // left its position.
        stream.SeekToPos(0);
        ReadStream(stream);
    } catch (CException* e) {
        // The details are copied out of the exception before Delete, after which e must not be
        // used. They travel on as the extra data of the result returned below.
        resultCode cause = resultCode::FromException(rcObjectCorrupt, e);
        e->Delete();
        m_valid = FALSE;
        return resultCode(rcObjectCorrupt, resultCode::ResID(IDS_CONFIG_TYPE_16), name,
                          cause.GetExtraData());
    }
    return resultCode();
}

void CPresenterTable::Save(IZELConfigNode* node) const {
    node->Clear();
    node->SetUInt64(kLocksKey, m_locks.m_bits);
    zelString defaultName;
    SetNodeText(defaultName, m_defaultName);
    node->SetString(kDefaultKey, defaultName.c_str());
    node->SetUInt64(kVersionKey, m_versionStamp);
    // Children are numbered by those actually written, so that a load finds them all;
    // the count follows them.
    std::uint32_t written = 0;
    for (const auto& presenter : m_presenters) {
        zelString childName;
        childName.Printf(kChildFormat, written + 1);
        ChildNode child;
        // A child that cannot be created uses up no number. If the second of three presenters
        // fails, the third is saved as presenter-2 and the count is 2.
        if (!node->CreateChild(childName.c_str(), &child.node) || child.node == nullptr)
            continue;
        presenter->Save(child.node);
        ++written;
    }
    node->SetUInt64(kCountKey, written);
}

// Missing locks load as 0 and a missing version as 1, but a missing default name, count or child
// makes the load fail. After a failure m_valid stays FALSE, though presenters loaded before it
// remain in the list.
bool CPresenterTable::Load(IZELConfigNode* node) {
    Empty();
    m_valid = FALSE;
    std::uint32_t locks = 0;
    m_locks.m_bits = node->GetUInt32(kLocksKey, &locks) ? locks : 0;
    zelString defaultName;
    if (!node->GetString(kDefaultKey, &defaultName))
        return false;
    m_defaultName = GetNodeText(defaultName);
    std::uint32_t stamp = 0;
    m_versionStamp = node->GetUInt32(kVersionKey, &stamp) ? stamp : kInitialVersionStamp;
    std::uint32_t count = 0;
    if (!node->GetUInt32(kCountKey, &count))
        return false;
    // The test for zero ends the loop when count is 0xFFFFFFFF: every 32-bit value is then within
    // count, and i wraps to 0 after the largest one.
    for (std::uint32_t i = 1; i <= count && i != 0; ++i) {
        zelString childName;
        childName.Printf(kChildFormat, i);
        ChildNode child;
        if (!node->OpenChild(childName.c_str(), &child.node) || child.node == nullptr)
            return false;
        auto presenter = std::make_unique<CPresenter>();
        if (!presenter->Load(child.node))
            return false;
        m_presenters.push_back(std::move(presenter));
    }
    m_valid = TRUE;
    return true;
}

// The pages receive pointers to this table and to modified, not copies, so both must outlive the
// sheet's use of the pages.
void CPresenterTable::AddPropertyPages(CWJPropertySheet& sheet, CConfigStore* store, int* modified,
                                       int hideStandHeight) {
    sheet.AddPage(new PPage_PresTabSettings(this, store, modified, hideStandHeight));
    sheet.AddPage(new PPage_PresTabEntries(this, modified, hideStandHeight));
}
