// Building and reading USB device interface paths.
#include "Platform/devices/DeviceInterfacePath.h"

#include "Platform/base/WideString.h"

namespace {

// Matched without regard to letter case when parsing, so "\\?\USB#" is accepted but the "\\.\"
// form is not; MakeDeviceInterfacePath writes it exactly as given here.
constexpr std::u16string_view kPrefix = u"\\\\?\\usb#";

// Both letter cases count, so 'a' and 'A' both give 10; -1 marks any other character, and every
// caller treats that as a refusal.
int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Exactly four hex digits: "04a9" gives ((0*16+4)*16+10)*16+9 = 1193 = 0x04A9. Three or five
// characters, or any non-hex character such as 'g', give nullopt, so signs and spaces are refused
// too.
std::optional<uint16_t> ReadHex4(std::u16string_view text) {
    if (text.size() != 4) return std::nullopt;
    unsigned value = 0;
    for (const char16_t c : text) {
        const int v = HexValue(c);
        if (v < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(v);
    }
    return static_cast<uint16_t>(value);
}

// Always four lower-case digits, high nibble first and zero-padded: 1 becomes "0001" and 0x04A9
// becomes "04a9".
void AppendHex4(std::u16string& out, uint16_t value) {
    constexpr char16_t kDigits[] = u"0123456789abcdef";
    for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

// {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}
bool IsBracedGuid(std::u16string_view text) {
    // 38 characters: the two braces, 32 hex digits and four dashes at positions 9, 14, 19 and 24,
    // which splits the digits into groups of 8, 4, 4, 4 and 12.
    if (text.size() != 38 || text.front() != u'{' || text.back() != u'}') return false;
    for (size_t i = 1; i < 37; ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? text[i] != u'-' : HexValue(text[i]) < 0) return false;
    }
    return true;
}

}  // namespace

std::u16string MakeDeviceInterfacePath(uint16_t vendorId, uint16_t productId, std::u16string_view instance,
                                       std::u16string_view interfaceGuid) {
    std::u16string path(kPrefix);
    path += u"vid_";
    AppendHex4(path, vendorId);
    path += u"&pid_";
    AppendHex4(path, productId);
    path += u'#';
    // The instance is copied unchecked; an empty instance or one holding '#' makes a path that
    // ParseDeviceInterfacePath refuses.
    path += instance;
    path += u'#';
    // Only a leading '{' is looked at: text with it is copied as is, and any other text, the empty
    // one included, is wrapped in braces; its shape is not checked here.
    const bool braced = !interfaceGuid.empty() && interfaceGuid.front() == u'{';
    if (!braced) path += u'{';
    path += interfaceGuid;
    if (!braced) path += u'}';
    return path;
}

std::optional<DeviceInterfacePath> ParseDeviceInterfacePath(std::u16string_view path) {
    if (path.size() < kPrefix.size() || !EqualsNoCase(path.substr(0, kPrefix.size()), kPrefix)) return std::nullopt;
    std::u16string_view rest = path.substr(kPrefix.size());

    // vid_XXXX&pid_XXXX
    const size_t hash = rest.find(u'#');
    if (hash == std::u16string_view::npos) return std::nullopt;
    const std::u16string_view ids = rest.substr(0, hash);
    // "vid_" (4) + four digits + "&pid_" (5) + four digits = 17, which puts the digits at offsets
    // 4..7 and 13..16.
    if (ids.size() != 17 || !EqualsNoCase(ids.substr(0, 4), u"vid_") || !EqualsNoCase(ids.substr(8, 5), u"&pid_"))
        return std::nullopt;
    const auto vid = ReadHex4(ids.substr(4, 4));
    const auto pid = ReadHex4(ids.substr(13, 4));
    if (!vid || !pid) return std::nullopt;
    rest = rest.substr(hash + 1);

    const size_t next = rest.find(u'#');
    // next == 0 is an empty instance ("##"); npos means there is no GUID part. Everything after
    // this '#' must be one braced GUID, so an extra '#' segment or trailing text fails
    // IsBracedGuid.
    if (next == 0 || next == std::u16string_view::npos) return std::nullopt;
    const std::u16string_view instance = rest.substr(0, next);
    const std::u16string_view guid = rest.substr(next + 1);
    if (!IsBracedGuid(guid)) return std::nullopt;

    DeviceInterfacePath parsed;
    parsed.vendorId = *vid;
    parsed.productId = *pid;
    parsed.instance = std::u16string(instance);
    // The GUID keeps the braces and letter case found in the path; only the ids are turned into
    // numbers.
    parsed.interfaceGuid = std::u16string(guid);
    return parsed;
}
