// The remembered phone-list choice.
#include "Apps/Restocker/PhoneListSelection.h"

#include <string>

#include "Common/Headers/InstallPaths.h"
#include "Platform/base/WinError.h"
#include "Platform/registry/Registry.h"

// A key or value that cannot be read answers 0, the same as a stored index 0. Only the low 16 bits
// are kept, so a stored 0xFFFFFFFF reads as 65535.
int ReadPhoneListSelection() {
    HKEY key = nullptr;
    const std::u16string path(kProductKey), name(kPhoneListSelectionValue);
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    const LONG rc = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? static_cast<int>(value & 0xFFFF) : 0;
}

// If the key cannot be created or opened for writing, nothing is stored and the earlier value
// stays. The int is stored as its 32-bit pattern, so -1 becomes 0xFFFFFFFF.
void WritePhoneListSelection(int index) {
    HKEY key = nullptr;
    const std::u16string path(kProductKey), name(kPhoneListSelectionValue);
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return;
    const DWORD value = static_cast<DWORD>(index);
    RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}
