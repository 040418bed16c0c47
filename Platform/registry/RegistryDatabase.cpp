// The registry database.
#include "Platform/registry/RegistryDatabase.h"

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>

#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/MachineRoot.h"

namespace {

// Another process may hold the write lock for a moment; wait rather than fail.
constexpr int kBusyTimeoutMs = 10000;

// Key names match through the folded column: UNIQUE(parent, folded) lets a parent hold one child
// per folded name, so "Software" and "SOFTWARE" are one key, while name keeps the first spelling.
// AUTOINCREMENT never hands out a deleted key's id again, so a stale id is reported as deleted
// rather than landing on a newer key. Deleting a key cascades to its values once foreign_keys is
// on. The values table keeps its implicit rowid, which EnumValue orders by.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  parent INTEGER NOT NULL,"
    "  name TEXT NOT NULL,"
    "  folded TEXT NOT NULL,"
    "  last_write INTEGER NOT NULL,"
    "  UNIQUE(parent, folded));"
    "CREATE TABLE IF NOT EXISTS vals("
    "  key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,"
    "  name TEXT NOT NULL,"
    "  folded TEXT NOT NULL,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  PRIMARY KEY(key, folded));";

// The hive roots are the keys without parent (parent 0).
constexpr const char16_t* kRootNames[2] = {u"HKEY_LOCAL_MACHINE", u"HKEY_CURRENT_USER"};

// Folds each UTF-16 unit on its own with FoldUpper; the result is used only for matching and is
// never shown to callers.
std::u16string Folded(std::u16string_view name) {
    std::u16string out(name);
    for (auto& c : out) c = FoldUpper(c);
    return out;
}

}  // namespace

// The map compares the literal's pointer, not its text. A statement that fails to prepare is not
// cached, so the next call tries to prepare it again.
sqlite3_stmt* StatementCache::Get(const char* sql) {
    auto it = m_statements.find(sql);
    if (it != m_statements.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    m_statements.emplace(sql, stmt);
    return stmt;
}

// Must run before the connection closes, since a connection with unfinalized statements stays open
// under sqlite3_close_v2.
void StatementCache::Clear() {
    for (auto& [sql, stmt] : m_statements) sqlite3_finalize(stmt);
    m_statements.clear();
}

namespace {

// FILETIME units are 100 ns ticks counted from 1601. Microseconds since 1970 are multiplied by 10
// and shifted by that epoch gap: the Unix epoch itself gives 116444736000000000.
int64_t NowAsFileTime() {
    using namespace std::chrono;
    constexpr int64_t kTicksFrom1601To1970 = 116444736000000000LL;
    return kTicksFrom1601To1970 + duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() * 10;
}

// One use of a prepared statement. Statements are prepared once per
// connection and kept (keyed by their text, which is always a literal);
// each use resets it and clears its bindings when it ends.
class Statement {
public:
    // A statement that could not be prepared starts with an error, so every Bind is skipped and
    // Step returns that error; callers check only Step.
    Statement(StatementCache& cache, const char* sql) : m_stmt(cache.Get(sql)) {
        m_rc = m_stmt ? SQLITE_OK : SQLITE_ERROR;
    }
    // Resetting also ends the read held by a SELECT left on SQLITE_ROW after LIMIT 1, so a later
    // transaction is not held up by a half-read statement.
    ~Statement() {
        if (m_stmt) {
            sqlite3_reset(m_stmt);
            sqlite3_clear_bindings(m_stmt);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_rc == SQLITE_OK; }
    Statement& Bind(int i, int64_t v) {
        if (ok()) m_rc = sqlite3_bind_int64(m_stmt, i, v);
        return *this;
    }
    Statement& Bind(int i, std::u16string_view text) {
        // The length is in bytes, two per UTF-16 unit; SQLITE_TRANSIENT makes SQLite copy the
        // text, so the view need not outlive the call.
        if (ok()) m_rc = sqlite3_bind_text16(m_stmt, i, text.data(), static_cast<int>(text.size() * 2), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& BindBlob(int i, std::span<const uint8_t> data) {
        // An empty blob, not NULL: the column keeps "no bytes" as a value.
        if (ok())
            m_rc = data.empty() ? sqlite3_bind_zeroblob(m_stmt, i, 0)
                                : sqlite3_bind_blob(m_stmt, i, data.data(), static_cast<int>(data.size()),
                                                    SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() { return ok() ? sqlite3_step(m_stmt) : m_rc; }

    // Column reads are valid only after Step returned SQLITE_ROW.
    int64_t Int(int col) { return sqlite3_column_int64(m_stmt, col); }
    std::u16string Text(int col) {
        const void* p = sqlite3_column_text16(m_stmt, col);
        const int bytes = sqlite3_column_bytes16(m_stmt, col);
        // A NULL column gives an empty string.
        return p ? std::u16string(static_cast<const char16_t*>(p), static_cast<size_t>(bytes) / 2) : std::u16string();
    }
    std::vector<uint8_t> Blob(int col) {
        const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(m_stmt, col));
        const int bytes = sqlite3_column_bytes(m_stmt, col);
        // A zero-length blob gives a null pointer, so it comes back as an empty vector.
        return p ? std::vector<uint8_t>(p, p + bytes) : std::vector<uint8_t>();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc;
};

// BEGIN IMMEDIATE ... COMMIT; rolled back unless committed.
class Transaction {
public:
    // IMMEDIATE takes the write lock at BEGIN, waiting up to the busy timeout, so two connections
    // never both read and then both try to write. If BEGIN fails, m_ok is false and no ROLLBACK is
    // sent.
    explicit Transaction(sqlite3* db) : m_db(db) {
        m_ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~Transaction() {
        if (m_ok && !m_done) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool ok() const { return m_ok; }
    // A failed COMMIT leaves m_done false, so the destructor rolls back.
    bool Commit() {
        m_done = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        return m_done;
    }

private:
    sqlite3* m_db;
    bool m_ok;
    bool m_done = false;
};

// The error every SQLite failure in this file is reported as.
constexpr DWORD kIoFailed = ERROR_REGISTRY_IO_FAILED;


// The process's one connection, guarded by mutex, with the path and the process it was opened for.
struct Cache {
    std::mutex mutex;
    std::shared_ptr<RegistryDatabase> db;
    std::filesystem::path path;
    pid_t pid = 0;
};

// A function-local static, built on first use, so its construction is itself thread-safe.
Cache& TheCache() {
    static Cache cache;
    return cache;
}

}  // namespace

std::shared_ptr<RegistryDatabase> RegistryDatabase::ForMachine(DWORD& error) {
    const auto path = MachineRoot() / "registry.db";
    auto& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    // A connection must not cross fork: a child drops the copy it inherited
    // (the destructor leaves it unclosed) and opens its own.
    if (cache.db && cache.pid != ::getpid()) cache.db.reset();
    // A changed MachineRoot opens a new connection. Holders of the old shared_ptr keep theirs
    // until they let it go.
    if (cache.db && cache.path == path) {
        error = ERROR_SUCCESS;
        return cache.db;
    }
    cache.db.reset();
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                   nullptr);
    // The object is made even when opening failed, so its destructor releases whatever handle
    // sqlite3_open_v2 gave back.
    auto db = std::make_shared<RegistryDatabase>(Passkey{}, raw, path);
    if (rc != SQLITE_OK || db->Initialise() != ERROR_SUCCESS) {
        error = ERROR_CANTOPEN;
        return nullptr;
    }
    cache.db = db;
    cache.path = path;
    cache.pid = ::getpid();
    return db;
}

RegistryDatabase::RegistryDatabase(Passkey, sqlite3* db, std::filesystem::path path)
    : m_db(db), m_path(std::move(path)), m_pid(::getpid()), m_statements(db) {}

RegistryDatabase::~RegistryDatabase() {
    // Closing a connection inherited across fork could disturb the parent's
    // locks and shared memory; the child just lets it go.
    if (m_pid != ::getpid()) return;
    m_statements.Clear();
    sqlite3_close_v2(m_db);
}

DWORD RegistryDatabase::Initialise() {
    if (!m_db) return ERROR_CANTOPEN;
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // The first statement reads the file: a file that is not a database fails here.
    for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=ON"}) {
        if (sqlite3_exec(m_db, pragma, nullptr, nullptr, nullptr) != SQLITE_OK) return ERROR_CANTOPEN;
    }
    Transaction t(m_db);
    if (!t.ok() || sqlite3_exec(m_db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) return ERROR_CANTOPEN;
    for (int hive = 0; hive < 2; ++hive) {
        // The root names are already upper case, so one parameter serves as both name and folded.
        // DO NOTHING keeps a run against an existing database from failing, and the SELECT then
        // finds the id either way.
        Statement insert(m_statements,
                         "INSERT INTO keys(parent, name, folded, last_write) VALUES(0, ?1, ?1, ?2) "
                         "ON CONFLICT(parent, folded) DO NOTHING");
        if (insert.Bind(1, kRootNames[hive]).Bind(2, NowAsFileTime()).Step() != SQLITE_DONE) return ERROR_CANTOPEN;
        Statement find(m_statements, "SELECT id FROM keys WHERE parent = 0 AND folded = ?1");
        if (find.Bind(1, kRootNames[hive]).Step() != SQLITE_ROW) return ERROR_CANTOPEN;
        m_roots[hive] = find.Int(0);
    }
    return t.Commit() ? ERROR_SUCCESS : ERROR_CANTOPEN;
}

// m_roots[0] is HKEY_LOCAL_MACHINE and m_roots[1] is HKEY_CURRENT_USER, matching kRootNames.
int64_t RegistryDatabase::RootKey(Hive hive) const { return m_roots[hive == Hive::eLocalMachine ? 0 : 1]; }

// Takes no lock: every caller already holds m_mutex.
DWORD RegistryDatabase::FindChild(int64_t parent, const std::u16string& name, int64_t& id) {
    Statement s(m_statements, "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
    const int rc = s.Bind(1, parent).Bind(2, Folded(name)).Step();
    if (rc == SQLITE_ROW) {
        id = s.Int(0);
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : kIoFailed;
}

DWORD RegistryDatabase::KeyExists(int64_t id) {
    std::lock_guard lock(m_mutex);
    Statement s(m_statements, "SELECT 1 FROM keys WHERE id = ?1");
    const int rc = s.Bind(1, id).Step();
    return rc == SQLITE_ROW ? ERROR_SUCCESS : (rc == SQLITE_DONE ? ERROR_KEY_DELETED : kIoFailed);
}

// Walks one segment at a time. For {"SOFTWARE","Varnel"} from the HKLM root, it finds SOFTWARE's
// id, then Varnel's under it; the first missing segment returns ERROR_FILE_NOT_FOUND. An empty
// path returns `from` unchecked.
DWORD RegistryDatabase::FindKey(int64_t from, const std::vector<std::u16string>& path, int64_t& id) {
    std::lock_guard lock(m_mutex);
    int64_t at = from;
    for (const auto& name : path) {
        if (DWORD e = FindChild(at, name, at)) return e;
    }
    id = at;
    return ERROR_SUCCESS;
}

// `id` is set only after the commit, so on any failure the caller sees no id, and the
// transaction's destructor undoes every key inserted so far.
DWORD RegistryDatabase::CreateKey(int64_t from, const std::vector<std::u16string>& path, int64_t& id, bool& created) {
    std::lock_guard lock(m_mutex);
    Transaction t(m_db);
    if (!t.ok()) return kIoFailed;
    int64_t at = 0;
    if (DWORD e = CreatePath(from, path, at, created)) return e;
    if (!t.Commit()) return kIoFailed;
    id = at;
    return ERROR_SUCCESS;
}

// The keys and values share one transaction: a failure or a killed process leaves none of them,
// which the kill test checks.
DWORD RegistryDatabase::CreateKeyWithValues(int64_t from, const std::vector<std::u16string>& path,
                                            std::span<const RegValue> values, int64_t& id) {
    std::lock_guard lock(m_mutex);
    Transaction t(m_db);
    if (!t.ok()) return kIoFailed;
    int64_t at = 0;
    bool created = false;
    if (DWORD e = CreatePath(from, path, at, created)) return e;
    for (const auto& v : values)
        if (DWORD e = WriteValue(at, v.name, v.type, v.data)) return e;
    if (!t.Commit()) return kIoFailed;
    id = at;
    return ERROR_SUCCESS;
}

// The opening check turns a handle to a deleted key into ERROR_KEY_DELETED. `created` is true when
// any segment was inserted: with A existing and B not, A\B reports created.
DWORD RegistryDatabase::CreatePath(int64_t from, const std::vector<std::u16string>& path, int64_t& id, bool& created) {
    {
        Statement s(m_statements, "SELECT 1 FROM keys WHERE id = ?1");
        const int rc = s.Bind(1, from).Step();
        if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? ERROR_KEY_DELETED : kIoFailed;
    }
    created = false;
    int64_t at = from;
    for (const auto& name : path) {
        int64_t child = 0;
        const DWORD e = FindChild(at, name, child);
        if (e == ERROR_FILE_NOT_FOUND) {
            // A new key stores the caller's spelling and its folded form.
            Statement insert(m_statements, "INSERT INTO keys(parent, name, folded, last_write) VALUES(?1, ?2, ?3, ?4)");
            if (insert.Bind(1, at).Bind(2, name).Bind(3, Folded(name)).Bind(4, NowAsFileTime()).Step() != SQLITE_DONE)
                return kIoFailed;
            child = sqlite3_last_insert_rowid(m_db);
            created = true;
        } else if (e != ERROR_SUCCESS) {
            return e;
        }
        at = child;
    }
    id = at;
    return ERROR_SUCCESS;
}

// The subkey check and the delete share one transaction, so no other process can add a child
// between them. The cascade removes the key's values with it.
DWORD RegistryDatabase::DeleteKey(int64_t id) {
    std::lock_guard lock(m_mutex);
    if (id == m_roots[0] || id == m_roots[1]) return ERROR_ACCESS_DENIED;
    Transaction t(m_db);
    if (!t.ok()) return kIoFailed;
    Statement children(m_statements, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
    int rc = children.Bind(1, id).Step();
    if (rc == SQLITE_ROW) return ERROR_ACCESS_DENIED;
    if (rc != SQLITE_DONE) return kIoFailed;
    Statement remove(m_statements, "DELETE FROM keys WHERE id = ?1");
    if (remove.Bind(1, id).Step() != SQLITE_DONE) return kIoFailed;
    // No row deleted means the key was already gone.
    if (sqlite3_changes(m_db) == 0) return ERROR_FILE_NOT_FOUND;
    return t.Commit() ? ERROR_SUCCESS : kIoFailed;
}

// Each call runs the query afresh, skipping `index` rows in folded order. Keys added or removed
// between calls shift the indices.
DWORD RegistryDatabase::EnumKey(int64_t id, DWORD index, std::u16string& name, int64_t& lastWrite) {
    std::lock_guard lock(m_mutex);
    Statement s(m_statements, "SELECT name, last_write FROM keys WHERE parent = ?1 ORDER BY folded, name LIMIT 1 OFFSET ?2");
    const int rc = s.Bind(1, id).Bind(2, static_cast<int64_t>(index)).Step();
    if (rc == SQLITE_ROW) {
        name = s.Text(0);
        lastWrite = s.Int(1);
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? ERROR_NO_MORE_ITEMS : kIoFailed;
}

DWORD RegistryDatabase::GetValue(int64_t key, std::u16string_view name, RegValue& out) {
    std::lock_guard lock(m_mutex);
    return ReadValue(key, name, out);
}

// Returns the stored spelling, not the one asked for.
DWORD RegistryDatabase::ReadValue(int64_t key, std::u16string_view name, RegValue& out) {
    Statement s(m_statements, "SELECT name, type, data FROM vals WHERE key = ?1 AND folded = ?2");
    const int rc = s.Bind(1, key).Bind(2, Folded(name)).Step();
    if (rc == SQLITE_ROW) {
        out.name = s.Text(0);
        out.type = static_cast<DWORD>(s.Int(1));
        out.data = s.Blob(2);
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : kIoFailed;
}

DWORD RegistryDatabase::SetValue(int64_t key, std::u16string_view name, DWORD type, std::span<const uint8_t> data) {
    std::lock_guard lock(m_mutex);
    Transaction t(m_db);
    if (!t.ok()) return kIoFailed;
    if (DWORD e = WriteValue(key, name, type, data)) return e;
    return t.Commit() ? ERROR_SUCCESS : kIoFailed;
}

// `current` points to a local copy, valid only while `replace` runs. A false answer writes
// nothing: the transaction rolls back when it leaves scope.
DWORD RegistryDatabase::SetValueIf(int64_t key, std::u16string_view name, const ValueTest& replace, DWORD type,
                                   std::span<const uint8_t> data, bool& written) {
    written = false;
    std::lock_guard lock(m_mutex);
    // BEGIN IMMEDIATE takes the database's write lock before the look: no
    // other connection writes between the look and the write.
    Transaction t(m_db);
    if (!t.ok()) return kIoFailed;
    RegValue current;
    const DWORD found = ReadValue(key, name, current);
    if (found != ERROR_SUCCESS && found != ERROR_FILE_NOT_FOUND) return found;
    if (!replace(found == ERROR_SUCCESS ? &current : nullptr)) {
        // A key deleted meanwhile is reported as a write to it would be.
        Statement exists(m_statements, "SELECT 1 FROM keys WHERE id = ?1");
        const int rc = exists.Bind(1, key).Step();
        return rc == SQLITE_ROW ? ERROR_SUCCESS : (rc == SQLITE_DONE ? ERROR_KEY_DELETED : kIoFailed);
    }
    if (DWORD e = WriteValue(key, name, type, data)) return e;
    if (!t.Commit()) return kIoFailed;
    written = true;
    return ERROR_SUCCESS;
}

// Touching the key first both updates last_write and finds a deleted key (no row changed) before a
// value insert would hit the foreign key. sqlite3_changes here counts only that UPDATE.
DWORD RegistryDatabase::WriteValue(int64_t key, std::u16string_view name, DWORD type, std::span<const uint8_t> data) {
    Statement touch(m_statements, "UPDATE keys SET last_write = ?2 WHERE id = ?1");
    if (touch.Bind(1, key).Bind(2, NowAsFileTime()).Step() != SQLITE_DONE) return kIoFailed;
    if (sqlite3_changes(m_db) == 0) return ERROR_KEY_DELETED;
    // A new value keeps the caller's spelling; an existing one keeps its
    // first spelling and its place in the enumeration order.
    Statement upsert(m_statements,
                     "INSERT INTO vals(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                     "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
    if (upsert.Bind(1, key).Bind(2, name).Bind(3, Folded(name)).Bind(4, type).BindBlob(5, data).Step() != SQLITE_DONE)
        return kIoFailed;
    return ERROR_SUCCESS;
}

// With no row removed the transaction rolls back, which changes nothing.
DWORD RegistryDatabase::DeleteValue(int64_t key, std::u16string_view name) {
    std::lock_guard lock(m_mutex);
    Transaction t(m_db);
    if (!t.ok()) return kIoFailed;
    Statement remove(m_statements, "DELETE FROM vals WHERE key = ?1 AND folded = ?2");
    if (remove.Bind(1, key).Bind(2, Folded(name)).Step() != SQLITE_DONE) return kIoFailed;
    if (sqlite3_changes(m_db) == 0) return ERROR_FILE_NOT_FOUND;
    return t.Commit() ? ERROR_SUCCESS : kIoFailed;
}

// Rowids follow insertion, and the upsert in WriteValue keeps a row's rowid, so values list in
// creation order.
DWORD RegistryDatabase::EnumValue(int64_t key, DWORD index, RegValue& out) {
    std::lock_guard lock(m_mutex);
    Statement s(m_statements, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY rowid LIMIT 1 OFFSET ?2");
    const int rc = s.Bind(1, key).Bind(2, static_cast<int64_t>(index)).Step();
    if (rc == SQLITE_ROW) {
        out.name = s.Text(0);
        out.type = static_cast<DWORD>(s.Int(1));
        out.data = s.Blob(2);
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? ERROR_NO_MORE_ITEMS : kIoFailed;
}
