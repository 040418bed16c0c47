// The registry of the simulated machine: HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER in one database, <MachineRoot()>/registry.db, shared by
// every process of the machine. Win32 contracts: each call returns a Win32
// error code (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_MORE_DATA,
// ERROR_ACCESS_DENIED, ERROR_NO_MORE_ITEMS...). Key and value names match
// without regard to case and keep the spelling they were first written with;
// values keep their type and their exact bytes.
//
// A standard user (IsStandardUser, Platform/fs/MachineRoot.h) reads HKLM but
// cannot open it for writing: such opens and creates fail with
// ERROR_ACCESS_DENIED.
#pragma once

#include <functional>
#include <span>

#include "Platform/base/WinTypes.h"
#include "Platform/fs/FileApi.h"

using HKEY = struct HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000003u)))

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

// Access rights of a key handle.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_EXECUTE = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// RegCreateKeyExW options and dispositions.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

LSTATUS WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result);
LSTATUS WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                               REGSAM desired, LPSECURITY_ATTRIBUTES securityAttributes, PHKEY result,
                               LPDWORD disposition);
LSTATUS WINAPI RegCloseKey(HKEY key);

// A null `data` with a size pointer asks for the size; a buffer too small
// gives ERROR_MORE_DATA and the size needed in *dataSize.
LSTATUS WINAPI RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                LPDWORD dataSize);
LSTATUS WINAPI RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                              DWORD dataSize);
LSTATUS WINAPI RegDeleteValueW(HKEY key, LPCWSTR valueName);

// A test-and-set of one value, which Win32 has no call for: writes `data` as
// RegSetValueExW would, but only when `replace` answers true for the value as
// it stands (null when there is none). The look and the write are one step
// for every thread and process of the machine: no write of the registry comes
// between them. *written tells whether the value was written. `replace` runs
// while the registry is held and must not call it. The handle needs both
// KEY_QUERY_VALUE and KEY_SET_VALUE.
struct RegStoredValue {
    DWORD type = 0;
    std::span<const BYTE> data;
};
LSTATUS RegSetValueIfW(HKEY key, LPCWSTR valueName, const std::function<bool(const RegStoredValue* current)>& replace,
                       DWORD type, const BYTE* data, DWORD dataSize, BOOL* written);
// A key written whole, which Win32 has no call for either: creates `subKey`
// as RegCreateKeyExW would (an existing key is kept) and sets each of
// `values` as RegSetValueExW would, all as one step: every other thread and
// process sees all of them or none, and a process killed in the middle
// leaves none. Needs the right to create keys and set values under `key`.
struct RegValueToWrite {
    LPCWSTR name;
    DWORD type;
    std::span<const BYTE> data;
};
LSTATUS RegCreateKeyWithValuesW(HKEY key, LPCWSTR subKey, std::span<const RegValueToWrite> values);
// Deletes a key without subkeys (one with subkeys: ERROR_ACCESS_DENIED).
LSTATUS WINAPI RegDeleteKeyW(HKEY key, LPCWSTR subKey);

// Subkeys enumerate in name order, values in the order they were created.
// Past the end: ERROR_NO_MORE_ITEMS; a name buffer too small: ERROR_MORE_DATA.
LSTATUS WINAPI RegEnumKeyW(HKEY key, DWORD index, LPWSTR name, DWORD nameCapacity);
LSTATUS WINAPI RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved,
                             LPWSTR keyClass, LPDWORD classLength, LPFILETIME lastWriteTime);
LSTATUS WINAPI RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameLength, LPDWORD reserved,
                             LPDWORD type, LPBYTE data, LPDWORD dataSize);

// Services of the machine (the spooler mirroring driver data) act for the
// system, not for the user whose request they serve: on a thread marked so,
// the standard user's HKLM restriction does not apply.
void RegistryActAsSystemOnThisThread(bool system);
