/*
 * Tests for FindFirstFileW, FindNextFileW and FindClose, run against a scratch machine root where
 * a folder such as "E" under the root is drive E:. The fixture builds E:\DCIM\100CANON with two
 * JPEGs whose names differ in case, a text file, a name with no extension and a subfolder. List
 * walks a whole search, and Names reduces the result to names so that each test can compare them
 * in order. The order matters because each test checks both which entries match and how they are
 * sorted. E is not C:, so the card rules that hide links and special files apply to every E:
 * listing here.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/FileFaults.h"
#include "Platform/fs/ScopedMachineRoot.h"

namespace {

// Only the low size word is kept, because every test file is a few bytes long.
struct Found {
    std::string name;
    DWORD attributes;
    DWORD size;
};

// Everything a search returns, or the error of FindFirstFileW.
std::vector<Found> List(const char16_t* pattern, DWORD* error = nullptr) {
    std::vector<Found> out;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(pattern, &data);
    // The error is read straight after FindFirstFileW, before any other call can change it. On
    // success it is set to ERROR_SUCCESS, so one comparison checks both outcomes.
    if (error) *error = h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    if (h == INVALID_HANDLE_VALUE) return out;
    // This is a do-while loop because FindFirstFileW has already filled data with the first entry.
    do {
        out.push_back({Utf16ToUtf8(data.cFileName), data.dwFileAttributes, data.nFileSizeLow});
    } while (FindNextFileW(h, &data));
    // The loop stops at the first FALSE from FindNextFileW, so this check separates a finished
    // listing from a failed call.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return out;
}

std::vector<std::string> Names(const std::vector<Found>& found) {
    std::vector<std::string> names;
    for (const auto& f : found) names.push_back(f.name);
    return names;
}

class FindFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto dcim = m_root.path() / "E/DCIM/100CANON";
        std::filesystem::create_directories(dcim);
        // The contents set the sizes checked later: "22" is 2 bytes and "1" is 1 byte.
        std::ofstream(dcim / "IMG_0002.JPG") << "22";
        std::ofstream(dcim / "img_0001.jpg") << "1";
        std::ofstream(dcim / "Notes.txt") << "notes";
        std::ofstream(dcim / "README") << "r";
        std::filesystem::create_directories(dcim / "Sub");
    }
    ScopedMachineRoot m_root;
};

TEST_F(FindFileTest, ListsAFolderWithMixedCaseInVolumeOrder) {
    auto all = List(u"E:\\dcim\\100canon\\*.*");
    // "*.*" is treated as "*", so every entry matches. "." and ".." come first because this is not
    // a drive root. The rest are sorted by folded name, so IMG_0001 comes before IMG_0002 whatever
    // their case, followed by NOTES.TXT, README and SUB.
    EXPECT_EQ(Names(all), (std::vector<std::string>{".", "..", "img_0001.jpg", "IMG_0002.JPG", "Notes.txt",
                                                    "README", "Sub"}));
    EXPECT_EQ(all[2].size, 1u);
    EXPECT_EQ(all[3].size, 2u);
    EXPECT_EQ(all[6].attributes, FILE_ATTRIBUTE_DIRECTORY);
    // The test expects a plain file to report only FILE_ATTRIBUTE_NORMAL and a folder to report
    // only FILE_ATTRIBUTE_DIRECTORY.
    EXPECT_EQ(all[5].attributes, FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FindFileTest, Patterns) {
    struct Case {
        const char16_t* pattern;
        std::vector<std::string> names;
        DWORD error;
    };
    // "*.jpg" does not match "." because, after the dot, the pattern still holds "jpg" when the
    // name runs out. A trailing separator leaves an empty pattern and fails before the folder is
    // read. "F:\*" fails because F has no folder under the root.
    const Case cases[] = {
        {u"E:\\DCIM\\100CANON\\*.jpg", {"img_0001.jpg", "IMG_0002.JPG"}, ERROR_SUCCESS},
        {u"E:/DCIM/100CANON/IMG_000?.JPG", {"img_0001.jpg", "IMG_0002.JPG"}, ERROR_SUCCESS},
        {u"E:\\DCIM\\100CANON\\*", {".", "..", "img_0001.jpg", "IMG_0002.JPG", "Notes.txt", "README", "Sub"},
         ERROR_SUCCESS},
        {u"E:\\DCIM\\100CANON\\readme", {"README"}, ERROR_SUCCESS},
        {u"E:\\DCIM\\100CANON\\n*s.TXT", {"Notes.txt"}, ERROR_SUCCESS},
        {u"E:\\DCIM\\100CANON\\*.png", {}, ERROR_FILE_NOT_FOUND},
        {u"E:\\DCIM\\missing\\*", {}, ERROR_PATH_NOT_FOUND},
        {u"F:\\*", {}, ERROR_PATH_NOT_FOUND},
        {u"E:\\DCIM\\100CANON\\", {}, ERROR_FILE_NOT_FOUND},
        {u"E:\\DCIM\\100CANON\\a|b", {}, ERROR_INVALID_NAME},
        // A drive's root lists no "." or "..".
        {u"E:\\*", {"DCIM"}, ERROR_SUCCESS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.pattern));
        DWORD error = 0;
        EXPECT_EQ(Names(List(c.pattern, &error)), c.names);
        EXPECT_EQ(error, c.error);
    }
}

// G exists but is empty, and as a root it gets no dot entries, so the search fails with
// ERROR_FILE_NOT_FOUND rather than ERROR_PATH_NOT_FOUND.
TEST_F(FindFileTest, AnEmptyRootListsNothing) {
    std::filesystem::create_directories(m_root.path() / "G");
    DWORD error = 0;
    EXPECT_TRUE(List(u"G:\\*", &error).empty());
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
}

TEST_F(FindFileTest, RelativePatternsUseTheCurrentDirectory) {
    // The lowercase path must still reach the folder the host spells 100CANON.
    ASSERT_TRUE(SetCurrentDirectoryW(u"e:\\dcim\\100canon"));
    EXPECT_EQ(Names(List(u"*.jpg")), (std::vector<std::string>{"img_0001.jpg", "IMG_0002.JPG"}));
    // The parent's entry comes back as the host spells it, not as it was typed.
    EXPECT_EQ(Names(List(u"..\\*")), (std::vector<std::string>{".", "..", "100CANON"}));
}

TEST_F(FindFileTest, DeniedFolderCannotBeListed) {
    DenyAccess(u"E:\\DCIM\\100CANON");
    DWORD error = 0;
    EXPECT_TRUE(List(u"E:\\DCIM\\100CANON\\*.*", &error).empty());
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    // A denied folder cannot have its contents read, but it still appears in its parent's listing.
    EXPECT_EQ(Names(List(u"E:\\DCIM\\*", &error)), (std::vector<std::string>{".", "..", "100CANON"}));
}

// Host names a Windows volume cannot hold as one component are not listed,
// nor is anything on a card but regular files and folders (a link, a FIFO, a
// socket, a device node); every listing call shows the same entries.
TEST_F(FindFileTest, OnlyNamesAWindowsVolumeHoldsAreListed) {
    namespace fs = std::filesystem;
    const fs::path folder = m_root.path() / "E/HOSTILE";
    fs::create_directories(folder);
    fs::create_directories(m_root.path() / "C/Secret");
    std::ofstream(m_root.path() / "C/Secret/KEEP.JPG") << "keep";
    // These names contain a separator, a drive colon, a wildcard, a reserved character, a control
    // character, or a trailing dot or blank. The first one is a single host name, because a
    // backslash does not separate folders on the host.
    const std::vector<std::string> refused = {
        "..\\..\\UP.JPG", "A\\B.JPG", "A:B.JPG", "A*B.JPG", "A?B.JPG", "A<B>.JPG", "A\"B.JPG", "A|B.JPG",
        std::string("A\x01" "B.JPG"), "TRAIL.JPG.", "TRAIL.JPG ", "\xff\xfe" "BAD.JPG"};
    for (const auto& name : refused) std::ofstream(folder / name) << "x";
    std::ofstream(folder / "OK.JPG") << "ok";
    std::ofstream(folder / "\xe5\x86\x99\xe7\x9c\x9f.JPG") << "ok";  // a name in another script is fine
    // The link's target is a regular file on C:, but the entry on E: is a link, so lstat sees
    // something other than a regular file or folder and hides it.
    fs::create_symlink(m_root.path() / "C/Secret/KEEP.JPG", folder / "LINK.JPG");
    fs::create_directory_symlink(m_root.path() / "C/Secret", folder / "LINKDIR");
    // A FIFO's open waits for a writer, a device's reads may never end.
    ASSERT_EQ(::mkfifo((folder / "PIPE.JPG").c_str(), 0600), 0);
    ASSERT_EQ(::mknod((folder / "SOCKET.JPG").c_str(), S_IFSOCK | 0600, 0), 0);
    // Only root can make a device node. Other users skip this step, and the expected listing stays
    // the same.
    if (::geteuid() == 0) ASSERT_EQ(::mknod((folder / "ZERO.JPG").c_str(), S_IFCHR | 0600, makedev(1, 5)), 0);
    const std::vector<std::string> shown = {".", "..", "OK.JPG", "\xe5\x86\x99\xe7\x9c\x9f.JPG"};
    EXPECT_EQ(Names(List(u"E:\\HOSTILE\\*")), shown);
    // The dot entries do not match "*.JPG", so only the two files remain.
    EXPECT_EQ(Names(List(u"E:\\HOSTILE\\*.JPG")), (std::vector<std::string>{shown.begin() + 2, shown.end()}));
    // On C:, a volume that holds links, the link is an entry like any other.
    fs::create_symlink(m_root.path() / "C/Secret/KEEP.JPG", m_root.path() / "C/LINK.JPG");
    // IsForeignToCard returns false for C: before any lstat check, so the link is listed.
    EXPECT_EQ(Names(List(u"C:\\LINK.JPG")), std::vector<std::string>{"LINK.JPG"});
}

TEST_F(FindFileTest, HandlesOfOtherKindsAreRefused) {
    WIN32_FIND_DATAW data;
    // A file handle is registered but is not a FindObject, so both find calls reject it. FindClose
    // does not close it, which is why CloseHandle still succeeds.
    HANDLE file = CreateFileW(u"E:\\DCIM\\100CANON\\README", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(FindNextFileW(file, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindClose(file));
    EXPECT_TRUE(CloseHandle(file));
}

}  // namespace
