#pragma once

// One hive: a SQLite database file with the keys and values of one root, a cache of the
// keys read from it, and the shared change counter that tells this process when another
// one has written. Not locked: the registry calls serialise every use under their lock.
//
// Coherence: every writer bumps the counter after its transaction commits. A reader
// compares the counter with the value it saw when it last synchronised and drops the
// whole cache when they differ, before it reads anything else. A commit that a reload
// missed is therefore always followed by a bump the reader has not seen yet.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Types.h"
#include "win32/registry/RegistryNames.h"

struct sqlite3;
struct sqlite3_stmt;

namespace registry {

inline constexpr std::int64_t kRootKeyId = 1;
// What a counter reads after its file was cut short under the mapping; never a real value.
inline constexpr std::uint64_t kDamagedCounter = ~std::uint64_t(0);

struct CValue {
    std::string name;
    std::uint64_t hash = 0; // HashFolded(name)
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct CSubkey {
    std::int64_t id = 0;
    std::string name;
    std::string fold;
    std::string className;
    std::uint64_t lastWrite = 0;
};

// A key as last read from the database. Never changed once loaded: a write drops it.
struct CKeyNode {
    std::int64_t id = 0;
    std::string className;
    std::uint64_t lastWrite = 0;
    std::vector<CValue> values;   // in the order they were first set
    std::vector<CSubkey> subkeys; // ordered by folded name
    // Open addressing over values: index + 1, 0 for a free slot; a power of two in size,
    // at most half full.
    std::vector<std::uint32_t> valueSlots;

    void IndexValues();
    const CValue* FindValue(std::string_view name) const;
    const CSubkey* FindSubkey(std::string_view name) const;
};

using CPath = std::vector<std::string_view>;

// Where a handle remembers the node it last used. Valid while the hive's epoch, which
// changes whenever the hive drops a node, is the one noted; epochs are unique across
// hives, so a note never matches another hive.
struct CNodeNote {
    const CKeyNode* node = nullptr;
    std::uint64_t epoch = 0;
};

class CStatement;

class CHive {
public:
    CHive(std::string folder, std::string fileName);
    ~CHive();
    CHive(const CHive&) = delete;
    CHive& operator=(const CHive&) = delete;

    // The shared counter (null while the hive has no file) and the value of it that the
    // cache belongs to.
    std::uint64_t* CounterAddress() const { return m_counter; }
    std::uint64_t Seen() const { return m_seen; }

    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool IsReadOnly() const { return m_readOnly; }

    // Starts a call that reads: opens the hive when its file has appeared and drops the
    // cache when another writer moved the counter. Node pointers stay valid until the
    // next BeginRead or write.
    LONG BeginRead();
    LONG GetNode(std::int64_t id, const CKeyNode*& node, CNodeNote* note = nullptr);
    // One value of a key: from the key's node when the cache holds it, else by a query for
    // that value alone into scratch, so a read after another process's write costs one
    // lookup however many values the key holds. A second such read of the key while the
    // cache stands loads the whole key and keeps it.
    LONG ReadValue(std::int64_t id, std::string_view name, CNodeNote* note, const CValue*& value,
                   CValue& scratch);
    // Follows a path of names from a key through the cache.
    LONG Find(std::int64_t from, const CPath& path, std::int64_t& id);

    // Writes, each one transaction that reaches the database before it returns. A hive
    // that does not exist yet is created by the first write.
    LONG CreateKey(std::int64_t from, const CPath& path, std::string_view className,
                   std::int64_t& id, bool& created);
    LONG SetValue(std::int64_t key, std::string_view name, DWORD type, const BYTE* data,
                  DWORD size);
    LONG DeleteValue(std::int64_t key, std::string_view name);
    LONG DeleteKey(std::int64_t from, const CPath& path);
    LONG Flush();
    // Copies the journal into the database and empties it, waiting a little for readers.
    void Checkpoint();

private:
    LONG OpenDatabase();
    LONG CreateDatabase();
    LONG OpenCounter();
    void CheckCounter();
    static int OnCommit(void* hive, sqlite3* db, const char* name, int pages);
    void Close();
    void Forget();
    void Forget(std::int64_t id);
    LONG LoadNode(std::int64_t id, std::unique_ptr<CKeyNode>& node);
    enum class EMissing { Create, NotFound };
    template <typename Body> LONG Write(EMissing missing, Body&& body);
    void Bump();
    LONG KeyExists(std::int64_t id);
    LONG FindInDatabase(std::int64_t from, std::string_view name, std::int64_t& id);
    LONG Touch(std::int64_t id, std::uint64_t now);

    std::string m_folder;
    std::string m_dbPath;
    std::string m_counterPath;
    bool m_readOnly = false;

    sqlite3* m_db = nullptr;
    std::unique_ptr<CStatement> m_begin, m_beginWrite, m_commit, m_rollback;
    std::unique_ptr<CStatement> m_selectKey, m_selectSubkeys, m_selectValues, m_findChild;
    std::unique_ptr<CStatement> m_selectValue;
    std::unique_ptr<CStatement> m_insertKey, m_touchKey, m_keyExists, m_upsertValue;
    std::unique_ptr<CStatement> m_deleteValue, m_hasSubkeys, m_deleteValues, m_deleteKey;

    std::uint64_t* m_counter = nullptr; // shared mapping of the counter file
    bool m_counterWritable = false;
    std::uint64_t m_seen = 0;                              // counter value the cache belongs to
    std::uint64_t m_counterDevice = 0, m_counterInode = 0; // the file mapped
    int m_journalPages = 0; // pages in the journal after the last commit

    std::unordered_map<std::int64_t, std::unique_ptr<CKeyNode>> m_nodes;
    std::uint64_t m_epoch;
    // The key last read a value at a time, and the epoch it was read in.
    std::int64_t m_valueReadKey = 0;
    std::uint64_t m_valueReadEpoch = 0;
};

// Now as a FILETIME count.
std::uint64_t FileTimeNow();

} // namespace registry
