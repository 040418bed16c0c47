// The Reg* calls: key handles over the registry database, with the access
// checks Windows makes on them.
#include "Platform/registry/Registry.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Platform/base/KernelObject.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/registry/RegistryDatabase.h"

namespace {

// Longest single key name SplitKeyPath accepts; one longer name fails the whole path with
// ERROR_INVALID_PARAMETER.
constexpr size_t kMaxKeyNameLength = 255;
// Longest value name, in characters, that ValueNameCheck accepts.
constexpr size_t kMaxValueNameLength = 16383;

constexpr REGSAM kDelete = 0x00010000;
constexpr REGSAM kWriteDac = 0x00040000;
constexpr REGSAM kWriteOwner = 0x00080000;
constexpr REGSAM kMaximumAllowed = 0x02000000;
// Any of these bits in a normalised request counts as a write, which a restricted hive refuses
// when a key is opened or created.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | kDelete | kWriteDac | kWriteOwner;

// Per-thread switch set by RegistryActAsSystemOnThisThread; while it is true, Restricted answers
// false on this thread only, and other threads stay restricted.
thread_local bool t_actAsSystem = false;

// Handle-table object behind an opened key: it shares the database, names the key by its row id,
// and keeps the hive (for Restricted) and the access granted at open, which the later calls check.
class RegKeyObject : public KernelObject {
public:
    RegKeyObject(std::shared_ptr<RegistryDatabase> db, int64_t id, Hive hive, REGSAM access)
        : m_db(std::move(db)), m_id(id), m_hive(hive), m_access(access) {}
    std::shared_ptr<RegistryDatabase> m_db;
    int64_t m_id;
    Hive m_hive;
    REGSAM m_access;
};

// HKLM is read-only to a standard user, unless a service acts for the system.
bool Restricted(Hive hive) { return hive == Hive::eLocalMachine && IsStandardUser() && !t_actAsSystem; }

// Turns a requested mask into key rights: generic bits add their KEY_* groups, MAXIMUM_ALLOWED
// adds as much as the hive allows, and any bit outside KEY_ALL_ACCESS is dropped. Example:
// MAXIMUM_ALLOWED on HKLM for a standard user leaves the KEY_READ bits; the same request on HKCU
// leaves KEY_ALL_ACCESS.
REGSAM Normalised(REGSAM sam, Hive hive) {
    if (sam & GENERIC_READ) sam |= KEY_READ;
    if (sam & GENERIC_WRITE) sam |= KEY_WRITE;
    if (sam & GENERIC_EXECUTE) sam |= KEY_EXECUTE;
    if (sam & GENERIC_ALL) sam |= KEY_ALL_ACCESS;
    if (sam & kMaximumAllowed) sam |= Restricted(hive) ? KEY_READ : KEY_ALL_ACCESS;
    return sam & KEY_ALL_ACCESS;
}

// The key behind a handle; the predefined roots open the machine's database.
DWORD Resolve(HKEY key, std::shared_ptr<RegKeyObject>& out) {
    // Only these two root values are resolved here; each use builds a fresh, unregistered object
    // on the hive's root row. Any other value goes to the handle table, and an unknown or non-key
    // handle gives ERROR_INVALID_HANDLE.
    const auto raw = reinterpret_cast<ULONG_PTR>(key);
    const bool machine = raw == 0x80000002u;
    if (machine || raw == 0x80000001u) {
        DWORD error = ERROR_SUCCESS;
        auto db = RegistryDatabase::ForMachine(error);
        // A failure to open the machine's database is answered with that database error unchanged.
        if (!db) return error;
        const Hive hive = machine ? Hive::eLocalMachine : Hive::eCurrentUser;
        const int64_t root = db->RootKey(hive);
        out = std::make_shared<RegKeyObject>(std::move(db), root, hive, Restricted(hive) ? KEY_READ : KEY_ALL_ACCESS);
        return ERROR_SUCCESS;
    }
    out = LookupHandleAs<RegKeyObject>(reinterpret_cast<HANDLE>(key));
    return out ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// "a\b\c" into its names; empty names (doubled or trailing backslashes) are skipped.
DWORD SplitKeyPath(LPCWSTR subKey, std::vector<std::u16string>& out) {
    const std::u16string_view text = WideView(subKey);
    size_t i = 0;
    while (i <= text.size()) {
        size_t j = text.find(u'\\', i);
        if (j == std::u16string_view::npos) j = text.size();
        if (j > i) {
            if (j - i > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
            out.emplace_back(text.substr(i, j - i));
        }
        i = j + 1;
    }
    return ERROR_SUCCESS;
}

// The new key shares the parent's database and hive; its access is the caller's normalised
// request.
HKEY NewHandle(const std::shared_ptr<RegKeyObject>& parent, int64_t id, REGSAM access) {
    return reinterpret_cast<HKEY>(RegisterHandle(std::make_shared<RegKeyObject>(parent->m_db, id, parent->m_hive, access)));
}

// A miss on a key that has gone since its handle was opened is reported as such.
DWORD MissOrDeleted(const RegKeyObject& key, DWORD miss) {
    // When the handle's own key no longer exists, the error KeyExists answers replaces the miss;
    // while the key exists, the original miss stands.
    const DWORD state = key.m_db->KeyExists(key.m_id);
    return state == ERROR_SUCCESS ? miss : state;
}

DWORD ValueNameCheck(LPCWSTR valueName) {
    return WideLength(valueName) > kMaxValueNameLength ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

// Copies value data out under the RegQueryValueExW rules.
DWORD CopyData(const RegValue& value, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    // Step order follows RegQueryValueExW. The type is written even when the buffer is too small.
    // A null buffer only asks for the size. Example: a 10-byte value with *dataSize 4 sets
    // *dataSize to 10, copies nothing and answers ERROR_MORE_DATA.
    if (data && !dataSize) return ERROR_INVALID_PARAMETER;
    if (type) *type = value.type;
    const auto size = static_cast<DWORD>(value.data.size());
    if (!dataSize) return ERROR_SUCCESS;
    if (!data) {
        *dataSize = size;
        return ERROR_SUCCESS;
    }
    if (*dataSize < size) {
        *dataSize = size;
        return ERROR_MORE_DATA;
    }
    if (size) std::memcpy(data, value.data.data(), size);
    *dataSize = size;
    return ERROR_SUCCESS;
}

}  // namespace

// Affects only the calling thread.
void RegistryActAsSystemOnThisThread(bool system) { t_actAsSystem = system; }

LSTATUS WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD /*options*/, REGSAM desired, PHKEY result) {
    // *result is cleared before any check can fail, so every failure below leaves it null.
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::shared_ptr<RegKeyObject> parent;
    if (DWORD e = Resolve(key, parent)) return static_cast<LSTATUS>(e);
    std::vector<std::u16string> path;
    if (DWORD e = SplitKeyPath(subKey, path)) return static_cast<LSTATUS>(e);
    int64_t id = 0;
    if (DWORD e = parent->m_db->FindKey(parent->m_id, path, id))
        return static_cast<LSTATUS>(e == ERROR_FILE_NOT_FOUND ? MissOrDeleted(*parent, e) : e);
    // Access is checked after the lookup, so a missing key reports not-found even for a write
    // request on a restricted hive.
    const REGSAM access = Normalised(desired, parent->m_hive);
    if (Restricted(parent->m_hive) && (access & kWriteRights)) return ERROR_ACCESS_DENIED;
    *result = NewHandle(parent, id, access);
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD /*reserved*/, LPWSTR /*keyClass*/, DWORD /*options*/,
                               REGSAM desired, LPSECURITY_ATTRIBUTES /*securityAttributes*/, PHKEY result,
                               LPDWORD disposition) {
    // Volatile keys are kept like the others: the machine is never rebooted.
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::shared_ptr<RegKeyObject> parent;
    if (DWORD e = Resolve(key, parent)) return static_cast<LSTATUS>(e);
    std::vector<std::u16string> path;
    if (DWORD e = SplitKeyPath(subKey, path)) return static_cast<LSTATUS>(e);
    // Here the access check comes before the lookup, so a write request on a restricted hive fails
    // with ERROR_ACCESS_DENIED even when the key already exists.
    const REGSAM access = Normalised(desired, parent->m_hive);
    if (Restricted(parent->m_hive) && (access & kWriteRights)) return ERROR_ACCESS_DENIED;
    int64_t id = 0;
    bool created = false;
    DWORD e = parent->m_db->FindKey(parent->m_id, path, id);
    // Only creating needs KEY_CREATE_SUB_KEY on the parent; opening an existing key does not.
    if (e == ERROR_FILE_NOT_FOUND) {
        if (Restricted(parent->m_hive) || !(parent->m_access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        e = parent->m_db->CreateKey(parent->m_id, path, id, created);
    }
    if (e) return static_cast<LSTATUS>(e);
    // The disposition comes from the flag CreateKey sets; a key that was found stays
    // REG_OPENED_EXISTING_KEY.
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(parent, id, access);
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegCloseKey(HKEY key) {
    const auto raw = reinterpret_cast<ULONG_PTR>(key);
    // Predefined root values are not in the handle table, so closing one succeeds and does
    // nothing.
    if (raw >= 0x80000000u && raw <= 0x80000003u) return ERROR_SUCCESS;
    // The lookup comes first so that a stale handle, or the handle of some other kind of object,
    // answers ERROR_INVALID_HANDLE instead of being closed.
    if (!LookupHandleAs<RegKeyObject>(reinterpret_cast<HANDLE>(key))) return ERROR_INVALID_HANDLE;
    CloseHandle(reinterpret_cast<HANDLE>(key));
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                LPDWORD dataSize) {
    if (reserved) return ERROR_INVALID_PARAMETER;
    // Checked again here, as in CopyData, so it fails before any key is resolved.
    if (data && !dataSize) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<RegKeyObject> k;
    if (DWORD e = Resolve(key, k)) return static_cast<LSTATUS>(e);
    if (!(k->m_access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (DWORD e = ValueNameCheck(valueName)) return static_cast<LSTATUS>(e);
    RegValue value;
    if (DWORD e = k->m_db->GetValue(k->m_id, WideView(valueName), value))
        return static_cast<LSTATUS>(e == ERROR_FILE_NOT_FOUND ? MissOrDeleted(*k, e) : e);
    return static_cast<LSTATUS>(CopyData(value, type, data, dataSize));
}

LSTATUS WINAPI RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD /*reserved*/, DWORD type, const BYTE* data,
                              DWORD dataSize) {
    std::shared_ptr<RegKeyObject> k;
    if (DWORD e = Resolve(key, k)) return static_cast<LSTATUS>(e);
    if (!(k->m_access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (DWORD e = ValueNameCheck(valueName)) return static_cast<LSTATUS>(e);
    // A null buffer with a zero size stores an empty value; a null buffer with a nonzero size is
    // refused.
    if (!data && dataSize) return ERROR_NOACCESS;
    // Stored exactly as given: a text without its terminator stays without.
    return static_cast<LSTATUS>(
        k->m_db->SetValue(k->m_id, WideView(valueName), type, std::span<const uint8_t>(data, data ? dataSize : 0)));
}

// Conditional write: `replace` decides inside SetValueIf, from the value stored at that moment,
// whether to write. It needs both query and set rights. *written is FALSE on every early failure.
LSTATUS RegSetValueIfW(HKEY key, LPCWSTR valueName, const std::function<bool(const RegStoredValue* current)>& replace,
                       DWORD type, const BYTE* data, DWORD dataSize, BOOL* written) {
    if (!written || !replace) return ERROR_INVALID_PARAMETER;
    *written = FALSE;
    std::shared_ptr<RegKeyObject> k;
    if (DWORD e = Resolve(key, k)) return static_cast<LSTATUS>(e);
    if ((k->m_access & (KEY_QUERY_VALUE | KEY_SET_VALUE)) != (KEY_QUERY_VALUE | KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (DWORD e = ValueNameCheck(valueName)) return static_cast<LSTATUS>(e);
    if (!data && dataSize) return ERROR_NOACCESS;
    bool wrote = false;
    const DWORD e = k->m_db->SetValueIf(
        k->m_id, WideView(valueName),
        [&](const RegValue* current) {
            if (!current) return replace(nullptr);
            // `seen` is a view over the stored bytes that lasts only for this call; `replace` gets
            // nullptr when no value exists.
            const RegStoredValue seen{current->type, std::span<const BYTE>(current->data)};
            return replace(&seen);
        },
        type, std::span<const uint8_t>(data, data ? dataSize : 0), wrote);
    *written = wrote ? TRUE : FALSE;
    return static_cast<LSTATUS>(e);
}

// Creates the key and its values in one database call and needs an unrestricted hive plus create
// and set rights on the parent. Every name is checked and every value copied before the call, so
// one bad name stops the call before anything is written.
LSTATUS RegCreateKeyWithValuesW(HKEY key, LPCWSTR subKey, std::span<const RegValueToWrite> values) {
    std::shared_ptr<RegKeyObject> parent;
    if (DWORD e = Resolve(key, parent)) return static_cast<LSTATUS>(e);
    if (Restricted(parent->m_hive) || (parent->m_access & (KEY_CREATE_SUB_KEY | KEY_SET_VALUE)) !=
                                          (KEY_CREATE_SUB_KEY | KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    std::vector<std::u16string> path;
    if (DWORD e = SplitKeyPath(subKey, path)) return static_cast<LSTATUS>(e);
    std::vector<RegValue> rows;
    rows.reserve(values.size());
    for (const auto& v : values) {
        if (!v.name) return ERROR_INVALID_PARAMETER;
        if (DWORD e = ValueNameCheck(v.name)) return static_cast<LSTATUS>(e);
        rows.push_back(RegValue{std::u16string(WideView(v.name)), v.type, {v.data.begin(), v.data.end()}});
    }
    int64_t id = 0;
    return static_cast<LSTATUS>(parent->m_db->CreateKeyWithValues(parent->m_id, path, rows, id));
}

LSTATUS WINAPI RegDeleteValueW(HKEY key, LPCWSTR valueName) {
    std::shared_ptr<RegKeyObject> k;
    if (DWORD e = Resolve(key, k)) return static_cast<LSTATUS>(e);
    if (!(k->m_access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    const DWORD e = k->m_db->DeleteValue(k->m_id, WideView(valueName));
    return static_cast<LSTATUS>(e == ERROR_FILE_NOT_FOUND ? MissOrDeleted(*k, e) : e);
}

LSTATUS WINAPI RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    if (!subKey) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<RegKeyObject> parent;
    if (DWORD e = Resolve(key, parent)) return static_cast<LSTATUS>(e);
    // The hive is the only access check here; the handle's own rights are not consulted.
    if (Restricted(parent->m_hive)) return ERROR_ACCESS_DENIED;
    std::vector<std::u16string> path;
    if (DWORD e = SplitKeyPath(subKey, path)) return static_cast<LSTATUS>(e);
    int64_t id = 0;
    if (DWORD e = parent->m_db->FindKey(parent->m_id, path, id))
        return static_cast<LSTATUS>(e == ERROR_FILE_NOT_FOUND ? MissOrDeleted(*parent, e) : e);
    return static_cast<LSTATUS>(parent->m_db->DeleteKey(id));
}

LSTATUS WINAPI RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved,
                             LPWSTR keyClass, LPDWORD classLength, LPFILETIME lastWriteTime) {
    if (!name || !nameLength || reserved) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<RegKeyObject> k;
    if (DWORD e = Resolve(key, k)) return static_cast<LSTATUS>(e);
    if (!(k->m_access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    std::u16string found;
    int64_t lastWrite = 0;
    if (DWORD e = k->m_db->EnumKey(k->m_id, index, found, lastWrite))
        return static_cast<LSTATUS>(e == ERROR_NO_MORE_ITEMS ? MissOrDeleted(*k, e) : e);
    // The name must fit with its terminator. Example: a 5-character name needs *nameLength of at
    // least 6; a smaller buffer gives ERROR_MORE_DATA and leaves *nameLength unchanged. On success
    // the length excludes the terminator.
    if (found.size() + 1 > *nameLength) return ERROR_MORE_DATA;
    CopyWide(name, *nameLength, found);
    *nameLength = static_cast<DWORD>(found.size());
    // Keys carry no class, so an empty class is answered whenever a buffer is given.
    if (keyClass && classLength && *classLength) keyClass[0] = 0;
    if (classLength) *classLength = 0;
    // The 64-bit time is split into its low and high 32-bit halves.
    if (lastWriteTime)
        *lastWriteTime = FILETIME{static_cast<DWORD>(lastWrite), static_cast<DWORD>(static_cast<uint64_t>(lastWrite) >> 32)};
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegEnumKeyW(HKEY key, DWORD index, LPWSTR name, DWORD nameCapacity) {
    // The length written back by RegEnumKeyExW is discarded.
    DWORD length = nameCapacity;
    return RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS WINAPI RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameLength, LPDWORD reserved,
                             LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    if (!valueName || !valueNameLength || reserved) return ERROR_INVALID_PARAMETER;
    if (data && !dataSize) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<RegKeyObject> k;
    if (DWORD e = Resolve(key, k)) return static_cast<LSTATUS>(e);
    if (!(k->m_access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    RegValue value;
    if (DWORD e = k->m_db->EnumValue(k->m_id, index, value))
        return static_cast<LSTATUS>(e == ERROR_NO_MORE_ITEMS ? MissOrDeleted(*k, e) : e);
    // The name is written before the data is copied, so a data buffer that is too small still
    // gives ERROR_MORE_DATA after the name has been filled in.
    if (value.name.size() + 1 > *valueNameLength) return ERROR_MORE_DATA;
    CopyWide(valueName, *valueNameLength, value.name);
    *valueNameLength = static_cast<DWORD>(value.name.size());
    return static_cast<LSTATUS>(CopyData(value, type, data, dataSize));
}
