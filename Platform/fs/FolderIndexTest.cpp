// Names found in any case in folders that change under the lookups: by this
// process, by another process, by a child that shares the parent's watches,
// and by more changes than a watch's queue holds.
#include "Platform/fs/FolderIndex.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"

namespace {

namespace fs = std::filesystem;

class FolderIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(Host("C/data"));
        Touch("C/data/First.txt");
    }
    fs::path Host(const std::string& relative) const { return m_root.path() / relative; }
    void Touch(const std::string& relative) const { std::ofstream(Host(relative)) << "x"; }
    // Where a Windows path lands on the host, relative to the root.
    std::string Mapped(std::u16string_view path) const {
        const auto host = MapWindowsPath(path);
        return host ? host->lexically_relative(m_root.path()).string() : "(none)";
    }

    ScopedMachineRoot m_root;
};

TEST_F(FolderIndexTest, ChangesOfThisProcessAreSeenAtTheNextLook) {
    EXPECT_EQ(Mapped(u"C:\\DATA\\first.TXT"), "C/data/First.txt");  // the folder is read and kept
    EXPECT_EQ(Mapped(u"C:\\data\\second.txt"), "C/data/second.txt");

    Touch("C/data/Second.TXT");
    EXPECT_EQ(Mapped(u"C:\\data\\second.txt"), "C/data/Second.TXT");
    fs::rename(Host("C/data/Second.TXT"), Host("C/data/Third.txt"));
    EXPECT_EQ(Mapped(u"C:\\data\\SECOND.txt"), "C/data/SECOND.txt");
    EXPECT_EQ(Mapped(u"C:\\data\\THIRD.TXT"), "C/data/Third.txt");
    fs::remove(Host("C/data/Third.txt"));
    EXPECT_EQ(Mapped(u"C:\\data\\THIRD.TXT"), "C/data/THIRD.TXT");
    // Two names swapped in one call.
    Touch("C/data/Swap.One");
    fs::create_directory(Host("C/data/Swap.Two"));
    ASSERT_EQ(renameat2(AT_FDCWD, Host("C/data/Swap.One").c_str(), AT_FDCWD, Host("C/data/Swap.Two").c_str(),
                        RENAME_EXCHANGE),
              0);
    EXPECT_EQ(Mapped(u"C:\\data\\swap.one"), "C/data/Swap.One");
    EXPECT_EQ(Mapped(u"C:\\data\\swap.two"), "C/data/Swap.Two");
    // A name moved in from another folder.
    Touch("C/Outside.txt");
    fs::rename(Host("C/Outside.txt"), Host("C/data/Moved.txt"));
    EXPECT_EQ(Mapped(u"C:\\data\\moved.TXT"), "C/data/Moved.txt");

    // Another folder now at the same path holds other names.
    fs::remove_all(Host("C/data"));
    fs::create_directories(Host("C/data"));
    Touch("C/data/Fresh.txt");
    EXPECT_EQ(Mapped(u"C:\\data\\FIRST.TXT"), "C/data/FIRST.TXT");
    EXPECT_EQ(Mapped(u"C:\\data\\FRESH.TXT"), "C/data/Fresh.txt");
}

TEST_F(FolderIndexTest, ChangesOfOtherProcessesAreSeen) {
    EXPECT_EQ(Mapped(u"C:\\data\\made.txt"), "C/data/made.txt");
    const std::string command = "touch '" + Host("C/data/Made.By.Other.txt").string() + "' && mkdir '" +
                                Host("C/data/Folder").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(Mapped(u"C:\\data\\MADE.BY.OTHER.TXT"), "C/data/Made.By.Other.txt");
    EXPECT_EQ(Mapped(u"C:\\data\\folder\\new.txt"), "C/data/Folder/new.txt");
}

TEST_F(FolderIndexTest, AForkedChildLeavesItsParentsChangesToItsParent) {
    EXPECT_EQ(Mapped(u"C:\\data\\first.txt"), "C/data/First.txt");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child changes the folder and looks at it; the parent's queue is not its to read.
        Touch("C/data/FromChild.txt");
        const bool seen = Mapped(u"C:\\data\\fromchild.TXT") == "C/data/FromChild.txt";
        _exit(seen ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Mapped(u"C:\\data\\FROMCHILD.txt"), "C/data/FromChild.txt");
}

TEST_F(FolderIndexTest, MoreChangesThanTheQueueHoldsAreNotLost) {
    EXPECT_EQ(Mapped(u"C:\\data\\first.txt"), "C/data/First.txt");
    // Past what the kernel queues for a watch.
    int queued = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queued;
    const int files = queued + 100;
    for (int i = 0; i < files; ++i) Touch("C/data/F" + std::to_string(i));
    Touch("C/data/Last.One");
    EXPECT_EQ(Mapped(u"C:\\data\\LAST.ONE"), "C/data/Last.One");
    const std::string last = "F" + std::to_string(files - 1);
    EXPECT_EQ(Mapped(u"C:\\data\\f" + std::u16string(last.begin() + 1, last.end())), "C/data/" + last);
}

TEST_F(FolderIndexTest, NamesTheHostHoldsInTwoCasesAreAllListed) {
    Touch("C/data/twin.txt");
    Touch("C/data/TWIN.TXT");
    auto names = EntriesNamedNoCase(Host("C/data"), u"Twin.Txt");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"TWIN.TXT", "twin.txt"}));
    EXPECT_TRUE(EntriesNamedNoCase(Host("C/data"), u"none.txt").empty());
    EXPECT_TRUE(EntriesNamedNoCase(Host("C/missing"), u"First.txt").empty());
}

}  // namespace
