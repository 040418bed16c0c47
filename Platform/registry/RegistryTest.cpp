/*
 * Tests the Win32-style registry calls (create, open, query, set, enumerate, delete, and the
 * conditional RegSetValueIfW) against a store kept in a registry.db file under the machine root.
 * The fault tests treat that file as a SQLite database. Each RegistryTest case gets its own
 * ScopedMachineRoot, so it starts with an empty store. SetUp and TearDown reset the standard-user
 * mode and the act-as-system thread flag, so privilege changes made by one case don't reach the
 * next. Most checks are tables of cases run under SCOPED_TRACE, and handles are closed by the Key
 * holder when it leaves scope. The RegistryDatabaseFaults tests skip the fixture: they build their
 * own roots and break the database file, checking that the calls return error codes.
 */
#include "Platform/registry/Registry.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"

namespace {

// Mixed case on purpose. Several tests reopen this path or its values with other casing to show
// that lookups ignore case.
constexpr const char16_t* kProductKey = u"SOFTWARE\\Varnel\\Varnel Photo Printer 770";

// A key closed at the end of its scope.
struct Key {
    HKEY h = nullptr;
    ~Key() {
        if (h) RegCloseKey(h);
    }
};

std::vector<uint8_t> Bytes(std::u16string_view text, bool terminated) {
    std::vector<uint8_t> out(reinterpret_cast<const uint8_t*>(text.data()),
                             reinterpret_cast<const uint8_t*>(text.data() + text.size()));
    if (terminated) out.insert(out.end(), {0, 0});
    return out;
}

class RegistryTest : public ::testing::Test {
protected:
    // Clears standard-user mode so each case starts able to write HKEY_LOCAL_MACHINE.
    void SetUp() override { SetStandardUser(false); }
    // Resets both flags that StandardUserCannotWriteTheMachineHive turns on, even when a case
    // stops early on a failed ASSERT.
    void TearDown() override {
        SetStandardUser(false);
        RegistryActAsSystemOnThisThread(false);
    }
    // Uses EXPECT rather than ASSERT because the helper returns a value. On failure the caller
    // gets a null handle and carries on.
    HKEY Create(HKEY root, const char16_t* path, REGSAM sam = KEY_ALL_ACCESS) {
        HKEY h = nullptr;
        EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, sam, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        return h;
    }
    // A fresh root per case. CreateAndOpenKeys depends on this when it expects
    // REG_CREATED_NEW_KEY.
    ScopedMachineRoot m_root;
};

TEST_F(RegistryTest, CreateAndOpenKeys) {
    DWORD disposition = 0;
    Key product;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &product.h, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    Key again;
    // The same path in other casing, with no options and only KEY_READ, opens the existing key
    // rather than making a second one.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"software\\VARNEL\\varnel photo printer 770", 0, nullptr, 0,
                              KEY_READ, nullptr, &again.h, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    // Creating the first key leaves the store file in the root directory.
    EXPECT_TRUE(std::filesystem::exists(m_root.path() / "registry.db"));

    // A value never returned by any open, used to check that unknown handles are rejected.
    HKEY invalid = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x7777770));
    struct Case {
        HKEY parent;
        const char16_t* path;
        LONG result;
    };
    // Doubled and trailing backslashes still resolve. An empty or null path opens the parent
    // itself. A path under HKEY_CURRENT_USER does not see keys made under HKEY_LOCAL_MACHINE.
    const Case cases[] = {
        {HKEY_LOCAL_MACHINE, kProductKey, ERROR_SUCCESS},
        {HKEY_LOCAL_MACHINE, u"SOFTWARE\\VARNEL", ERROR_SUCCESS},
        {HKEY_LOCAL_MACHINE, u"SOFTWARE\\\\Varnel\\", ERROR_SUCCESS},
        {HKEY_LOCAL_MACHINE, u"", ERROR_SUCCESS},
        {HKEY_LOCAL_MACHINE, nullptr, ERROR_SUCCESS},
        {HKEY_LOCAL_MACHINE, u"SOFTWARE\\Other", ERROR_FILE_NOT_FOUND},
        {HKEY_CURRENT_USER, kProductKey, ERROR_FILE_NOT_FOUND},  // the hives are apart
        {product.h, u"", ERROR_SUCCESS},
        {product.h, u"Sub", ERROR_FILE_NOT_FOUND},
        {invalid, u"", ERROR_INVALID_HANDLE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path ? Utf16ToUtf8(c.path) : "(null)");
        Key k;
        EXPECT_EQ(RegOpenKeyExW(c.parent, c.path, 0, KEY_READ, &k.h), c.result);
        // A failed open must leave the out handle null, and a successful one must fill it.
        EXPECT_EQ(k.h != nullptr, c.result == ERROR_SUCCESS);
    }
    // A null out-pointer is rejected before any lookup.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
    // 256 units, one past the 255-character key name limit, so the create is refused as an invalid
    // parameter.
    const std::u16string tooLong(256, u'k');
    Key k;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, tooLong.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k.h, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(invalid), ERROR_INVALID_HANDLE);
    // Closing a predefined root handle succeeds, unlike closing the invented handle above.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

TEST_F(RegistryTest, ValuesKeepTheirTypeAndExactSize) {
    Key k{Create(HKEY_LOCAL_MACHINE, kProductKey)};
    const DWORD nine = 9;
    // The four bytes of 9 as laid out in host memory, which is what a REG_DWORD read gives back.
    const std::vector<uint8_t> dword(reinterpret_cast<const uint8_t*>(&nine), reinterpret_cast<const uint8_t*>(&nine) + 4);
    struct Case {
        const char16_t* name;
        DWORD type;
        std::vector<uint8_t> data;
    };
    // DEVICE_ID shows that sizes are reported exactly as stored, with no terminator added. List is
    // 6 units, or 12 bytes, with embedded nulls. Empty checks a zero-length value, and the empty
    // name is the key's default value.
    const Case cases[] = {
        {u"INSTALL_LANGUAGE", REG_DWORD, dword},
        {u"VarnelStatusMonitor", REG_SZ, Bytes(u"\"C:\\Program Files\\Vigilo.exe\"", true)},
        {u"DEVICE_ID", REG_SZ, Bytes(u"MFG:Varnel;MDL:770;", false)},  // stored without terminator
        {u"Path", REG_EXPAND_SZ, Bytes(u"%systemroot%\\system32", true)},
        {u"List", REG_MULTI_SZ, Bytes(std::u16string(u"a\0bc\0\0", 6), false)},
        {u"Blob", REG_BINARY, {0x00, 0xFF, 0x10, 0x00, 0x7F}},
        {u"Empty", REG_BINARY, {}},
        {u"", REG_SZ, Bytes(u"default", true)},
    };
    for (const auto& c : cases)
        ASSERT_EQ(RegSetValueExW(k.h, c.name, 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())),
                  ERROR_SUCCESS);
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.name));
        const DWORD size = static_cast<DWORD>(c.data.size());
        // Size query.
        DWORD type = 99, needed = 12345;
        ASSERT_EQ(RegQueryValueExW(k.h, c.name, nullptr, &type, nullptr, &needed), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(needed, size);
        // Exact buffer.
        std::vector<uint8_t> buf(size + 4, 0xCC);
        DWORD got = size;
        ASSERT_EQ(RegQueryValueExW(k.h, c.name, nullptr, &type, buf.data(), &got), ERROR_SUCCESS);
        EXPECT_EQ(got, size);
        EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + size), c.data);
        EXPECT_EQ(buf[size], 0xCC);  // nothing written past the value
        // Short buffer.
        if (size > 0) {
            // One byte short gives ERROR_MORE_DATA, and the size is raised to the full length. The
            // buffer's contents are not checked on this path.
            DWORD shortSize = size - 1;
            EXPECT_EQ(RegQueryValueExW(k.h, c.name, nullptr, &type, buf.data(), &shortSize), ERROR_MORE_DATA);
            EXPECT_EQ(shortSize, size);
        }
    }
    // The 4-byte read of a language number.
    DWORD language = 0, cb = sizeof language;
    // Lowercase lookup of INSTALL_LANGUAGE, with a null type pointer, which the call accepts.
    ASSERT_EQ(RegQueryValueExW(k.h, u"install_language", nullptr, nullptr, reinterpret_cast<BYTE*>(&language), &cb),
              ERROR_SUCCESS);
    EXPECT_EQ(language, 9u);
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExW(k.h, u"Absent", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // With every out-pointer null, the query is a pure existence check: not found here, and
    // success for Blob below.
    EXPECT_EQ(RegQueryValueExW(k.h, u"Absent", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExW(k.h, u"Blob", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    BYTE one[4];
    // A data buffer without a size pointer is refused.
    EXPECT_EQ(RegQueryValueExW(k.h, u"Blob", nullptr, nullptr, one, nullptr), ERROR_INVALID_PARAMETER);
    // Null data with a non-zero size gives ERROR_NOACCESS rather than a read through the null
    // pointer.
    EXPECT_EQ(RegSetValueExW(k.h, u"Bad", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
}

TEST_F(RegistryTest, NamesKeepTheirFirstSpelling) {
    Key k{Create(HKEY_CURRENT_USER, u"Software\\Microsoft")};
    const DWORD one = 1, two = 2;
    ASSERT_EQ(RegSetValueExW(k.h, u"User Prompted", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
    // The differently cased name replaces the data of the existing value. The enumeration below
    // shows that the name keeps its first spelling and that only one value exists.
    ASSERT_EQ(RegSetValueExW(k.h, u"USER PROMPTED", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4), ERROR_SUCCESS);
    // This path resolves to the existing Software\Microsoft key in other casing, then adds Windows
    // under it.
    Key sub{Create(HKEY_CURRENT_USER, u"SOFTWARE\\MICROSOFT\\Windows")};
    WCHAR name[64];
    DWORD nameLength = 64, type = 0, value = 0, size = 4;
    ASSERT_EQ(RegEnumValueW(k.h, 0, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string_view(name), u"User Prompted");
    EXPECT_EQ(value, 2u);
    // The name length is in/out: the call overwrites it with the length returned, so it is reset
    // before each call.
    nameLength = 64;
    EXPECT_EQ(RegEnumValueW(k.h, 1, name, &nameLength, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    Key software;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software", 0, KEY_READ, &software.h), ERROR_SUCCESS);
    ASSERT_EQ(RegEnumKeyW(software.h, 0, name, 64), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string_view(name), u"Microsoft");
    ASSERT_EQ(RegEnumKeyW(k.h, 0, name, 64), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string_view(name), u"Windows");
}

TEST_F(RegistryTest, Enumeration) {
    Key parent{Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Adobe\\Photoshop")};
    // Created out of name order. Each child handle closes at the end of its iteration.
    for (const char16_t* v : {u"7.0", u"10.0", u"6.0", u"beta"}) {
        Key child{Create(parent.h, v)};
    }
    // Subkeys in name order, whatever the order of creation.
    std::vector<std::u16string> names;
    WCHAR name[261];
    DWORD i = 0;
    LONG rc;
    while ((rc = RegEnumKeyW(parent.h, i++, name, 261)) == ERROR_SUCCESS) names.emplace_back(name);
    EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
    // Order is by character, not by number, so "10.0" comes before "6.0".
    EXPECT_EQ(names, (std::vector<std::u16string>{u"10.0", u"6.0", u"7.0", u"beta"}));
    // A buffer that cannot take the name and its terminator.
    EXPECT_EQ(RegEnumKeyW(parent.h, 0, name, 4), ERROR_MORE_DATA);
    // A capacity of 5 fits. On return the length is 4 because it excludes the terminator.
    DWORD length = 5;
    FILETIME written{};
    ASSERT_EQ(RegEnumKeyExW(parent.h, 0, name, &length, nullptr, nullptr, nullptr, &written), ERROR_SUCCESS);
    EXPECT_EQ(length, 4u);
    // A non-zero high part shows that a last-write time was recorded for the subkey.
    EXPECT_NE(written.dwHighDateTime, 0u);

    // Values in creation order; data too small reports the size needed.
    const std::vector<uint8_t> text = Bytes(u"C:\\Program Files\\Adobe", true);
    ASSERT_EQ(RegSetValueExW(parent.h, u"Zeta", 0, REG_SZ, text.data(), static_cast<DWORD>(text.size())), ERROR_SUCCESS);
    // Alpha takes only the first 2 bytes of text. It is written after Zeta, so it enumerates at
    // index 1 even though it sorts first by name.
    ASSERT_EQ(RegSetValueExW(parent.h, u"Alpha", 0, REG_BINARY, text.data(), 2), ERROR_SUCCESS);
    DWORD nameLength = 261, type = 0, size = 4;
    BYTE data[4];
    // Zeta's data is 23 units with the terminator, or 46 bytes. That does not fit in 4 bytes, so
    // the call returns ERROR_MORE_DATA and reports the needed 46.
    EXPECT_EQ(RegEnumValueW(parent.h, 0, name, &nameLength, nullptr, &type, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, text.size());
    nameLength = 261;
    size = 4;
    ASSERT_EQ(RegEnumValueW(parent.h, 1, name, &nameLength, nullptr, &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string_view(name), u"Alpha");
    // 5 is the length of "Alpha" without its terminator.
    EXPECT_EQ(nameLength, 5u);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, 2u);
    // A name buffer of 3 units cannot hold "Alpha", so the call returns ERROR_MORE_DATA even when
    // no data is asked for.
    nameLength = 3;
    EXPECT_EQ(RegEnumValueW(parent.h, 1, name, &nameLength, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    nameLength = 261;
    // Index 2 is past the two values.
    EXPECT_EQ(RegEnumValueW(parent.h, 2, name, &nameLength, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryTest, RightsOfAKeyHandle) {
    { Key create{Create(HKEY_LOCAL_MACHINE, kProductKey)}; }
    const DWORD v = 1;
    struct Case {
        REGSAM access;
        LONG set, query, enumKeys, createSub;
    };
    // A query on an absent value gives ERROR_FILE_NOT_FOUND only when the handle may query.
    // Otherwise it gives ERROR_ACCESS_DENIED, so rights are checked before the lookup.
    // KEY_QUERY_VALUE alone cannot enumerate subkeys. Creating a subkey needs a right that
    // KEY_WRITE carries and KEY_SET_VALUE lacks. GENERIC_READ behaves like KEY_READ.
    const Case cases[] = {
        {KEY_READ, ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND, ERROR_NO_MORE_ITEMS, ERROR_ACCESS_DENIED},
        {KEY_QUERY_VALUE, ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        {KEY_SET_VALUE, ERROR_SUCCESS, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        {KEY_WRITE, ERROR_SUCCESS, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, ERROR_SUCCESS},
        {KEY_READ | KEY_WRITE, ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_NO_MORE_ITEMS, ERROR_SUCCESS},
        {GENERIC_READ, ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND, ERROR_NO_MORE_ITEMS, ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.access);
        {
            // A full-access handle removes V and Sub left by the previous case. The results are
            // ignored because either may be absent.
            Key clean;
            ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_ALL_ACCESS, &clean.h), ERROR_SUCCESS);
            RegDeleteValueW(clean.h, u"V");
            RegDeleteKeyW(clean.h, u"Sub");
        }
        Key k;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, c.access, &k.h), ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExW(k.h, u"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), c.set);
        DWORD size = 0;
        EXPECT_EQ(RegQueryValueExW(k.h, u"Absent", nullptr, nullptr, nullptr, &size), c.query);
        WCHAR name[32];
        EXPECT_EQ(RegEnumKeyW(k.h, 0, name, 32), c.enumKeys);
        Key sub;
        EXPECT_EQ(RegCreateKeyExW(k.h, u"Sub", 0, nullptr, 0, KEY_READ, nullptr, &sub.h, nullptr), c.createSub);
    }
    Key ro;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, &ro.h), ERROR_SUCCESS);
    // Deleting a value needs a write right, which KEY_READ lacks.
    EXPECT_EQ(RegDeleteValueW(ro.h, u"V"), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, StandardUserCannotWriteTheMachineHive) {
    const DWORD v = 3;
    { Key k{Create(HKEY_LOCAL_MACHINE, kProductKey)}; }
    SetStandardUser(true);
    struct Case {
        const char16_t* path;
        REGSAM access;
        LONG open;
    };
    // Read-only opens succeed, and any write right is refused, even on the hive root (the empty
    // path). An absent path reports ERROR_FILE_NOT_FOUND rather than ERROR_ACCESS_DENIED.
    const Case cases[] = {
        {kProductKey, KEY_READ, ERROR_SUCCESS},
        {kProductKey, KEY_QUERY_VALUE, ERROR_SUCCESS},
        {kProductKey, KEY_ALL_ACCESS, ERROR_ACCESS_DENIED},
        {kProductKey, KEY_READ | KEY_WRITE, ERROR_ACCESS_DENIED},
        {kProductKey, KEY_SET_VALUE, ERROR_ACCESS_DENIED},
        {u"", KEY_ALL_ACCESS, ERROR_ACCESS_DENIED},
        {u"SOFTWARE\\Absent", KEY_ALL_ACCESS, ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.path));
        Key k;
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, c.path, 0, c.access, &k.h), c.open);
    }
    Key k;
    // Asking for write rights on an existing key is refused.
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &k.h, nullptr),
              ERROR_ACCESS_DENIED);
    // Making a new key is refused even when only read access is asked for.
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\New", 0, nullptr, 0, KEY_READ, nullptr, &k.h, nullptr),
              ERROR_ACCESS_DENIED);
    // With KEY_READ on an existing key, the create only opens it, so it succeeds.
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, 0, KEY_READ, nullptr, &k.h, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, kProductKey), ERROR_ACCESS_DENIED);
    // The user's own hive stays writable.
    Key user;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &user.h, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(user.h, u"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
    // A service thread acting for the system may write.
    RegistryActAsSystemOnThisThread(true);
    Key system;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_ALL_ACCESS, &system.h), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(system.h, u"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
}

TEST_F(RegistryTest, DeletingKeysAndValues) {
    Key parent{Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corel")};
    Key child{Create(parent.h, u"AppLauncher")};
    const DWORD v = 1;
    ASSERT_EQ(RegSetValueExW(child.h, u"Corel PHOTO-PAINT", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4),
              ERROR_SUCCESS);
    // A key that still has a subkey cannot be deleted, so deletion does not recurse.
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corel"), ERROR_ACCESS_DENIED);  // has a subkey
    EXPECT_EQ(RegDeleteKeyW(parent.h, u"Absent"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueW(child.h, u"absent"), ERROR_FILE_NOT_FOUND);
    // Value deletion matches names without regard to case.
    EXPECT_EQ(RegDeleteValueW(child.h, u"corel photo-paint"), ERROR_SUCCESS);
    // X gives the child a value, to show that a key with values but no subkeys can be deleted.
    ASSERT_EQ(RegSetValueExW(child.h, u"X", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
    // Deleted by differently cased name while child.h is still open.
    EXPECT_EQ(RegDeleteKeyW(parent.h, u"APPLAUNCHER"), ERROR_SUCCESS);
    // The open handle now names a deleted key.
    DWORD size = 0;
    // The still-open handle now fails with ERROR_KEY_DELETED for reads and writes, rather than
    // ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(RegQueryValueExW(child.h, u"X", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(RegSetValueExW(child.h, u"X", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_KEY_DELETED);
    Key gone;
    EXPECT_EQ(RegOpenKeyExW(parent.h, u"AppLauncher", 0, KEY_READ, &gone.h), ERROR_FILE_NOT_FOUND);
    // A new key of the same name is a new key, not the old one's values.
    Key fresh{Create(parent.h, u"AppLauncher")};
    EXPECT_EQ(RegQueryValueExW(fresh.h, u"X", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // The old handle stays bound to the deleted key. It does not follow the new key of the same
    // name.
    EXPECT_EQ(RegQueryValueExW(child.h, u"X", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
}

TEST_F(RegistryTest, KeyAndValueNamesAreDataNotSql) {
    // Key and value names with quotes and comment markers must be stored and matched as plain
    // text.
    Key k{Create(HKEY_CURRENT_USER, u"Software\\x'); DROP TABLE keys; --")};
    const std::vector<uint8_t> text = Bytes(u"v", true);
    ASSERT_EQ(RegSetValueExW(k.h, u"' OR 1=1 --", 0, REG_SZ, text.data(), static_cast<DWORD>(text.size())), ERROR_SUCCESS);
    Key again;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\X'); drop table keys; --", 0, KEY_READ, &again.h),
              ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(again.h, u"' or 1=1 --", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    // 4 bytes: "v" plus its terminator.
    EXPECT_EQ(size, 4u);
    // Only the exact name, ignoring case, matches.
    EXPECT_EQ(RegQueryValueExW(again.h, u"other", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, ConditionalWriteSeesTheValueAsItStands) {
    Key k{Create(HKEY_LOCAL_MACHINE, kProductKey)};
    const DWORD one = 1;
    // Set when absent or 0, as a flag that one caller claims.
    const auto unsetFlag = [](const RegStoredValue* v) {
        return !v || std::all_of(v->data.begin(), v->data.end(), [](BYTE b) { return b == 0; });
    };
    struct Case {
        const char* what;
        std::optional<std::vector<uint8_t>> before;  // REG_DWORD bytes; nullopt: absent
        BOOL written;
        std::vector<uint8_t> after;
    };
    const Case kCases[] = {
        {"absent", std::nullopt, TRUE, {1, 0, 0, 0}},
        {"zero", std::vector<uint8_t>{0, 0, 0, 0}, TRUE, {1, 0, 0, 0}},
        {"set", std::vector<uint8_t>{2, 0, 0, 0}, FALSE, {2, 0, 0, 0}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // Clears Flag from the previous case. The result is ignored because the value may be
        // absent.
        RegDeleteValueW(k.h, u"Flag");
        if (c.before) {
            ASSERT_EQ(RegSetValueExW(k.h, u"Flag", 0, REG_DWORD, c.before->data(), 4), ERROR_SUCCESS);
        }
        // 2 is neither TRUE nor FALSE, so the check below proves the call set it.
        BOOL written = 2;
        // The predicate sees the stored value, and the write happens only when it returns true. In
        // the "set" case the stored 2 survives.
        ASSERT_EQ(RegSetValueIfW(k.h, u"Flag", unsetFlag, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4, &written),
                  ERROR_SUCCESS);
        EXPECT_EQ(written, c.written);
        BYTE data[8] = {};
        DWORD type = 0, size = sizeof data;
        ASSERT_EQ(RegQueryValueExW(k.h, u"flag", nullptr, &type, data, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, REG_DWORD);
        EXPECT_EQ(std::vector<uint8_t>(data, data + size), c.after);
    }
    // The condition is handed the stored type and bytes.
    ASSERT_EQ(RegSetValueExW(k.h, u"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"ab"), 6), ERROR_SUCCESS);
    DWORD seenType = 0;
    std::vector<uint8_t> seenData;
    BOOL written = TRUE;
    // The predicate is given the stored REG_SZ type and bytes, not the REG_DWORD about to be
    // written. It returns false, so the text is kept.
    EXPECT_EQ(RegSetValueIfW(
                  k.h, u"Text",
                  [&](const RegStoredValue* v) {
                      seenType = v->type;
                      seenData.assign(v->data.begin(), v->data.end());
                      return false;
                  },
                  REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4, &written),
              ERROR_SUCCESS);
    EXPECT_FALSE(written);
    EXPECT_EQ(seenType, REG_SZ);
    EXPECT_EQ(seenData, Bytes(u"ab", true));

    // The handle must allow both the look and the write.
    for (const REGSAM sam : {KEY_QUERY_VALUE, KEY_SET_VALUE}) {
        Key limited;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, sam, &limited.h), ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueIfW(limited.h, u"Other", unsetFlag, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4,
                                 &written),
                  ERROR_ACCESS_DENIED)
            << sam;
    }
    // An empty predicate is refused as an invalid parameter.
    EXPECT_EQ(RegSetValueIfW(k.h, u"Other", {}, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4, &written),
              ERROR_INVALID_PARAMETER);
    // A key deleted since its handle was opened takes no value.
    Key sub{Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Varnel\\Gone")};
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Varnel\\Gone"), ERROR_SUCCESS);
    // For both predicate results the call fails with ERROR_KEY_DELETED, and written reads FALSE
    // afterwards.
    for (const bool replace : {true, false}) {
        EXPECT_EQ(RegSetValueIfW(sub.h, u"Flag", [&](const RegStoredValue*) { return replace; }, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&one), 4, &written),
                  ERROR_KEY_DELETED)
            << replace;
        EXPECT_FALSE(written);
    }
}

TEST(RegistryDatabaseFaults, UnusableDatabasesFailWithoutCrashing) {
    // Without the fixture, this test resets standard-user mode itself.
    SetStandardUser(false);
    auto expectCantOpen = [](const char* what) {
        SCOPED_TRACE(what);
        Key k;
        // A bad store file fails both the machine and the user hive with ERROR_CANTOPEN.
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &k.h), ERROR_CANTOPEN);
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k.h, nullptr),
                  ERROR_CANTOPEN);
    };
    {
        ScopedMachineRoot root;
        // 8192 bytes of one repeated character, not a valid database header.
        std::ofstream(root.path() / "registry.db") << std::string(8192, 'G');
        expectCantOpen("not a database");
    }
    {
        ScopedMachineRoot root;
        std::filesystem::create_directories(root.path() / "registry.db");
        expectCantOpen("a folder");
    }
    {
        ScopedMachineRoot root;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((root.path() / "registry.db").c_str(), &db), SQLITE_OK);
        // Tables with the expected names but other columns must still be refused.
        sqlite3_exec(db, "CREATE TABLE keys(x); CREATE TABLE vals(y);", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        expectCantOpen("another schema");
    }
    {
        ScopedMachineRoot root;
        // With the root directory gone, the call reports failure rather than recreating the
        // directory.
        std::filesystem::remove_all(root.path());
        expectCantOpen("no machine");
    }
}

TEST(RegistryDatabaseFaults, DamagedPagesGiveAnError) {
    SetStandardUser(false);
    ScopedMachineRoot damaged;
    {
        Key k;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k.h, nullptr),
                  ERROR_SUCCESS);
        // 20000 bytes spread over several pages, so the file grows past 8192 bytes.
        const std::vector<uint8_t> big(20000, 0xAB);
        ASSERT_EQ(RegSetValueExW(k.h, u"Big", 0, REG_BINARY, big.data(), static_cast<DWORD>(big.size())), ERROR_SUCCESS);
    }
    const auto file = damaged.path() / "registry.db";
    {
        // Another machine takes the process's connection; the last close folds the log into the file.
        ScopedMachineRoot other;
        Key k;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"", 0, KEY_READ, &k.h), ERROR_SUCCESS);
    }
    // Points back at the damaged root now that its connection has been closed.
    SetMachineRoot(damaged.path());
    const auto size = std::filesystem::file_size(file);
    ASSERT_GT(size, 8192u);
    {
        // Keeps the first 4096 bytes, including the header, and overwrites everything after them,
        // so the file opens but its pages are damaged.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4096);
        const std::string junk(size - 4096, '\x5A');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    Key k;
    const LONG open = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, &k.h);
    // Damage may show up when the file is opened or when the key is read, so either code is
    // accepted.
    EXPECT_TRUE(open == ERROR_CANTOPEN || open == ERROR_REGISTRY_IO_FAILED) << open;
}

}  // namespace
