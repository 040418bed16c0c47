// The registry's storage: one SQLite database per machine, opened once per
// process and shared by its threads. Every write is one transaction, so a
// reader in another process sees a value whole or not at all; WAL mode and a
// busy timeout let the machine's processes read and write at the same time.
// Names reach SQL only as bound parameters.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "Platform/base/WinTypes.h"

struct sqlite3;
struct sqlite3_stmt;

// The prepared statements of one connection, by their SQL text.
class StatementCache {
public:
    explicit StatementCache(sqlite3* db) : m_db(db) {}
    // The statement, prepared on first use; null when it cannot be prepared.
    sqlite3_stmt* Get(const char* sql);
    void Clear();

private:
    sqlite3* m_db;
    std::map<const char*, sqlite3_stmt*> m_statements;
};

enum class Hive { eLocalMachine, eCurrentUser };

struct RegValue {
    std::u16string name;
    DWORD type = 0;
    std::vector<uint8_t> data;
};

class RegistryDatabase {
public:
    // This process's connection to <MachineRoot()>/registry.db, opened (and
    // the database created) on first use. Null with `error` set to
    // ERROR_CANTOPEN when the file cannot be opened or is not a registry.
    static std::shared_ptr<RegistryDatabase> ForMachine(DWORD& error);

    // Only ForMachine makes one.
    struct Passkey {
        explicit Passkey() = default;
    };
    RegistryDatabase(Passkey, sqlite3* db, std::filesystem::path path);
    ~RegistryDatabase();
    RegistryDatabase(const RegistryDatabase&) = delete;
    RegistryDatabase& operator=(const RegistryDatabase&) = delete;

    // Every call returns a Win32 code: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND,
    // ERROR_KEY_DELETED for a key removed meanwhile, ERROR_REGISTRY_IO_FAILED
    // when the database fails.
    int64_t RootKey(Hive hive) const;
    DWORD FindKey(int64_t from, const std::vector<std::u16string>& path, int64_t& id);
    DWORD CreateKey(int64_t from, const std::vector<std::u16string>& path, int64_t& id, bool& created);
    DWORD KeyExists(int64_t id);
    // ERROR_ACCESS_DENIED for a key that has subkeys or is a hive's root.
    DWORD DeleteKey(int64_t id);
    DWORD EnumKey(int64_t id, DWORD index, std::u16string& name, int64_t& lastWrite);
    DWORD GetValue(int64_t key, std::u16string_view name, RegValue& out);
    DWORD SetValue(int64_t key, std::u16string_view name, DWORD type, std::span<const uint8_t> data);
    // Writes the value only when `replace` answers true for the value as it
    // stands (null when there is none), in one transaction with the look;
    // `written` tells whether it did. `replace` runs with the database held.
    using ValueTest = std::function<bool(const RegValue* current)>;
    DWORD SetValueIf(int64_t key, std::u16string_view name, const ValueTest& replace, DWORD type,
                     std::span<const uint8_t> data, bool& written);
    // Creates the key at `path` under `from` (what exists is kept) and
    // writes every one of `values` there, in one transaction: all or none.
    DWORD CreateKeyWithValues(int64_t from, const std::vector<std::u16string>& path, std::span<const RegValue> values,
                              int64_t& id);
    DWORD DeleteValue(int64_t key, std::u16string_view name);
    DWORD EnumValue(int64_t key, DWORD index, RegValue& out);

private:
    DWORD Initialise();
    DWORD FindChild(int64_t parent, const std::u16string& name, int64_t& id);
    // Under m_mutex, inside a transaction.
    DWORD CreatePath(int64_t from, const std::vector<std::u16string>& path, int64_t& id, bool& created);
    // Under m_mutex; WriteValue inside a transaction.
    DWORD ReadValue(int64_t key, std::u16string_view name, RegValue& out);
    DWORD WriteValue(int64_t key, std::u16string_view name, DWORD type, std::span<const uint8_t> data);

    std::mutex m_mutex;
    sqlite3* m_db;
    std::filesystem::path m_path;
    pid_t m_pid;  // the process that opened the connection
    StatementCache m_statements;  // used under m_mutex
    int64_t m_roots[2] = {0, 0};
};
