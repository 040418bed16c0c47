// The status page's web addresses and their host settings.
#include "Common/Headers/WebAddresses.h"

#include "Common/Headers/InstallPaths.h"
#include "Platform/base/Format.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/registry/Registry.h"

namespace {

constexpr std::u16string_view kScheme = u"http://";

bool IsAsciiAlnum(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// A port as a web address carries it: decimal digits whose value is at most
// 65535. Like a URL parser, it takes 0 and leading zeros ("0080" is port
// 80); no digits at all is refused, as the setting then names no port.
bool IsPortNumber(std::u16string_view port) {
    if (port.empty()) return false;
    unsigned value = 0;
    for (char16_t c : port) {
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + unsigned(c - u'0');
        if (value > 65535) return false;
    }
    return true;
}

std::u16string ReadHost(HKEY key, std::u16string_view name, std::u16string_view fallback) {
    if (!key) return std::u16string(fallback);
    WCHAR value[512] = {};
    DWORD type = REG_NONE;
    DWORD size = sizeof value - sizeof(WCHAR);  // room for a terminator the value may lack
    const std::u16string valueName(name);
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return std::u16string(fallback);
    std::u16string host(value, WideLength(value));
    return IsValidHostSetting(host) ? host : std::u16string(fallback);
}

std::u16string WithinLimit(std::u16string address) {
    return address.size() <= kMaxWebAddressLength ? address : std::u16string();
}

}  // namespace

WebHosts ReadWebHosts() {
    HKEY key = nullptr;
    const std::u16string path(kProductKey);
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) key = nullptr;
    WebHosts hosts{ReadHost(key, kSuppliesHostValue, kDefaultSuppliesHost),
                   ReadHost(key, kSupportHostValue, kDefaultSupportHost)};
    if (key) RegCloseKey(key);
    return hosts;
}

bool IsValidHostSetting(std::u16string_view host) {
    std::u16string_view name = host;
    if (const size_t colon = host.find(u':'); colon != std::u16string_view::npos) {
        if (!IsPortNumber(host.substr(colon + 1))) return false;
        name = host.substr(0, colon);
    }
    if (name.empty() || name.size() > 253) return false;
    size_t label = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == u'.') {
            // No empty label, and none that starts or ends with a hyphen.
            if (label == 0 || name[i - 1] == u'-' || name[i - label] == u'-' || label > 63) return false;
            label = 0;
        } else if (IsAsciiAlnum(name[i]) || name[i] == u'-') {
            ++label;
        } else {
            return false;
        }
    }
    return true;
}

std::u16string PercentEncode(std::string_view value) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string out;
    for (unsigned char c : value) {
        if (IsAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char16_t>(c);
        } else {
            out += u'%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::u16string BuildStatusOrderAddress(std::u16string_view host, LCID locale, std::string_view unitCode,
                                       unsigned capacity, unsigned remaining) {
    std::u16string address(kScheme);
    address += host;
    address += u"/sna/PrinterSeg.aspx?";
    address += u"LC=" + PercentEncode(FormatA("0x%08X", {locale}));
    address += u"&ST=" + PercentEncode(unitCode);
    address += u"&MD=770";
    // The pack data is numbers joined by commas: each number is a value of
    // its own, the commas are the address's.
    address += u"&CRU=" + PercentEncode(FormatA("%d%d", {0, 5}));
    if (capacity != 0) {
        address += u',' + PercentEncode(FormatA("%d", {capacity}));
        address += u',' + PercentEncode(FormatA("%d%d", {0, 1}));
        address += u',' + PercentEncode(FormatA("%d", {remaining}));
    }
    return WithinLimit(std::move(address));
}

std::u16string BuildSupportAddress(std::u16string_view host) {
    std::u16string address(kScheme);
    address += host;
    return WithinLimit(std::move(address));
}

bool IsAddressOnHost(std::u16string_view address, std::u16string_view host) {
    if (host.empty() || address.size() < kScheme.size() + host.size()) return false;
    if (!EqualsNoCase(address.substr(0, kScheme.size()), kScheme)) return false;
    if (!EqualsNoCase(address.substr(kScheme.size(), host.size()), host)) return false;
    const std::u16string_view rest = address.substr(kScheme.size() + host.size());
    return rest.empty() || rest.front() == u'/' || rest.front() == u'?';
}
