// Building and reading device interface paths.
#include "Platform/devices/DeviceInterfacePath.h"

#include <gtest/gtest.h>

namespace {

// Braced, so MakeWritesWindowsShape compares it with the unbraced form given to
// MakeDeviceInterfacePath.
constexpr char16_t kImageGuid[] = u"{6bdd1fc6-810f-11d0-bec7-08002be2092f}";

TEST(DeviceInterfacePath, MakeWritesWindowsShape) {
    // The upper-case ids come out as lower-case hex, and the instance text is copied verbatim.
    EXPECT_EQ(MakeDeviceInterfacePath(0x04A9, 0x3110, u"5&2b5c3c4e&0&1", kImageGuid),
              u"\\\\?\\usb#vid_04a9&pid_3110#5&2b5c3c4e&0&1#{6bdd1fc6-810f-11d0-bec7-08002be2092f}");
    // A GUID without braces gets them.
    EXPECT_EQ(MakeDeviceInterfacePath(1, 2, u"x", u"6bdd1fc6-810f-11d0-bec7-08002be2092f"),
              u"\\\\?\\usb#vid_0001&pid_0002#x#{6bdd1fc6-810f-11d0-bec7-08002be2092f}");
}

TEST(DeviceInterfacePath, ParseRoundTripsAndIgnoresCase) {
    // Parsing turns the ids into numbers but keeps the instance and GUID in the path's own letter
    // case.
    const auto parsed = ParseDeviceInterfacePath(u"\\\\?\\USB#VID_04A9&PID_3110#5&2B5C3C4E&0&1#{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->vendorId, 0x04A9);
    EXPECT_EQ(parsed->productId, 0x3110);
    EXPECT_EQ(parsed->instance, u"5&2B5C3C4E&0&1");
    EXPECT_EQ(parsed->interfaceGuid, u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}");

    // Round trip at both ends of the id range (0xFFFF and 0), with '-' and '.' in the instance.
    const auto again = ParseDeviceInterfacePath(MakeDeviceInterfacePath(0xFFFF, 0, u"1-2.3", kImageGuid));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->vendorId, 0xFFFF);
    EXPECT_EQ(again->productId, 0);
    EXPECT_EQ(again->instance, u"1-2.3");
}

TEST(DeviceInterfacePath, ParseRefusesOtherShapes) {
    // One reason each: empty; a file path; a share path; the "\\.\" prefix; a three-digit vid; a
    // non-hex 'g'; '-' instead of "&pid_"; an empty instance; no GUID; an unbraced GUID; text
    // after the GUID; an extra '#' segment.
    const char16_t* const kRefused[] = {
        u"",
        u"\\\\?\\C:\\WINDOWS\\system32\\QRN.xml",
        u"\\\\server\\share\\file",
        u"\\\\.\\usb#vid_04a9&pid_3110#x#{6bdd1fc6-810f-11d0-bec7-08002be2092f}",
        u"\\\\?\\usb#vid_04a&pid_3110#x#{6bdd1fc6-810f-11d0-bec7-08002be2092f}",
        u"\\\\?\\usb#vid_04ag&pid_3110#x#{6bdd1fc6-810f-11d0-bec7-08002be2092f}",
        u"\\\\?\\usb#vid_04a9-pid_3110#x#{6bdd1fc6-810f-11d0-bec7-08002be2092f}",
        u"\\\\?\\usb#vid_04a9&pid_3110##{6bdd1fc6-810f-11d0-bec7-08002be2092f}",
        u"\\\\?\\usb#vid_04a9&pid_3110#x",
        u"\\\\?\\usb#vid_04a9&pid_3110#x#6bdd1fc6-810f-11d0-bec7-08002be2092f",
        u"\\\\?\\usb#vid_04a9&pid_3110#x#{6bdd1fc6-810f-11d0-bec7-08002be2092f}\\..\\..\\C:",
        u"\\\\?\\usb#vid_04a9&pid_3110#x#y#{6bdd1fc6-810f-11d0-bec7-08002be2092f}",
    };
    for (const char16_t* path : kRefused) EXPECT_FALSE(ParseDeviceInterfacePath(path));
}

}  // namespace
