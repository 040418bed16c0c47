// A folder mounted at a drive letter is that drive for the file calls, and
// only while it is mounted.
#include "Platform/fs/DriveMounts.h"

#include <gtest/gtest.h>

#include <fstream>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/ScopedMachineRoot.h"

namespace {

namespace fs = std::filesystem;

// The first name "E:\*" lists, or the error of FindFirstFileW.
DWORD FirstEntry(const char16_t* pattern, std::u16string& name) {
    WIN32_FIND_DATAW data{};
    HANDLE h = FindFirstFileW(pattern, &data);
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    name = data.cFileName;
    FindClose(h);
    return ERROR_SUCCESS;
}

struct DriveMountsTest : ::testing::Test {
    ScopedMachineRoot root;
    fs::path card = root.drive() / "Cards" / "One";
    void SetUp() override {
        fs::create_directories(card / "DCIM");
        std::ofstream(card / "DCIM" / "IMG_0001.JPG") << "x";
    }
};

TEST_F(DriveMountsTest, AMountedFolderIsTheDriveUntilItIsUnmounted) {
    std::u16string name;
    EXPECT_NE(FirstEntry(u"E:\\*", name), ERROR_SUCCESS);
    ASSERT_EQ(MountDrive(u'e', card), ERROR_SUCCESS);
    EXPECT_EQ(MountedFolder(u'E'), card);
    ASSERT_EQ(FirstEntry(u"E:\\*", name), ERROR_SUCCESS);
    EXPECT_EQ(name, u"DCIM");
    EXPECT_NE(GetFileAttributesW(u"e:\\dcim\\img_0001.jpg"), INVALID_FILE_ATTRIBUTES);

    EXPECT_EQ(MountDrive(u'E', card), ERROR_ALREADY_EXISTS);
    ASSERT_EQ(UnmountDrive(u'E'), ERROR_SUCCESS);
    EXPECT_NE(FirstEntry(u"E:\\*", name), ERROR_SUCCESS);
    EXPECT_FALSE(MountedFolder(u'E'));
    // The card's files stay where they are.
    EXPECT_TRUE(fs::exists(card / "DCIM" / "IMG_0001.JPG"));
    EXPECT_EQ(UnmountDrive(u'E'), ERROR_FILE_NOT_FOUND);
}

TEST_F(DriveMountsTest, BadRequestsChangeNothing) {
    const struct {
        char16_t letter;
        fs::path folder;
        DWORD error;
    } cases[] = {
        {u'C', card, ERROR_INVALID_PARAMETER},
        {u'1', card, ERROR_INVALID_PARAMETER},
        {u'E', "relative/folder", ERROR_INVALID_PARAMETER},
        {u'E', root.drive() / "NoSuchCard", ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) EXPECT_EQ(MountDrive(c.letter, c.folder), c.error) << c.folder;
    EXPECT_FALSE(MountedFolder(u'E'));
    // The machine's own drive is never taken away.
    EXPECT_EQ(UnmountDrive(u'C'), ERROR_ACCESS_DENIED);
    fs::create_directories(root.path() / "D");
    EXPECT_EQ(UnmountDrive(u'D'), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(fs::is_directory(root.path() / "D"));
}

}  // namespace
