#include "win32/registry/Hive.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/LastError.h"
#include "win32/LastErrorInternal.h"

namespace registry {

namespace {

// How long a writer waits for another process's transaction before it gives up.
constexpr int kBusyTimeoutMs = 10000;
constexpr off_t kCounterSize = sizeof(std::uint64_t);
// The journal: a checkpoint that also empties it runs once a commit leaves this many
// pages in it (SQLite's own automatic checkpoint runs at 1,000 but cannot empty it
// while readers come and go), and the file is cut back to the size limit after every
// reset.
constexpr int kTruncatePages = 1000;
constexpr const char* kJournalSizeLimit = "PRAGMA journal_size_limit=1048576";
// The checkpoint at close waits this long for another process's readers.
constexpr int kCloseCheckpointTimeoutMs = 2000;
// Seconds from 1601-01-01 to 1970-01-01, in FILETIME units.
constexpr std::uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

// The hive's tables. Names and texts are stored as blobs: they are ANSI bytes, not UTF-8.
// "fold" is the name with a-z upper-cased, so lookups and the subkey order need no
// collation. AUTOINCREMENT keeps the id of a deleted key from coming back, so a handle to
// it can never reach a new key.
constexpr const char* kSchema =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA user_version=1;"
    "BEGIN;"
    "CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
    " name BLOB NOT NULL, fold BLOB NOT NULL, class BLOB NOT NULL,"
    " last_write INTEGER NOT NULL, UNIQUE(parent, fold));"
    "CREATE TABLE vals(key INTEGER NOT NULL, name BLOB NOT NULL, fold BLOB NOT NULL,"
    " type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, fold));"
    "INSERT INTO keys(id, parent, name, fold, class, last_write)"
    " VALUES(1, 0, x'', x'', x'', 0);"
    "COMMIT;";

// Each missing folder of the path is made its owner's alone (0700); folders that exist
// keep their mode.
LONG MakeOwnerOnlyFolders(const std::string& folder) {
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec))
        return ERROR_SUCCESS;
    std::string::size_type at = folder.find_first_not_of('/');
    for (;;) {
        at = folder.find('/', at);
        std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return Win32ErrorFromErrno(errno);
        if (at == std::string::npos)
            break;
        at = folder.find_first_not_of('/', at);
        if (at == std::string::npos)
            break;
    }
    if (!std::filesystem::is_directory(folder, ec))
        return ERROR_PATH_NOT_FOUND;
    return ERROR_SUCCESS;
}

LONG FromSqlite(int rc) {
    switch (rc & 0xFF) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE:
            return ERROR_SUCCESS;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return ERROR_LOCK_VIOLATION;
        case SQLITE_NOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return ERROR_ACCESS_DENIED;
        case SQLITE_FULL:
            return ERROR_DISK_FULL;
        case SQLITE_TOOBIG:
            return ERROR_INVALID_PARAMETER;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_ERROR: // a file without our tables
            return ERROR_REGISTRY_CORRUPT;
        default:
            return ERROR_REGISTRY_IO_FAILED;
    }
}

std::string_view ColumnText(sqlite3_stmt* s, int column) {
    const void* p = sqlite3_column_blob(s, column);
    int n = sqlite3_column_bytes(s, column);
    return p ? std::string_view(static_cast<const char*>(p), static_cast<size_t>(n))
             : std::string_view();
}

std::atomic_ref<std::uint64_t> Counter(std::uint64_t* p) {
    return std::atomic_ref<std::uint64_t>(*p);
}

// ---- The counter mappings ----
//
// A counter file can be cut short by anyone while it is mapped, and the next touch of the
// page would then end the process with SIGBUS. A handler for SIGBUS puts a private page
// holding kDamagedCounter in place of a lost counter page, so the touch goes on and reads
// that value; the hive then drops its caches and maps the file again, and the next write
// restores the counter. The mappings live for the process (one per counter file): the
// lock-free read path may look at a counter after its hive went.

struct CCounterMapping {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t* counter = nullptr; // page-aligned, the start of its mapping
    bool writable = false;
    std::atomic<bool> damaged{false};
    CCounterMapping* next = nullptr; // fixed once published
};

// Pushed at the front, never removed, so the handler can walk the list at any moment.
std::atomic<CCounterMapping*> g_counterMappings{nullptr};
struct sigaction g_previousBusAction;
long g_pageSize = 4096;

void OnBusError(int signal, siginfo_t* info, void* context) {
    const long page = g_pageSize;
    auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (CCounterMapping* m = g_counterMappings.load(std::memory_order_acquire); m; m = m->next) {
        auto start = reinterpret_cast<std::uintptr_t>(m->counter);
        if (address < start || address >= start + static_cast<std::uintptr_t>(page))
            continue;
        void* p = mmap(m->counter, static_cast<size_t>(page), PROT_READ | PROT_WRITE,
                       MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            break;
        *m->counter = kDamagedCounter;
        m->damaged.store(true, std::memory_order_release);
        return; // the faulting access runs again, on the private page
    }
    // Not ours: whatever handled SIGBUS before us decides.
    const struct sigaction& previous = g_previousBusAction;
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
        previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
    } else {
        // Returning re-runs the access, which now ends the process as it would have.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(SIGBUS, &fallback, nullptr);
    }
}

void InstallBusHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_pageSize = sysconf(_SC_PAGESIZE);
        struct sigaction action {};
        action.sa_sigaction = &OnBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &g_previousBusAction);
    });
}

CCounterMapping* FindMapping(const std::string& path) {
    for (CCounterMapping* m = g_counterMappings.load(std::memory_order_acquire); m; m = m->next)
        if (m->path == path)
            return m; // the newest first
    return nullptr;
}

// A start value no process has seen yet, for a counter made anew: a plain 0 might equal
// what some process saw before the file was cut, which would keep its cache.
std::uint64_t FreshCounterValue() {
    std::random_device random;
    std::uint64_t value =
        (std::uint64_t(random()) << 32) ^ random() ^ static_cast<std::uint64_t>(FileTimeNow());
    return value & 0x3FFFFFFFFFFFFFFFull;
}

} // namespace

// A prepared statement, reset and cleared after each use.
class CStatement {
public:
    explicit CStatement(sqlite3_stmt* statement) : m_statement(statement) {}
    ~CStatement() { sqlite3_finalize(m_statement); }
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;

    sqlite3_stmt* Get() const { return m_statement; }

private:
    sqlite3_stmt* m_statement;
};

namespace {

class CUse {
public:
    explicit CUse(const std::unique_ptr<CStatement>& statement) : m_s(statement->Get()) {}
    ~CUse() {
        sqlite3_reset(m_s);
        sqlite3_clear_bindings(m_s);
    }
    CUse(const CUse&) = delete;
    CUse& operator=(const CUse&) = delete;

    CUse& Bind(int index, std::int64_t value) {
        sqlite3_bind_int64(m_s, index, value);
        return *this;
    }
    // Never null, so an empty name is an empty blob rather than NULL.
    CUse& Bind(int index, std::string_view bytes) {
        static const char empty = 0;
        sqlite3_bind_blob(m_s, index, bytes.empty() ? &empty : bytes.data(),
                          static_cast<int>(bytes.size()), SQLITE_STATIC);
        return *this;
    }
    int Step() { return sqlite3_step(m_s); }
    sqlite3_stmt* Get() const { return m_s; }

private:
    sqlite3_stmt* m_s;
};

LONG Run(const std::unique_ptr<CStatement>& statement) {
    CUse use(statement);
    return FromSqlite(use.Step());
}

} // namespace

namespace {

std::uint64_t NextEpoch() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

} // namespace

void CHive::Forget() {
    m_nodes.clear();
    m_epoch = NextEpoch();
}

void CHive::Forget(std::int64_t id) {
    m_nodes.erase(id);
    m_epoch = NextEpoch();
}

std::uint64_t FileTimeNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return kUnixEpochAsFileTime + static_cast<std::uint64_t>(ts.tv_sec) * 10000000ull +
           static_cast<std::uint64_t>(ts.tv_nsec) / 100;
}

void CKeyNode::IndexValues() {
    size_t size = 8;
    while (size < 2 * values.size())
        size *= 2;
    valueSlots.assign(size, 0);
    for (size_t i = 0; i < values.size(); ++i) {
        values[i].hash = HashFolded(values[i].name);
        size_t slot = values[i].hash & (size - 1);
        while (valueSlots[slot])
            slot = (slot + 1) & (size - 1);
        valueSlots[slot] = static_cast<std::uint32_t>(i + 1);
    }
}

const CValue* CKeyNode::FindValue(std::string_view name) const {
    if (valueSlots.empty())
        return nullptr;
    std::uint64_t hash = HashFolded(name);
    size_t mask = valueSlots.size() - 1;
    for (size_t slot = hash & mask; valueSlots[slot]; slot = (slot + 1) & mask) {
        const CValue& value = values[valueSlots[slot] - 1];
        // Callers mostly ask in the case the value was set in.
        if (value.hash == hash && (value.name == name || EqualFolded(value.name, name)))
            return &value;
    }
    return nullptr;
}

const CSubkey* CKeyNode::FindSubkey(std::string_view name) const {
    std::string fold = Fold(name);
    auto it = std::lower_bound(subkeys.begin(), subkeys.end(), fold,
                               [](const CSubkey& s, const std::string& f) { return s.fold < f; });
    return (it != subkeys.end() && it->fold == fold) ? &*it : nullptr;
}

CHive::CHive(std::string folder, std::string fileName)
    : m_folder(std::move(folder)), m_dbPath(m_folder + "/" + fileName),
      m_counterPath(m_dbPath + "-counter"), m_epoch(NextEpoch()) {}

CHive::~CHive() {
    Close();
}

void CHive::Checkpoint() {
    if (!m_db)
        return;
    sqlite3_busy_timeout(m_db, kCloseCheckpointTimeoutMs);
    sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
}

void CHive::Close() {
    // The last connection of this process empties the journal, so it does not stay at its
    // largest after every process has gone.
    Checkpoint();
    for (auto* s : {&m_begin, &m_beginWrite, &m_commit, &m_rollback, &m_selectKey, &m_selectSubkeys,
                    &m_selectValues, &m_findChild, &m_insertKey, &m_touchKey, &m_keyExists,
                    &m_upsertValue, &m_deleteValue, &m_hasSubkeys, &m_deleteValues, &m_deleteKey})
        s->reset();
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
    m_counter = nullptr;
    Forget();
}

// Maps the counter file, lengthening it to hold the counter (with a value nobody has
// seen) when it is short, and maps it again in place when its page was lost.
LONG CHive::OpenCounter() {
    InstallBusHandler();
    bool writable = true;
    int fd = open(m_counterPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        writable = false;
        fd = open(m_counterPath.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0)
        return Win32ErrorFromErrno(errno);
    struct stat st {};
    bool fresh = false;
    if (fstat(fd, &st) != 0 ||
        (st.st_size < kCounterSize && (!writable || ftruncate(fd, kCounterSize) != 0))) {
        close(fd);
        return ERROR_REGISTRY_IO_FAILED;
    }
    fresh = st.st_size < kCounterSize;
    const int protection = writable ? PROT_READ | PROT_WRITE : PROT_READ;
    CCounterMapping* known = FindMapping(m_counterPath);
    if (known && known->device == st.st_dev && known->inode == st.st_ino &&
        known->writable == writable) {
        if (known->damaged.load(std::memory_order_acquire)) {
            // The file is whole again: its page goes back where the private one stood.
            void* p = mmap(known->counter, kCounterSize, protection, MAP_SHARED | MAP_FIXED, fd, 0);
            if (p == MAP_FAILED) {
                close(fd);
                return ERROR_REGISTRY_IO_FAILED;
            }
            known->damaged.store(false, std::memory_order_release);
        }
    } else {
        void* p = mmap(nullptr, kCounterSize, protection, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) {
            close(fd);
            return ERROR_REGISTRY_IO_FAILED;
        }
        // A file made anew under the same name gets a new mapping; the old one stays.
        auto* mapping = new CCounterMapping;
        mapping->path = m_counterPath;
        mapping->device = st.st_dev;
        mapping->inode = st.st_ino;
        mapping->counter = static_cast<std::uint64_t*>(p);
        mapping->writable = writable;
        mapping->next = g_counterMappings.load(std::memory_order_relaxed);
        while (!g_counterMappings.compare_exchange_weak(mapping->next, mapping,
                                                        std::memory_order_release)) {
        }
        known = mapping;
    }
    close(fd);
    m_counter = known->counter;
    m_counterWritable = writable;
    m_counterDevice = st.st_dev;
    m_counterInode = st.st_ino;
    // A counter made anew, or one whose file holds the damaged value itself, starts again
    // from a value nobody has seen.
    if (writable &&
        (fresh || Counter(m_counter).load(std::memory_order_acquire) == kDamagedCounter))
        Counter(m_counter).store(FreshCounterValue(), std::memory_order_release);
    return ERROR_SUCCESS;
}

int CHive::OnCommit(void* hive, sqlite3*, const char*, int pages) {
    static_cast<CHive*>(hive)->m_journalPages = pages;
    return SQLITE_OK;
}

// At every write: a counter file cut short, replaced or damaged since it was mapped is
// made whole before the write is announced. A stat costs little beside a transaction.
void CHive::CheckCounter() {
    struct stat st {};
    bool whole = stat(m_counterPath.c_str(), &st) == 0 && st.st_size >= kCounterSize &&
                 st.st_dev == m_counterDevice && st.st_ino == m_counterInode &&
                 Counter(m_counter).load(std::memory_order_acquire) != kDamagedCounter;
    if (whole)
        return;
    std::uint64_t* old = m_counter;
    if (OpenCounter() != ERROR_SUCCESS)
        return;
    // Processes still on a replaced file hear of this write through the old counter too.
    if (old != m_counter && m_counterWritable) {
        std::uint64_t value = Counter(old).load(std::memory_order_acquire);
        if (value != kDamagedCounter)
            Counter(old).compare_exchange_strong(value, value + 1, std::memory_order_acq_rel);
    }
    Forget();
}

LONG CHive::OpenDatabase() {
    int rc = sqlite3_open_v2(m_dbPath.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        LONG error =
            rc == SQLITE_CANTOPEN ? static_cast<LONG>(ERROR_FILE_NOT_FOUND) : FromSqlite(rc);
        Close();
        return error;
    }
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // Commits reach the journal at once and the database at checkpoints; RegFlushKey syncs.
    sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(m_db, kJournalSizeLimit, nullptr, nullptr, nullptr);
    // Takes the place of SQLite's automatic checkpoint: Write checkpoints after the commit.
    sqlite3_wal_hook(m_db, &CHive::OnCommit, this);

    struct Prepared {
        std::unique_ptr<CStatement>* target;
        const char* sql;
    };
    const Prepared statements[] = {
        {&m_begin, "BEGIN"},
        {&m_beginWrite, "BEGIN IMMEDIATE"},
        {&m_commit, "COMMIT"},
        {&m_rollback, "ROLLBACK"},
        {&m_selectKey, "SELECT class, last_write FROM keys WHERE id=?1"},
        {&m_selectSubkeys,
         "SELECT id, name, fold, class, last_write FROM keys WHERE parent=?1 ORDER BY fold"},
        {&m_selectValues, "SELECT name, type, data FROM vals WHERE key=?1 ORDER BY rowid"},
        {&m_findChild, "SELECT id FROM keys WHERE parent=?1 AND fold=?2"},
        {&m_insertKey,
         "INSERT INTO keys(parent, name, fold, class, last_write) VALUES(?1, ?2, ?3, ?4, ?5)"},
        {&m_touchKey, "UPDATE keys SET last_write=?2 WHERE id=?1"},
        {&m_keyExists, "SELECT 1 FROM keys WHERE id=?1"},
        {&m_upsertValue, "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
                         " ON CONFLICT(key, fold) DO UPDATE SET type=excluded.type,"
                         " data=excluded.data"},
        {&m_deleteValue, "DELETE FROM vals WHERE key=?1 AND fold=?2"},
        {&m_hasSubkeys, "SELECT 1 FROM keys WHERE parent=?1 LIMIT 1"},
        {&m_deleteValues, "DELETE FROM vals WHERE key=?1"},
        {&m_deleteKey, "DELETE FROM keys WHERE id=?1"},
    };
    for (const Prepared& p : statements) {
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v3(m_db, p.sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        if (rc != SQLITE_OK) {
            LONG error = FromSqlite(rc);
            Close();
            return error;
        }
        p.target->reset(new CStatement(s));
    }
    if (LONG error = OpenCounter()) {
        Close();
        return error;
    }
    m_seen = Counter(m_counter).load(std::memory_order_acquire);
    if (m_seen == kDamagedCounter)
        m_seen = 0; // never the value of a cache
    Forget();
    return ERROR_SUCCESS;
}

// Builds the database under a temporary name and links it into place, so nobody ever
// opens a hive file without its tables, and two processes creating the hive at once
// keep the one that came first.
LONG CHive::CreateDatabase() {
    if (LONG error = MakeOwnerOnlyFolders(m_folder))
        return error;

    std::random_device random;
    std::string temp =
        m_dbPath + ".new-" + std::to_string(getpid()) + "-" + std::to_string(random());
    // The hives hold passwords: the file is made empty and owner-only before SQLite fills
    // it, and its journals take its mode.
    int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return ERROR_ACCESS_DENIED;
    close(fd);
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(temp.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    LONG error = FromSqlite(rc);
    if (rc == SQLITE_CANTOPEN)
        error = ERROR_ACCESS_DENIED;
    sqlite3_close(db);
    if (error == ERROR_SUCCESS && link(temp.c_str(), m_dbPath.c_str()) != 0 && errno != EEXIST)
        error = Win32ErrorFromErrno(errno);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        unlink((temp + suffix).c_str());
    return error;
}

LONG CHive::BeginRead() {
    if (!m_db) {
        struct stat st {};
        if (stat(m_dbPath.c_str(), &st) != 0)
            return ERROR_SUCCESS; // no hive yet: an empty root
        if (LONG error = OpenDatabase())
            return error;
    }
    std::uint64_t now = Counter(m_counter).load(std::memory_order_acquire);
    if (now == kDamagedCounter) {
        // The counter page was lost: map the file again; until it is whole, every call
        // reads from the database.
        OpenCounter();
        now = Counter(m_counter).load(std::memory_order_acquire);
        if (now == kDamagedCounter) {
            Forget();
            return ERROR_SUCCESS;
        }
    }
    if (now != m_seen) {
        Forget();
        m_seen = now;
    }
    return ERROR_SUCCESS;
}

LONG CHive::LoadNode(std::int64_t id, std::unique_ptr<CKeyNode>& node) {
    if (LONG error = Run(m_begin))
        return error;
    auto result = std::make_unique<CKeyNode>();
    result->id = id;
    int rc;
    {
        CUse use(m_selectKey);
        rc = use.Bind(1, id).Step();
        if (rc == SQLITE_ROW) {
            result->className = ColumnText(use.Get(), 0);
            result->lastWrite = static_cast<std::uint64_t>(sqlite3_column_int64(use.Get(), 1));
        }
    }
    LONG error = rc == SQLITE_DONE ? static_cast<LONG>(ERROR_KEY_DELETED) : FromSqlite(rc);
    if (error == ERROR_SUCCESS) {
        CUse use(m_selectSubkeys);
        use.Bind(1, id);
        while ((rc = use.Step()) == SQLITE_ROW) {
            CSubkey s;
            s.id = sqlite3_column_int64(use.Get(), 0);
            s.name = ColumnText(use.Get(), 1);
            s.fold = ColumnText(use.Get(), 2);
            s.className = ColumnText(use.Get(), 3);
            s.lastWrite = static_cast<std::uint64_t>(sqlite3_column_int64(use.Get(), 4));
            result->subkeys.push_back(std::move(s));
        }
        error = FromSqlite(rc);
    }
    if (error == ERROR_SUCCESS) {
        CUse use(m_selectValues);
        use.Bind(1, id);
        while ((rc = use.Step()) == SQLITE_ROW) {
            CValue v;
            v.name = ColumnText(use.Get(), 0);
            v.type = static_cast<DWORD>(sqlite3_column_int64(use.Get(), 1));
            std::string_view data = ColumnText(use.Get(), 2);
            v.data.assign(data.begin(), data.end());
            result->values.push_back(std::move(v));
        }
        error = FromSqlite(rc);
    }
    Run(m_commit);
    if (error != ERROR_SUCCESS)
        return error;
    result->IndexValues();
    node = std::move(result);
    return ERROR_SUCCESS;
}

LONG CHive::GetNode(std::int64_t id, const CKeyNode*& node, CNodeNote* note) {
    if (!m_db) {
        // No hive file yet: the root exists and is empty, as a root always exists.
        static const CKeyNode* emptyRoot = [] {
            auto* root = new CKeyNode;
            root->id = kRootKeyId;
            return root;
        }();
        if (id != kRootKeyId)
            return ERROR_KEY_DELETED;
        node = emptyRoot;
        return ERROR_SUCCESS;
    }
    if (note && note->epoch == m_epoch) {
        node = note->node;
        return ERROR_SUCCESS;
    }
    auto it = m_nodes.find(id);
    if (it == m_nodes.end()) {
        std::unique_ptr<CKeyNode> loaded;
        if (LONG error = LoadNode(id, loaded))
            return error;
        it = m_nodes.emplace(id, std::move(loaded)).first;
    }
    node = it->second.get();
    if (note)
        *note = {node, m_epoch};
    return ERROR_SUCCESS;
}

LONG CHive::Find(std::int64_t from, const CPath& path, std::int64_t& id) {
    std::int64_t current = from;
    const CKeyNode* node = nullptr;
    if (LONG error = GetNode(current, node))
        return error;
    for (size_t i = 0; i < path.size(); ++i) {
        const CSubkey* subkey = node->FindSubkey(path[i]);
        if (!subkey)
            return ERROR_FILE_NOT_FOUND;
        current = subkey->id;
        if (i + 1 < path.size())
            if (LONG error = GetNode(current, node))
                return error;
    }
    id = current;
    return ERROR_SUCCESS;
}

// A write that only removes things finds nothing in a hive without a file, and leaves it
// without one.
template <typename Body> LONG CHive::Write(EMissing missing, Body&& body) {
    if (m_readOnly)
        return ERROR_ACCESS_DENIED;
    if (LONG error = BeginRead())
        return error;
    if (!m_db && missing == EMissing::NotFound)
        return ERROR_FILE_NOT_FOUND;
    if (!m_db) {
        if (LONG error = CreateDatabase())
            return error;
        if (LONG error = OpenDatabase())
            return error;
    }
    LONG error = Run(m_beginWrite);
    if (error != ERROR_SUCCESS)
        return error;
    error = body();
    if (error == ERROR_SUCCESS)
        error = Run(m_commit);
    if (error != ERROR_SUCCESS) {
        Run(m_rollback);
        return error;
    }
    Bump();
    if (m_journalPages >= kTruncatePages) {
        // Readers keep the journal from being reset; this waits for them, copies it into
        // the database and empties it. A busy result only means another try next time.
        m_journalPages = 0;
        sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }
    return ERROR_SUCCESS;
}

// After a commit. When nobody else wrote since this process last synchronised, the cache
// stays (the caller drops the keys it changed); otherwise all of it goes.
void CHive::Bump() {
    if (!m_counterWritable) {
        Forget();
        return;
    }
    CheckCounter();
    // A damaged counter is never moved on: its value must keep telling readers so.
    std::uint64_t before = Counter(m_counter).load(std::memory_order_acquire);
    while (before != kDamagedCounter && !Counter(m_counter).compare_exchange_weak(
                                            before, before + 1, std::memory_order_acq_rel)) {
    }
    if (before == kDamagedCounter) {
        Forget();
        return;
    }
    if (before != m_seen)
        Forget();
    m_seen = before + 1;
}

LONG CHive::KeyExists(std::int64_t id) {
    CUse use(m_keyExists);
    int rc = use.Bind(1, id).Step();
    return rc == SQLITE_DONE ? static_cast<LONG>(ERROR_KEY_DELETED) : FromSqlite(rc);
}

LONG CHive::FindInDatabase(std::int64_t from, std::string_view name, std::int64_t& id) {
    std::string fold = Fold(name);
    CUse use(m_findChild);
    int rc = use.Bind(1, from).Bind(2, fold).Step();
    if (rc == SQLITE_ROW) {
        id = sqlite3_column_int64(use.Get(), 0);
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? static_cast<LONG>(ERROR_FILE_NOT_FOUND) : FromSqlite(rc);
}

LONG CHive::Touch(std::int64_t id, std::uint64_t now) {
    CUse use(m_touchKey);
    return FromSqlite(use.Bind(1, id).Bind(2, static_cast<std::int64_t>(now)).Step());
}

LONG CHive::CreateKey(std::int64_t from, const CPath& path, std::string_view className,
                      std::int64_t& id, bool& created) {
    std::vector<std::int64_t> changed;
    LONG error = Write(EMissing::Create, [&]() -> LONG {
        changed.clear();
        created = false;
        if (LONG e = KeyExists(from))
            return e;
        std::uint64_t now = FileTimeNow();
        std::int64_t current = from;
        for (size_t i = 0; i < path.size(); ++i) {
            std::int64_t child = 0;
            LONG e = FindInDatabase(current, path[i], child);
            if (e == ERROR_FILE_NOT_FOUND) {
                bool last = i + 1 == path.size();
                std::string fold = Fold(path[i]);
                CUse use(m_insertKey);
                use.Bind(1, current).Bind(2, path[i]).Bind(3, fold);
                use.Bind(4, last ? className : std::string_view())
                    .Bind(5, static_cast<std::int64_t>(now));
                if (LONG ie = FromSqlite(use.Step()))
                    return ie;
                child = sqlite3_last_insert_rowid(m_db);
                if (LONG te = Touch(current, now))
                    return te;
                changed.push_back(current);
                created = last;
            } else if (e != ERROR_SUCCESS) {
                return e;
            }
            current = child;
        }
        id = current;
        return ERROR_SUCCESS;
    });
    if (error == ERROR_SUCCESS)
        for (std::int64_t key : changed)
            Forget(key);
    return error;
}

LONG CHive::SetValue(std::int64_t key, std::string_view name, DWORD type, const BYTE* data,
                     DWORD size) {
    LONG error = Write(EMissing::Create, [&]() -> LONG {
        if (LONG e = KeyExists(key))
            return e;
        std::string fold = Fold(name);
        CUse use(m_upsertValue);
        use.Bind(1, key).Bind(2, name).Bind(3, fold).Bind(4, static_cast<std::int64_t>(type));
        use.Bind(5, std::string_view(reinterpret_cast<const char*>(data), size));
        if (LONG e = FromSqlite(use.Step()))
            return e;
        return Touch(key, FileTimeNow());
    });
    if (error == ERROR_SUCCESS)
        Forget(key);
    return error;
}

LONG CHive::DeleteValue(std::int64_t key, std::string_view name) {
    LONG error = Write(EMissing::NotFound, [&]() -> LONG {
        if (LONG e = KeyExists(key))
            return e;
        std::string fold = Fold(name);
        CUse use(m_deleteValue);
        if (LONG e = FromSqlite(use.Bind(1, key).Bind(2, fold).Step()))
            return e;
        if (sqlite3_changes(m_db) == 0)
            return ERROR_FILE_NOT_FOUND;
        return Touch(key, FileTimeNow());
    });
    if (error == ERROR_SUCCESS)
        Forget(key);
    return error;
}

LONG CHive::DeleteKey(std::int64_t from, const CPath& path) {
    std::int64_t parent = from;
    std::int64_t target = from;
    LONG error = Write(EMissing::NotFound, [&]() -> LONG {
        if (LONG e = KeyExists(from))
            return e;
        parent = target = from;
        for (std::string_view name : path) {
            parent = target;
            if (LONG e = FindInDatabase(parent, name, target))
                return e;
        }
        {
            CUse use(m_hasSubkeys);
            int rc = use.Bind(1, target).Step();
            if (rc == SQLITE_ROW)
                return ERROR_ACCESS_DENIED; // as NT: only a key without subkeys goes
            if (rc != SQLITE_DONE)
                return FromSqlite(rc);
        }
        {
            CUse use(m_deleteValues);
            if (LONG e = FromSqlite(use.Bind(1, target).Step()))
                return e;
        }
        {
            CUse use(m_deleteKey);
            if (LONG e = FromSqlite(use.Bind(1, target).Step()))
                return e;
        }
        return Touch(parent, FileTimeNow());
    });
    if (error == ERROR_SUCCESS) {
        Forget(target);
        Forget(parent);
    }
    return error;
}

LONG CHive::Flush() {
    if (LONG error = BeginRead())
        return error;
    if (!m_db)
        return ERROR_SUCCESS;
    return FromSqlite(
        sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr));
}

} // namespace registry
