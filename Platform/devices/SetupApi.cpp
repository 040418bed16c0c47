// Device information sets over the process's device tree.
#include "Platform/devices/SetupApi.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/base/KernelObject.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/devices/DeviceTree.h"
#include "Platform/registry/Registry.h"

namespace {

// Every flag this header defines for SetupDiGetClassDevsW; any other bit fails with
// ERROR_INVALID_FLAGS. Only DIGCF_ALLCLASSES and DIGCF_DEVICEINTERFACE change which devices are
// picked.
constexpr DWORD kKnownFlags = DIGCF_DEFAULT | DIGCF_PRESENT | DIGCF_ALLCLASSES | DIGCF_PROFILE | DIGCF_DEVICEINTERFACE;

// Sets the last error and yields FALSE so a failing path is one expression; callers returning
// another type pair it with the comma operator, as in Fail(e), INVALID_HANDLE_VALUE.
BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Clears the last error so a caller never reads a stale code from an earlier failed call.
BOOL Succeed() {
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// One interface of a member device, as the set numbers it.
struct InterfaceRef {
    // Index into the set's members vector.
    size_t member;
    size_t index;  // in the member's interface list
};

// A set registered behind a handle and found again through FindSet. Every record it hands out
// carries Tag(entry) in Reserved, so a record from another set, or from one already destroyed,
// does not resolve here.
class DeviceInfoSet final : public KernelObject {
public:
    // Each set takes the next value of a process-wide counter, so sets alive together have
    // distinct serials; the first set gets 1.
    DeviceInfoSet() : m_serial(++s_serial) {}

    // Entry numbers handed out are indexes into this vector, so members are only appended, never
    // reordered or removed.
    std::vector<DeviceNodeRecord> members;

    // The Reserved word that ties a record to this set and one of its entries.
    ULONG_PTR Tag(size_t entry) const { return (static_cast<ULONG_PTR>(m_serial) << 32) | (entry + 1); }
    // The entry a record tagged by this set names, or nullopt.
    std::optional<size_t> Entry(ULONG_PTR reserved) const {
        // The high word must be this set's serial and the low word nonzero, so a zero-filled
        // Reserved is refused. Example: serial 3, entry 0 tags as 0x300000001, which decodes back
        // to entry 0.
        if ((reserved >> 32) != m_serial || (reserved & 0xFFFFFFFFu) == 0) return std::nullopt;
        return static_cast<size_t>((reserved & 0xFFFFFFFFu) - 1);
    }

    // Fills a caller's record for one member; cbSize stays as the caller set it.
    void Describe(size_t member, SP_DEVINFO_DATA& data) const {
        data.ClassGuid = members[member].classGuid;
        data.DevInst = DevInstForId(members[member].instanceId);
        data.Reserved = Tag(member);
    }

    // Interfaces are numbered member by member, in each member's order.
    static size_t InterfaceEntry(InterfaceRef ref) { return ref.member << 16 | ref.index; }
    // Decodes the Reserved of SetupDiEnumDeviceInterfaces and checks both halves against the
    // current members, so a stale index yields nullopt instead of an out-of-range access.
    std::optional<InterfaceRef> Interface(ULONG_PTR reserved) const {
        const auto entry = Entry(reserved);
        if (!entry) return std::nullopt;
        // Reverses InterfaceEntry: member 2, interface 1 was entry 0x20001, giving member 0x20001
        // >> 16 = 2 and index 0x20001 & 0xFFFF = 1.
        InterfaceRef ref{*entry >> 16, *entry & 0xFFFF};
        if (ref.member >= members.size() || ref.index >= members[ref.member].interfaces.size()) return std::nullopt;
        return ref;
    }

private:
    // Atomic so sets made on different threads still get distinct serials.
    static inline std::atomic<uint32_t> s_serial{0};
    const uint32_t m_serial;
};

// Null and INVALID_HANDLE_VALUE are refused first; any other handle resolves only when a
// DeviceInfoSet lies behind it, otherwise null.
std::shared_ptr<DeviceInfoSet> FindSet(HDEVINFO set) {
    if (set == INVALID_HANDLE_VALUE || !set) return nullptr;
    return LookupHandleAs<DeviceInfoSet>(set);
}

// The member a caller's SP_DEVINFO_DATA names, or nullopt with the error set.
std::optional<size_t> Member(const DeviceInfoSet& set, const SP_DEVINFO_DATA* data) {
    // Checked in order of null, size, then tag, each with its own error; Fail sets it and the
    // comma yields nullopt.
    if (!data) return Fail(ERROR_INVALID_PARAMETER), std::nullopt;
    if (data->cbSize != sizeof(SP_DEVINFO_DATA)) return Fail(ERROR_INVALID_USER_BUFFER), std::nullopt;
    const auto entry = set.Entry(data->Reserved);
    // Entry checks only the serial, so the index is also bounded by the member count here.
    if (!entry || *entry >= set.members.size()) return Fail(ERROR_INVALID_PARAMETER), std::nullopt;
    return entry;
}

// A null guid matches any interface; a node without interfaces never matches.
bool HasInterfaceOf(const DeviceNodeRecord& node, const GUID* guid) {
    for (const auto& i : node.interfaces)
        if (!guid || i.classGuid == *guid) return true;
    return false;
}

// The enumerator must be followed by a backslash, compared without case: "USB" matches "usb\X" but
// not "USBSTOR\X" or "USB" alone.
bool StartsWithEnumerator(std::u16string_view id, std::u16string_view enumerator) {
    return id.size() > enumerator.size() && EqualsNoCase(id.substr(0, enumerator.size()), enumerator) &&
           id[enumerator.size()] == u'\\';
}

// The last error is cleared before the set is registered and its handle returned.
HANDLE NewSet(std::shared_ptr<DeviceInfoSet> set) {
    SetLastError(ERROR_SUCCESS);
    return RegisterHandle(std::move(set));
}

// Each text gets its terminator, then one more ends the list: {"a","bc"} becomes a\0bc\0\0, six
// characters.
std::u16string MultiSz(const std::vector<std::u16string>& texts) {
    std::u16string out;
    for (const auto& t : texts) {
        out += t;
        out += u'\0';
    }
    out += u'\0';
    return out;
}

// The property's type and text (terminator included), or nullopt with the error set.
std::optional<std::pair<DWORD, std::u16string>> PropertyValue(const DeviceNodeRecord& node, DWORD property) {
    // An empty value counts as absent (ERROR_INVALID_DATA); otherwise one terminator is added, so
    // "abc" becomes four characters.
    const auto sz = [](const std::u16string& text) -> std::optional<std::pair<DWORD, std::u16string>> {
        if (text.empty()) return Fail(ERROR_INVALID_DATA), std::nullopt;
        return std::pair{REG_SZ, text + u'\0'};
    };
    const auto multi = [](const std::vector<std::u16string>& texts) -> std::optional<std::pair<DWORD, std::u16string>> {
        if (texts.empty()) return Fail(ERROR_INVALID_DATA), std::nullopt;
        return std::pair{REG_MULTI_SZ, MultiSz(texts)};
    };
    switch (property) {
    case SPDRP_DEVICEDESC: return sz(node.description);
    case SPDRP_HARDWAREID: return multi(node.hardwareIds);
    case SPDRP_COMPATIBLEIDS: return multi(node.compatibleIds);
    case SPDRP_SERVICE: return sz(node.service);
    case SPDRP_CLASS: return sz(node.className);
    case SPDRP_CLASSGUID: {
        // A zero GUID becomes empty text and so reports ERROR_INVALID_DATA; the narrow text is
        // widened character by character.
        const std::string text = node.classGuid == GUID{} ? std::string() : GuidToString(node.classGuid);
        return sz(std::u16string(text.begin(), text.end()));
    }
    case SPDRP_MFG: return sz(node.manufacturer);
    case SPDRP_FRIENDLYNAME: return sz(node.friendlyName);
    // An unknown property code fails before anything reaches the caller's buffers.
    default: return Fail(ERROR_INVALID_REG_PROPERTY), std::nullopt;
    }
}

}  // namespace

HDEVINFO WINAPI SetupDiGetClassDevsW(const GUID* ClassGuid, LPCWSTR Enumerator, HWND, DWORD Flags) {
    if (Flags & ~kKnownFlags) return Fail(ERROR_INVALID_FLAGS), INVALID_HANDLE_VALUE;
    const bool all = (Flags & DIGCF_ALLCLASSES) != 0;
    // Without DIGCF_ALLCLASSES a class GUID is required, since it is dereferenced below.
    if (!all && !ClassGuid) return Fail(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE;
    std::vector<DeviceNodeRecord> nodes;
    // Each call reads a fresh copy of the tree; a nonzero result is the error code passed on.
    if (DWORD e = ReadDeviceTree(nodes)) return Fail(e), INVALID_HANDLE_VALUE;
    auto set = std::make_shared<DeviceInfoSet>();
    const std::u16string_view enumerator = WideView(Enumerator);
    // Nodes are moved, not copied, since the local vector is dropped afterwards.
    for (auto& node : nodes) {
        if (!enumerator.empty() && !StartsWithEnumerator(node.instanceId, enumerator)) continue;
        // With DIGCF_DEVICEINTERFACE the GUID is an interface class and a node joins when any
        // interface has it (any interface at all with ALLCLASSES); otherwise it is the node's
        // setup class.
        const bool member = (Flags & DIGCF_DEVICEINTERFACE) ? HasInterfaceOf(node, all ? nullptr : ClassGuid)
                                                            : (all || node.classGuid == *ClassGuid);
        if (member) set->members.push_back(std::move(node));
    }
    return NewSet(std::move(set));
}

// Both arguments are ignored; the set starts empty.
HDEVINFO WINAPI SetupDiCreateDeviceInfoList(const GUID*, HWND) { return NewSet(std::make_shared<DeviceInfoSet>()); }

BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
    // Checking first means a handle of another kind fails with ERROR_INVALID_HANDLE and is not
    // closed.
    if (!FindSet(DeviceInfoSet)) return Fail(ERROR_INVALID_HANDLE);
    CloseHandle(DeviceInfoSet);
    return Succeed();
}

BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex, PSP_DEVINFO_DATA DeviceInfoData) {
    auto set = FindSet(DeviceInfoSet);
    if (!set) return Fail(ERROR_INVALID_HANDLE);
    if (!DeviceInfoData) return Fail(ERROR_INVALID_PARAMETER);
    if (DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA)) return Fail(ERROR_INVALID_USER_BUFFER);
    // Callers count up from 0 until this error ends the walk.
    if (MemberIndex >= set->members.size()) return Fail(ERROR_NO_MORE_ITEMS);
    set->Describe(MemberIndex, *DeviceInfoData);
    return Succeed();
}

BOOL WINAPI SetupDiOpenDeviceInfoW(HDEVINFO DeviceInfoSet, LPCWSTR DeviceInstanceId, HWND, DWORD,
                                   PSP_DEVINFO_DATA DeviceInfoData) {
    auto set = FindSet(DeviceInfoSet);
    if (!set) return Fail(ERROR_INVALID_HANDLE);
    const std::u16string_view id = WideView(DeviceInstanceId);
    if (id.empty()) return Fail(ERROR_INVALID_DEVINST_NAME);
    // DeviceInfoData is optional; when given, only its size is checked.
    if (DeviceInfoData && DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA)) return Fail(ERROR_INVALID_USER_BUFFER);
    size_t member = 0;
    while (member < set->members.size() && !EqualsNoCase(set->members[member].instanceId, id)) ++member;
    // Not yet a member: a fresh read of the tree supplies it.
    if (member == set->members.size()) {
        std::vector<DeviceNodeRecord> nodes;
        if (DWORD e = ReadDeviceTree(nodes)) return Fail(e);
        const DeviceNodeRecord* node = FindDeviceNode(nodes, id);
        if (!node) return Fail(ERROR_NO_SUCH_DEVINST);
        // The copy lands at index member, the old size, so Describe below names it; a later open
        // of the same id finds it and adds no duplicate.
        set->members.push_back(*node);
    }
    if (DeviceInfoData) set->Describe(member, *DeviceInfoData);
    return Succeed();
}

BOOL WINAPI SetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                        const GUID* InterfaceClassGuid, DWORD MemberIndex,
                                        PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData) {
    auto set = FindSet(DeviceInfoSet);
    if (!set) return Fail(ERROR_INVALID_HANDLE);
    if (!InterfaceClassGuid || !DeviceInterfaceData) return Fail(ERROR_INVALID_PARAMETER);
    if (DeviceInterfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) return Fail(ERROR_INVALID_USER_BUFFER);
    std::optional<size_t> only;
    // When DeviceInfoData is given but invalid, Member has already set the error.
    if (DeviceInfoData && !(only = Member(*set, DeviceInfoData))) return FALSE;
    // Counts matching interfaces across members in order and returns the MemberIndex-th: with two
    // matches on member 0 and one on member 1, index 2 is member 1's.
    DWORD seen = 0;
    for (size_t m = 0; m < set->members.size(); ++m) {
        if (only && m != *only) continue;
        const auto& interfaces = set->members[m].interfaces;
        for (size_t i = 0; i < interfaces.size(); ++i) {
            if (interfaces[i].classGuid != *InterfaceClassGuid) continue;
            if (seen++ != MemberIndex) continue;
            DeviceInterfaceData->InterfaceClassGuid = interfaces[i].classGuid;
            // Every interface is reported active.
            DeviceInterfaceData->Flags = SPINT_ACTIVE;
            // Encodes member and index so SetupDiGetDeviceInterfaceDetailW can find this interface
            // again.
            DeviceInterfaceData->Reserved = set->Tag(DeviceInfoSet::InterfaceEntry({m, i}));
            return Succeed();
        }
    }
    return Fail(ERROR_NO_MORE_ITEMS);
}

BOOL WINAPI SetupDiGetDeviceInterfaceDetailW(HDEVINFO DeviceInfoSet, PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                                             PSP_DEVICE_INTERFACE_DETAIL_DATA_W DeviceInterfaceDetailData,
                                             DWORD DeviceInterfaceDetailDataSize, PDWORD RequiredSize,
                                             PSP_DEVINFO_DATA DeviceInfoData) {
    auto set = FindSet(DeviceInfoSet);
    if (!set) return Fail(ERROR_INVALID_HANDLE);
    if (!DeviceInterfaceData) return Fail(ERROR_INVALID_PARAMETER);
    if (DeviceInterfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) return Fail(ERROR_INVALID_USER_BUFFER);
    // Interface data of another set names nothing here.
    const auto ref = set->Interface(DeviceInterfaceData->Reserved);
    if (!ref) return Fail(ERROR_INVALID_PARAMETER);
    if (DeviceInfoData && DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA)) return Fail(ERROR_INVALID_USER_BUFFER);
    const std::u16string& path = set->members[ref->member].interfaces[ref->index].path;
    // The packed size field is 4 bytes, then the path with its terminator: a 10-character path
    // needs 4 + 11 * 2 = 26 bytes.
    const DWORD needed =
        static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) + (path.size() + 1) * sizeof(WCHAR));
    // Reported before any buffer check, so a first call with no buffer learns the size it needs.
    if (RequiredSize) *RequiredSize = needed;
    if (!DeviceInterfaceDetailData) {
        // A null buffer with a nonzero size is refused as a bad buffer rather than a size query.
        if (DeviceInterfaceDetailDataSize != 0) return Fail(ERROR_INVALID_USER_BUFFER);
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    // cbSize must be the fixed structure size (6), not the buffer's length.
    if (DeviceInterfaceDetailData->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
        return Fail(ERROR_INVALID_USER_BUFFER);
    if (DeviceInterfaceDetailDataSize < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
    auto* bytes = reinterpret_cast<BYTE*>(DeviceInterfaceDetailData);
    // The path fills the bytes after the size field, exactly `needed` in all, which was checked
    // against the buffer size above.
    std::memcpy(bytes + offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath), path.c_str(),
                (path.size() + 1) * sizeof(WCHAR));
    // The device is described only once the copy has succeeded.
    if (DeviceInfoData) set->Describe(ref->member, *DeviceInfoData);
    return Succeed();
}

BOOL WINAPI SetupDiGetDeviceInstanceIdW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                        LPWSTR DeviceInstanceId, DWORD DeviceInstanceIdSize, PDWORD RequiredSize) {
    auto set = FindSet(DeviceInfoSet);
    if (!set) return Fail(ERROR_INVALID_HANDLE);
    const auto member = Member(*set, DeviceInfoData);
    if (!member) return FALSE;
    const std::u16string& id = set->members[*member].instanceId;
    // In characters with the terminator: "USB\X" needs 6.
    const DWORD needed = static_cast<DWORD>(id.size() + 1);
    if (RequiredSize) *RequiredSize = needed;
    // RequiredSize is already set, so a null or short buffer still tells the caller the size.
    if (!DeviceInstanceId || DeviceInstanceIdSize < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(DeviceInstanceId, id.c_str(), needed * sizeof(WCHAR));
    return Succeed();
}

BOOL WINAPI SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Property,
                                              PDWORD PropertyRegDataType, PBYTE PropertyBuffer,
                                              DWORD PropertyBufferSize, PDWORD RequiredSize) {
    auto set = FindSet(DeviceInfoSet);
    if (!set) return Fail(ERROR_INVALID_HANDLE);
    const auto member = Member(*set, DeviceInfoData);
    if (!member) return FALSE;
    // PropertyValue sets the error itself when it fails.
    const auto value = PropertyValue(set->members[*member], Property);
    if (!value) return FALSE;
    // In bytes: REG_SZ "abc" is four characters, 8 bytes.
    const DWORD needed = static_cast<DWORD>(value->second.size() * sizeof(WCHAR));
    if (RequiredSize) *RequiredSize = needed;
    // The type is reported even when the buffer turns out too small.
    if (PropertyRegDataType) *PropertyRegDataType = value->first;
    if (!PropertyBuffer || PropertyBufferSize < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(PropertyBuffer, value->second.data(), needed);
    return Succeed();
}
