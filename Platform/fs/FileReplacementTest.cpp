// A file replaced by writing beside it and renaming: whoever holds the old
// one keeps it whole, a failure leaves it as it was, and nothing is left
// beside it.
#include "Platform/fs/FileReplacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>

#include "Platform/fs/ScopedMachineRoot.h"

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t Mode(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
}

struct FileReplacementTest : ::testing::Test {
    ScopedMachineRoot root;
    fs::path dir = root.drive() / "folder";
    fs::path target = dir / "QRNLM.dll";
    void SetUp() override {
        fs::create_directories(dir);
        std::ofstream(target) << "old version";
    }
};

TEST_F(FileReplacementTest, TheNewVersionTakesTheNameWithExactlyItsModeAndNothingIsLeftBeside) {
    const mode_t umaskBefore = ::umask(077);
    for (const mode_t mode : {mode_t(0600), mode_t(0755), mode_t(0644)}) {
        const std::string text = "new version " + std::to_string(mode);
        EXPECT_FALSE(ReplaceFileContents(target, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                                         mode));
        EXPECT_EQ(Contents(target), text);
        EXPECT_EQ(Mode(target), mode);
        EXPECT_EQ(Names(dir), std::vector<std::string>{"QRNLM.dll"});
    }
    ::umask(umaskBefore);
    // A file that was not there before is made the same way.
    EXPECT_FALSE(ReplaceFileContents(dir / "new.txt", {}, 0600));
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"QRNLM.dll", "new.txt"}));
}

TEST_F(FileReplacementTest, WhoeverHasTheOldFileMappedOrOpenKeepsItWhole) {
    const int fd = ::open(target.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const size_t size = fs::file_size(target);
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    std::error_code error;
    auto replacement = FileReplacement::Create(target, 0644, error);
    ASSERT_TRUE(replacement) << error.message();
    ASSERT_TRUE(replacement->Write(std::string_view("a longer new version of the module")));
    // Until the rename the old file is the file.
    ASSERT_TRUE(replacement->Finish());
    EXPECT_EQ(Contents(target), "old version");
    ASSERT_TRUE(replacement->Commit()) << replacement->error().message();
    EXPECT_EQ(Contents(target), "a longer new version of the module");
    EXPECT_EQ(std::string(static_cast<const char*>(mapped), size), "old version");
    char read[32] = {};
    EXPECT_EQ(::pread(fd, read, sizeof read, 0), static_cast<ssize_t>(size));
    EXPECT_STREQ(read, "old version");
    ::munmap(mapped, size);
    ::close(fd);
}

TEST_F(FileReplacementTest, ARunningProgramIsReplacedWhereWritingItIsRefused) {
    // A running program's file cannot be opened for writing (text file busy);
    // a new file renamed over it is allowed, and the program runs on.
    const fs::path program = dir / "program";
    fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl(program.c_str(), "program", "30", nullptr);
        ::_exit(127);
    }
    // Busy once exec has made it the child's program (a probe that opened it
    // for writing would make the exec fail instead).
    const fs::path exe = "/proc/" + std::to_string(child) + "/exe";
    std::error_code ec;
    for (int i = 0; i < 500 && fs::read_symlink(exe, ec) != fs::canonical(program); ++i) ::usleep(10'000);
    EXPECT_EQ(::open(program.c_str(), O_WRONLY), -1);
    EXPECT_EQ(errno, ETXTBSY);
    std::error_code error;
    auto replacement = FileReplacement::Create(program, 0755, error);
    ASSERT_TRUE(replacement) << error.message();
    ASSERT_TRUE(replacement->CopyFrom("/bin/true"));
    EXPECT_TRUE(replacement->Commit()) << replacement->error().message();
    EXPECT_EQ(Contents(program), Contents("/bin/true"));
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the running program ended";
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
}

TEST_F(FileReplacementTest, AFailureLeavesTheOldFileAndNoTemporaryFile) {
    // A version never committed goes when it is dropped.
    {
        std::error_code error;
        auto replacement = FileReplacement::Create(target, 0644, error);
        ASSERT_TRUE(replacement);
        ASSERT_TRUE(replacement->Write(std::string_view("half")));
        EXPECT_EQ(Names(dir).size(), 2u);
    }
    EXPECT_EQ(Contents(target), "old version");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"QRNLM.dll"});
    // A copy whose source is not there fails and is not committed.
    {
        std::error_code error;
        auto replacement = FileReplacement::Create(target, 0644, error);
        ASSERT_TRUE(replacement);
        EXPECT_FALSE(replacement->CopyFrom(dir / "missing"));
        EXPECT_EQ(replacement->error(), std::errc::no_such_file_or_directory);
        EXPECT_FALSE(replacement->Commit());
    }
    EXPECT_EQ(Contents(target), "old version");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"QRNLM.dll"});
    // No folder to write beside in; a target that is a folder is not replaced.
    EXPECT_EQ(ReplaceFileContents(dir / "none" / "file", {}, 0600), std::errc::no_such_file_or_directory);
    fs::create_directory(dir / "sub");
    EXPECT_TRUE(ReplaceFileContents(dir / "sub", {}, 0600));
    EXPECT_TRUE(fs::is_directory(dir / "sub"));
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"QRNLM.dll", "sub"}));
}

}  // namespace
