// The supplies host setting.
#include "Apps/QRNTPA/testpage/SuppliesHost.h"

#include "Common/Headers/InstallPaths.h"
#include "Platform/base/WinError.h"
#include "Platform/registry/Registry.h"

namespace {

constexpr size_t kMaxHostChars = 253;  // the longest DNS name

// Letters, digits, '-', '.', and a ':port': a stored value can't turn the
// address into another path or query.
bool IsHostName(std::u16string_view host) {
    if (host.empty() || host.size() > kMaxHostChars) return false;
    for (char16_t c : host) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                        c == u'-' || c == u'.' || c == u':';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::u16string SuppliesHost() {
    HKEY key = nullptr;
    const std::u16string path(kProductKey);
    const std::u16string name(kSuppliesHostValue);
    std::u16string host;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        WCHAR text[kMaxHostChars + 2] = {};
        DWORD type = REG_NONE;
        DWORD size = sizeof text - sizeof(WCHAR);  // room for a terminator the value may lack
        if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ) {
            host.assign(text, size / sizeof(WCHAR));
            while (!host.empty() && host.back() == 0) host.pop_back();
        }
        RegCloseKey(key);
    }
    return IsHostName(host) ? host : std::u16string(kDefaultSuppliesHost);
}
