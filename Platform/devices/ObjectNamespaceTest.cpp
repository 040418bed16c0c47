// The DOS device links of the object namespace as a volume's drive letter
// is looked up: by QueryDosDeviceW, by a directory read one entry at a time
// and by opening and querying each link.
#include "Platform/devices/ObjectNamespace.h"

#include <gtest/gtest.h>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/devices/DeviceTree.h"

namespace {

constexpr char16_t kVolumePath[] = u"\\\\?\\STORAGE#RemovableMedia#7&1&0&RM#{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}";
// The same path as kVolumePath with its "\\?\" prefix removed, which is how the namespace names
// the link.
constexpr char16_t kVolumeLink[] = u"STORAGE#RemovableMedia#7&1&0&RM#{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}";
constexpr char16_t kVolumeObject[] = u"\\Device\\HarddiskVolume3";

struct Link {
    std::u16string name, type, target;
    bool operator==(const Link&) const = default;
};

// `tree` and `treeError` are read by the device-tree source on every call, so a test changes later
// reads by assigning either one.
struct ObjectNamespaceTest : ::testing::Test {
    std::vector<DeviceNodeRecord> tree;
    DWORD treeError = ERROR_SUCCESS;

    void SetUp() override {
        DeviceNodeRecord volume;
        volume.instanceId = u"STORAGE\\REMOVABLEMEDIA\\7&1&0&RM";
        volume.interfaces.push_back({GUID_DEVINTERFACE_VOLUME, kVolumePath});
        volume.deviceObject = kVolumeObject;
        volume.dosNames = {u"E:", u"Volume{0b1c2d3e-0000-11d1-a000-806d6172696f}"};
        // It has an interface, but without a device object it must not show up among the links.
        DeviceNodeRecord unnamed;  // no device object: no links
        unnamed.instanceId = u"USB\\ROOT_HUB\\4&1";
        unnamed.interfaces.push_back({GUID_DEVINTERFACE_USB_HUB, u"\\\\?\\usb#root_hub#4&1#{f18a0e88-c30c-11d0-8815-00a0c906bed8}"});
        tree = {volume, unnamed};
        SetDeviceTreeSource([this](std::vector<DeviceNodeRecord>& nodes) {
            nodes = tree;
            return treeError;
        });
    }
    // Faults and the tree source are process-wide, so both are reset to keep one test from shaping
    // the next.
    void TearDown() override {
        SetObjectNamespaceFaults({});
        SetDeviceTreeSource({});
    }

    // Names are passed as case-insensitive, as a caller of the object manager would pass them;
    // `directory` false opens a symbolic link instead.
    static NTSTATUS Open(const char16_t* name, HANDLE& handle, bool directory = true) {
        UNICODE_STRING text;
        RtlInitUnicodeString(&text, name);
        OBJECT_ATTRIBUTES attributes;
        InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
        return directory ? NtOpenDirectoryObject(&handle, DIRECTORY_QUERY | READ_CONTROL, &attributes)
                         : NtOpenSymbolicLinkObject(&handle, SYMBOLIC_LINK_QUERY, &attributes);
    }
    // Every entry of a directory, one per read, with each link's target; the
    // status that ended the reading.
    static std::vector<Link> ReadAll(const char16_t* directory, NTSTATUS& end) {
        std::vector<Link> out;
        HANDLE h = nullptr;
        end = Open(directory, h);
        if (!NT_SUCCESS(end)) return out;
        // Aligned so the start can be read as OBJECT_DIRECTORY_INFORMATION records.
        alignas(8) BYTE buffer[2048];
        ULONG context = 0;
        for (;;) {
            end = NtQueryDirectoryObject(h, buffer, sizeof buffer, TRUE, FALSE, &context, nullptr);
            // Single-entry reads return STATUS_SUCCESS per entry, so any other status, normally
            // STATUS_NO_MORE_ENTRIES, ends the loop and is handed back in `end`.
            if (end != STATUS_SUCCESS) break;
            const auto* info = reinterpret_cast<const OBJECT_DIRECTORY_INFORMATION*>(buffer);
            // Lengths are in bytes; halving gives characters.
            Link link{{info->Name.Buffer, info->Name.Length / 2u}, {info->TypeName.Buffer, info->TypeName.Length / 2u}, {}};
            if (link.type == u"SymbolicLink") {
                HANDLE l = nullptr;
                const std::u16string full = std::u16string(directory) + u"\\" + link.name;
                EXPECT_EQ(Open(full.c_str(), l, false), STATUS_SUCCESS) << std::string(full.begin(), full.end());
                WCHAR target[1024];
                // Length 0 and MaximumLength 2048 bytes, room for any target here.
                UNICODE_STRING t{0, sizeof target, target};
                EXPECT_EQ(NtQuerySymbolicLinkObject(l, &t, nullptr), STATUS_SUCCESS);
                link.target.assign(t.Buffer, t.Length / 2u);
                NtClose(l);
            }
            out.push_back(link);
        }
        NtClose(h);
        return out;
    }
};

TEST_F(ObjectNamespaceTest, QueryDosDeviceGivesTheTargetOfAnInterfaceOrDriveLink) {
    WCHAR buffer[520];
    for (const char16_t* name : {kVolumeLink, u"e:"}) {
        const DWORD n = QueryDosDeviceW(name, buffer, 520);
        // 23 characters of target plus the target's terminator and the list's closing one.
        ASSERT_EQ(n, std::char_traits<char16_t>::length(kVolumeObject) + 2);
        EXPECT_EQ(std::u16string(buffer), kVolumeObject);
        EXPECT_EQ(buffer[n - 1], u'\0');
    }
    EXPECT_EQ(QueryDosDeviceW(u"F:", buffer, 520), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Ten characters cannot hold the 25 needed.
    EXPECT_EQ(QueryDosDeviceW(u"E:", buffer, 10), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // A failing tree read makes every lookup fail.
    treeError = RPC_S_SERVER_UNAVAILABLE;
    EXPECT_EQ(QueryDosDeviceW(u"E:", buffer, 520), 0u);
}

TEST_F(ObjectNamespaceTest, BothDirectoriesListEveryLinkWithItsTarget) {
    // The order ReadLinks builds: "Global" first, then the volume's interface link, drive letter
    // and volume name; the unnamed node adds nothing.
    const std::vector<Link> expected = {
        {u"Global", u"SymbolicLink", u"\\GLOBAL??"},
        {kVolumeLink, u"SymbolicLink", kVolumeObject},
        {u"E:", u"SymbolicLink", kVolumeObject},
        {u"Volume{0b1c2d3e-0000-11d1-a000-806d6172696f}", u"SymbolicLink", kVolumeObject},
    };
    // The lowercase name opens too, because Open asks for case-insensitive matching.
    for (const char16_t* directory : {u"\\GLOBAL??", u"\\??", u"\\global??"}) {
        NTSTATUS end = 0;
        EXPECT_EQ(ReadAll(directory, end), expected);
        EXPECT_EQ(end, STATUS_NO_MORE_ENTRIES);
    }
    HANDLE h = nullptr;
    EXPECT_EQ(Open(u"\\Device", h), STATUS_OBJECT_NAME_NOT_FOUND);
    EXPECT_EQ(Open(u"\\GLOBAL??\\F:", h, false), STATUS_OBJECT_NAME_NOT_FOUND);
}

TEST_F(ObjectNamespaceTest, ShortBuffersAreRefusedWithTheLengthNeeded) {
    HANDLE h = nullptr;
    ASSERT_EQ(Open(u"\\GLOBAL??\\E:", h, false), STATUS_SUCCESS);
    WCHAR small[4];
    UNICODE_STRING t{0, sizeof small, small};
    ULONG needed = 0;
    EXPECT_EQ(NtQuerySymbolicLinkObject(h, &t, &needed), STATUS_BUFFER_TOO_SMALL);
    // 23 characters take 46 bytes, more than the 8 bytes of `small`.
    EXPECT_EQ(needed, std::char_traits<char16_t>::length(kVolumeObject) * 2);
    NtClose(h);
    ASSERT_EQ(Open(u"\\GLOBAL??", h), STATUS_SUCCESS);
    BYTE tiny[8];
    ULONG context = 0;
    // Eight bytes cannot hold even the closing record, so nothing fits and *context stays 0.
    EXPECT_EQ(NtQueryDirectoryObject(h, tiny, sizeof tiny, TRUE, FALSE, &context, &needed), STATUS_BUFFER_TOO_SMALL);
    EXPECT_GT(needed, sizeof tiny);
    EXPECT_EQ(context, 0u);
    NtClose(h);
}

TEST_F(ObjectNamespaceTest, InjectedFaultsShapeTheDirectories) {
    ObjectNamespaceFaults faults;
    faults.noGlobalDirectory = true;
    faults.otherEntries = {u"Device"};
    faults.failReadAt = 3;
    SetObjectNamespaceFaults(faults);
    NTSTATUS end = 0;
    EXPECT_TRUE(ReadAll(u"\\GLOBAL??", end).empty());
    EXPECT_EQ(end, STATUS_OBJECT_NAME_NOT_FOUND);
    const auto entries = ReadAll(u"\\??", end);
    EXPECT_EQ(end, STATUS_UNSUCCESSFUL);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], (Link{u"Device", u"Directory", {}}));
    EXPECT_EQ(entries[2].name, kVolumeLink);
}

}  // namespace
