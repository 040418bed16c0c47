/*
 * Tests for the folder API. They check the buffer contract shared by the known-folder getters,
 * temporary-name numbering against a fixed clock, and how the current directory is stored and used
 * to resolve relative names. TempNameTest installs a manual clock before each test and removes it
 * afterwards, so the first candidate number is always known.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Platform/base/Clock.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/FileFaults.h"
#include "Platform/fs/ScopedMachineRoot.h"

namespace {

TEST(FolderApi, KnownFoldersFollowTheBufferContract) {
    using Getter = UINT (*)(LPWSTR, UINT);
    struct Case {
        Getter get;
        std::u16string_view expected;
    };
    const Case cases[] = {
        {GetSystemDirectoryW, u"C:\\WINDOWS\\system32"},
        {GetWindowsDirectoryW, u"C:\\WINDOWS"},
        {[](LPWSTR b, UINT n) -> UINT { return GetTempPathW(n, b); },
         u"C:\\Documents and Settings\\User\\Local Settings\\Temp\\"},
    };
    for (const auto& c : cases) {
        // needed includes the terminator. A null or short buffer returns needed, and a buffer that
        // fits returns the length without the terminator.
        const UINT needed = static_cast<UINT>(c.expected.size() + 1);
        WCHAR buf[MAX_PATH];
        EXPECT_EQ(c.get(nullptr, 0), needed);
        buf[0] = u'#';
        // The buffer is one character short, so nothing is written and the marker in buf[0] must
        // survive.
        EXPECT_EQ(c.get(buf, needed - 1), needed);  // too small: the size needed, nothing copied
        EXPECT_EQ(buf[0], u'#');
        EXPECT_EQ(c.get(buf, needed), needed - 1);
        EXPECT_EQ(std::u16string_view(buf), c.expected);
    }
}

class TempNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_root.path() / "C/Temp");
        SetClock(&m_clock);
    }
    void TearDown() override { SetClock(nullptr); }
    ScopedMachineRoot m_root;
    // The low 16 bits of this tick count, 0x0ABC, are the first candidate number.
    ManualClock m_clock{0x12340ABC};
};

TEST_F(TempNameTest, ZeroCreatesTheFirstFreeNameFromTheClock) {
    // The first candidate exists in another case: it is skipped.
    std::ofstream(m_root.path() / "C/Temp/kfy0abc.tmp") << "taken";
    WCHAR name[MAX_PATH];
    EXPECT_EQ(GetTempFileNameW(u"C:\\Temp", u"KFYZZ", 0, name), 0x0ABDu);
    EXPECT_EQ(std::u16string_view(name), u"C:\\Temp\\KFY0ABD.TMP");
    EXPECT_TRUE(std::filesystem::exists(m_root.path() / "C/Temp/KFY0ABD.TMP"));
    // The next call finds that one taken too.
    EXPECT_EQ(GetTempFileNameW(u"C:\\Temp\\", u"KFY", 0, name), 0x0ABEu);
}

TEST_F(TempNameTest, GivenNumberMakesOnlyTheName) {
    WCHAR name[MAX_PATH];
    EXPECT_EQ(GetTempFileNameW(u"C:\\Temp", u"ab", 0x1F, name), 0x1Fu);
    EXPECT_EQ(std::u16string_view(name), u"C:\\Temp\\ab001F.TMP");
    EXPECT_FALSE(std::filesystem::exists(m_root.path() / "C/Temp/ab001F.TMP"));
}

TEST_F(TempNameTest, Failures) {
    WCHAR name[MAX_PATH];
    // A folder that does not exist makes CreateFileW fail with a not-found error, which is
    // reported as ERROR_DIRECTORY.
    EXPECT_EQ(GetTempFileNameW(u"C:\\NoSuchDir", u"KFY", 0, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_EQ(GetTempFileNameW(nullptr, u"KFY", 0, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // 3 + 250 = 253 characters, and 253 + 1 + 11 = 265 is at least MAX_PATH.
    const std::u16string longFolder = u"C:\\" + std::u16string(250, u'a');
    EXPECT_EQ(GetTempFileNameW(longFolder.c_str(), u"KFY", 0, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    DenyAccess(u"C:\\Temp");
    EXPECT_EQ(GetTempFileNameW(u"C:\\Temp", u"KFY", 0, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(FolderApi, CurrentDirectory) {
    ScopedMachineRoot root;
    std::filesystem::create_directories(root.path() / "C/Work/Sub");
    std::ofstream(root.path() / "C/Work/file.txt") << "x";
    WCHAR buf[MAX_PATH];
    // A fresh machine root starts at "C:\", which is 3 characters.
    ASSERT_EQ(GetCurrentDirectoryW(MAX_PATH, buf), 3u);
    EXPECT_EQ(std::u16string_view(buf), u"C:\\");
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Work\\"));
    ASSERT_TRUE(SetCurrentDirectoryW(u"sub"));
    EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, buf), 11u);
    EXPECT_EQ(std::u16string_view(buf), u"C:\\Work\\sub");
    // A 5-character buffer is too small, so the call returns 12: the 11-character path plus its
    // terminator.
    EXPECT_EQ(GetCurrentDirectoryW(5, buf), 12u);
    EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\Work\\file.txt"));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\Missing"));
    // A missing folder gives ERROR_FILE_NOT_FOUND from stat's errno, not ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Relative names now resolve below it.
    ASSERT_TRUE(SetCurrentDirectoryW(u".."));
    EXPECT_EQ(GetFileAttributesW(u"file.txt"), FILE_ATTRIBUTE_NORMAL);
    LPWSTR part = nullptr;
    // "C:\Work\file.txt" is 16 characters, and the file part starts after its last backslash.
    EXPECT_EQ(GetFullPathNameW(u"file.txt", MAX_PATH, buf, &part), 16u);
    EXPECT_EQ(std::u16string_view(buf), u"C:\\Work\\file.txt");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(std::u16string_view(part), u"file.txt");
}

}  // namespace
