/*
 * Tests for the Windows path layer, run against a small tree built fresh in a temporary machine
 * root for each fixture test. The tree holds folders in mixed case, one file, a link to a folder,
 * a link to nothing and a second drive E. Table-driven cases check mapping to host paths in any
 * case, failure on unmappable input, the exact spelling winning over another case, non-ASCII
 * names, the reverse mapping and full-path resolution against the current directory. The
 * device-path test uses no fixture, since IsDevicePath looks only at the string.
 */
#include "Platform/fs/WinPath.h"

#include <gtest/gtest.h>

#include <fstream>

#include "Platform/base/Utf.h"
#include "Platform/fs/ScopedMachineRoot.h"

namespace {

// The ScopedMachineRoot member is built before SetUp runs, so m_root.path() is already the machine
// root there; its destructor removes the whole tree after each test and resets the current
// directory.
class WinPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_root.path() / "C/WINDOWS/system32");
        std::filesystem::create_directories(m_root.path() / "C/Program Files/Varnel");
        std::ofstream(m_root.path() / "C/WINDOWS/system32/QRN.xml") << "x";
        // The link's target is absolute, so lookups through SysLink must follow it; the mapping
        // treats a link to a folder as a folder.
        std::filesystem::create_directory_symlink(m_root.path() / "C/WINDOWS/system32", m_root.path() / "C/SysLink");
        std::filesystem::create_directories(m_root.path() / "E/DCIM");
        // The target C/nowhere is never created, so only lstat sees this entry; the mapping must
        // still return the link's own spelling.
        std::filesystem::create_symlink(m_root.path() / "C/nowhere", m_root.path() / "C/WINDOWS/Dangling");
    }
    ScopedMachineRoot m_root;
};

TEST_F(WinPathTest, MapsOntoTheRootMatchingExistingNamesInAnyCase) {
    struct Case {
        std::u16string_view in;
        // A nullopt here means MapWindowsPath must fail, so no host path is compared.
        std::optional<std::string> out;  // relative to the root
    };
    // Trace "c:\windows\SYSTEM32\qrn.XML": neither the written path nor its parent exists on the
    // host, so the walk matches each of C, WINDOWS, system32 and QRN.xml from the root in any
    // case; for "C:\WINDOWS\system32\qrn.XML" the parent exists as written, so only the last name
    // is matched; "C:\a\..\..\C\x" fails because the second ".." finds no component left to
    // remove.
    const Case cases[] = {
        {u"C:\\WINDOWS\\system32\\QRN.xml", "C/WINDOWS/system32/QRN.xml"},
        {u"c:\\windows\\SYSTEM32\\qrn.XML", "C/WINDOWS/system32/QRN.xml"},
        {u"C:/Windows/System32/qrn.xml", "C/WINDOWS/system32/QRN.xml"},
        {u"C:\\\\WINDOWS//system32\\\\", "C/WINDOWS/system32"},
        {u"C:\\", "C"},
        {u"C:", "C"},
        {u"e:\\dcim", "E/DCIM"},
        {u"\\\\?\\C:\\windows", "C/WINDOWS"},
        // New names keep the caller's spelling below the last existing folder.
        {u"C:\\windows\\NewDir\\New.TXT", "C/WINDOWS/NewDir/New.TXT"},
        {u"F:\\x", "F/x"},
        // Below a file, as below a missing folder, the names stand as written.
        {u"c:\\windows\\system32\\qrn.xml\\Below", "C/WINDOWS/system32/QRN.xml/Below"},
        // A link to a folder is a folder, found in any case.
        {u"c:\\SYSLINK\\QRN.XML", "C/SysLink/QRN.xml"},
        {u"C:\\SysLink\\QRN.xml", "C/SysLink/QRN.xml"},
        {u"C:\\SysLink\\qrn.XML", "C/SysLink/QRN.xml"},
        // Only the last name in another case, or new, below folders spelt as they stand.
        {u"C:\\WINDOWS\\system32\\qrn.XML", "C/WINDOWS/system32/QRN.xml"},
        {u"C:\\WINDOWS\\system32\\New.TXT", "C/WINDOWS/system32/New.TXT"},
        // A link that leads nowhere is still the entry of that name.
        {u"C:\\WINDOWS\\DANGLING", "C/WINDOWS/Dangling"},
        {u"C:\\WINDOWS\\Dangling", "C/WINDOWS/Dangling"},
        // "." and ".." resolve lexically, never above the drive.
        {u"C:\\WINDOWS\\.\\system32\\..\\system32\\QRN.xml", "C/WINDOWS/system32/QRN.xml"},
        {u"C:\\a\\..", "C"},
        {u"C:\\..", std::nullopt},
        {u"C:\\a\\..\\..\\C\\x", std::nullopt},
        // Trailing dots and blanks of a name go, as on Windows.
        {u"C:\\WINDOWS. ", "C/WINDOWS"},
        {u"C:\\WINDOWS.\\system32 \\", "C/WINDOWS/system32"},
        // Not mappable: relative, UNC, device, forbidden characters.
        {u"WINDOWS\\x", std::nullopt},
        {u"\\WINDOWS", std::nullopt},
        {u"C:WINDOWS", std::nullopt},
        {u"\\\\server\\share\\x", std::nullopt},
        {u"\\\\.\\COM1", std::nullopt},
        {u"\\\\?\\usb#vid_7a51&pid_6c02#1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}", std::nullopt},
        {u"C:\\a*b", std::nullopt},
        {u"C:\\a?b", std::nullopt},
        {u"C:\\a:stream", std::nullopt},
        {u"C:\\a|b", std::nullopt},
        {u"C:\\a\x01", std::nullopt},
        {u"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.in));
        auto mapped = MapWindowsPath(c.in);
        if (!c.out) {
            EXPECT_FALSE(mapped.has_value());
            continue;
        }
        ASSERT_TRUE(mapped.has_value());
        // Path equality compares element by element, so the case of each name is checked exactly.
        EXPECT_EQ(*mapped, m_root.path() / *c.out);
    }
}

TEST_F(WinPathTest, ExactSpellingWinsOverAnotherCase) {
    std::filesystem::create_directories(m_root.path() / "C/data");
    std::ofstream(m_root.path() / "C/data/a.txt") << "lower";
    std::ofstream(m_root.path() / "C/data/A.TXT") << "upper";
    // Both spellings exist on the case-sensitive host, so the exact lstat succeeds first and the
    // case-insensitive search is never consulted.
    EXPECT_EQ(*MapWindowsPath(u"C:\\data\\A.TXT"), m_root.path() / "C/data/A.TXT");
    EXPECT_EQ(*MapWindowsPath(u"C:\\data\\a.txt"), m_root.path() / "C/data/a.txt");
}

TEST_F(WinPathTest, NonAsciiNamesMatchThroughUtf8) {
    std::filesystem::create_directories(m_root.path() / "C/Caf\xc3\xa9");
    // The exact lstat fails for the upper-case form, so the name is found through the
    // case-insensitive folder listing, which compares the host's UTF-8 bytes with the UTF-16
    // query.
    EXPECT_EQ(*MapWindowsPath(u"C:\\CAF\u00C9"), m_root.path() / "C/Caf\xc3\xa9");
    // A plain name never matches one with other letters, whatever the bytes' count.
    std::filesystem::create_directories(m_root.path() / "C/CAFE");
    EXPECT_EQ(*MapWindowsPath(u"C:\\cafe"), m_root.path() / "C/CAFE");
    // CAFEE has no entry in any case, so it keeps the caller's spelling even though CAFE shares
    // its first four letters.
    EXPECT_EQ(*MapWindowsPath(u"C:\\CAFEE"), m_root.path() / "C/CAFEE");
}

TEST_F(WinPathTest, ToWindowsPathReversesTheMapping) {
    EXPECT_EQ(ToWindowsPath(m_root.path() / "C/WINDOWS/system32/QRN.xml"), u"C:\\WINDOWS\\system32\\QRN.xml");
    EXPECT_EQ(ToWindowsPath(m_root.path() / "E"), u"E:\\");
    // lexically_normal drops "a/.." before the root is stripped, leaving C and b.
    EXPECT_EQ(ToWindowsPath(m_root.path() / "C/a/../b"), u"C:\\b");
    // The first component below the root must be a single letter: "registry.db" and "CD" fail that
    // check, and the root's parent or an outside path begins with "..", so each gives an empty
    // string.
    EXPECT_EQ(ToWindowsPath(m_root.path() / "registry.db"), u"");
    EXPECT_EQ(ToWindowsPath(m_root.path() / "CD/x"), u"");
    EXPECT_EQ(ToWindowsPath(m_root.path().parent_path()), u"");
    EXPECT_EQ(ToWindowsPath("/etc/passwd"), u"");
    // The round trip holds because both paths exist on the host in exactly this spelling.
    for (std::u16string_view p : {u"C:\\WINDOWS\\system32\\QRN.xml", u"C:\\Program Files\\Varnel"})
        EXPECT_EQ(ToWindowsPath(*MapWindowsPath(p)), p);
}

TEST_F(WinPathTest, FullPathResolvesAgainstTheCurrentDirectory) {
    // This setting outlives the test only until the fixture's ScopedMachineRoot destructor puts
    // back "C:\".
    SetCurrentWindowsDirectory(u"C:\\WINDOWS");
    struct Case {
        std::u16string_view in;
        std::optional<std::u16string_view> out;
    };
    // Resolution is purely lexical: "e:/dcim/" gives E:\dcim without matching DCIM; "E:DCIM" uses
    // E's root because the current directory is on C; ".." from C:\WINDOWS reaches C:\, while
    // "..\.." climbs above the drive and fails.
    const Case cases[] = {
        {u"system32\\QRN.xml", u"C:\\WINDOWS\\system32\\QRN.xml"},
        {u".\\system32", u"C:\\WINDOWS\\system32"},
        {u"..", u"C:\\"},
        {u"..\\..", std::nullopt},
        {u"\\Program Files", u"C:\\Program Files"},
        {u"C:system32", u"C:\\WINDOWS\\system32"},
        {u"E:DCIM", u"E:\\DCIM"},
        {u"e:/dcim/", u"E:\\dcim"},
        {u"\\\\?\\C:\\x", u"C:\\x"},
        {u"\\\\server\\share", std::nullopt},
        {u"\\\\.\\pipe", std::nullopt},
        {u"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.in));
        auto full = FullWindowsPath(c.in);
        // ASSERT stops this case when presence differs, so full is only dereferenced when a value
        // is expected.
        ASSERT_EQ(full.has_value(), c.out.has_value());
        if (c.out) {
            EXPECT_EQ(*full, *c.out);
        }
    }
}

// Trace "\\": with only two characters it is shorter than four and is no device; "\\?\C:\WINDOWS"
// has a drive after the prefix, so it is a file path.
TEST(WinPath, DevicePaths) {
    struct Case {
        std::u16string_view in;
        bool device;
    };
    const Case cases[] = {
        {u"\\\\.\\COM1", true},
        {u"\\\\?\\usb#vid_7a51&pid_6c02#5&1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}", true},
        {u"\\\\?\\C:\\WINDOWS", false},
        {u"\\\\server\\share", false},
        {u"C:\\x", false},
        {u"\\\\", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsDevicePath(c.in), c.device) << Utf16ToUtf8(c.in);
}

}  // namespace
