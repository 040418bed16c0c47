// The registry values the co-installer's tests set and look at: the status
// monitor's Run value, which names the install folder, and "User Prompted".
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Common/Headers/ProductKeys.h"
#include "Platform/base/WinError.h"
#include "Platform/registry/Registry.h"
#include "Windows/CoInstaller/CoInstallerFlow.h"

namespace CoInstaller::test {

inline void SetRunValue(DWORD type, const std::u16string& text) {
    HKEY key = nullptr;
    // ASSERT_EQ returns from this void helper on failure, so nothing is written to a key that
    // failed to open.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kInstallPathRegKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // The byte count includes the terminating NUL: a 33-character path gives (33 + 1) * 2 = 68
    // bytes.
    ASSERT_EQ(RegSetValueExW(key, kInstallPathRegValueName, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                             DWORD((text.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

inline void DeleteRunValue() {
    HKEY key = nullptr;
    // A missing key means there is no value to delete, so this returns quietly.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kInstallPathRegKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, kInstallPathRegValueName);
    RegCloseKey(key);
}

// "User Prompted" as stored; nullopt when there is none.
inline std::optional<DWORD> UserPrompted() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    // With size set to a DWORD's four bytes, a larger stored value makes the query fail and yields
    // nullopt; the type is not checked.
    DWORD value = 0, type = 0, size = sizeof value;
    const LSTATUS rc =
        RegQueryValueExW(key, kUserPromptedValueName, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return std::nullopt;
    return value;
}

inline void ForgetUserPrompted() {
    HKEY key = nullptr;
    // Creating the key if needed lets the value be dropped even on a fresh machine root, so the
    // next test-and-set finds no flag.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegDeleteValueW(key, kUserPromptedValueName);
    RegCloseKey(key);
}

}  // namespace CoInstaller::test
