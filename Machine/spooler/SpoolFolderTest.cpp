// The spool folder: what a service finds of an earlier one, and the quota.
#include "Machine/spooler/SpoolFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "Platform/base/WinError.h"
#include "Platform/fs/ScopedMachineRoot.h"

namespace {

namespace fs = std::filesystem;

// Shadows differ in their id and in `paused`, which follows the id's parity, so comparing them
// checks more than the id.
JobShadow Shadow(DWORD id) {
    JobShadow s;
    s.info.jobId = id;
    s.info.printerName = u"Varnel Photo Printer 770";
    s.info.document = u"photo";
    s.paused = id % 2 == 0;
    return s;
}

void Put(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Sorted, since directory order is unspecified.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Permission bits of the entry itself, not of a link's target; 0 when it is missing.
mode_t Mode(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

struct SpoolFolderTest : ::testing::Test {
    ScopedMachineRoot root;
    // Not created here, so each test chooses whether Recover finds the folder already there.
    fs::path folder = root.path() / "spool" / "PRINTERS";
};

// Jobs 1 and 8 are kept; 2 lacks a shadow, 3 a document, 4's shadow does not decode, 5's names job
// 9, 6 is printed, the link 00010.SPL goes but its target stays, and notes.txt has no spool name.
TEST_F(SpoolFolderTest, RecoveryKeepsWholeJobsOnlyAndLeavesNothingOfTheRest) {
    fs::create_directories(folder);
    const std::vector<uint8_t> document(100, 7);
    JobShadow printed = Shadow(6);
    printed.printed = true;
    Put(folder / "00001.SPL", document);                      // whole
    Put(folder / "00001.SHD", EncodeJobShadow(Shadow(1)));
    Put(folder / "00002.SPL", document);                      // still spooling when its service ended
    Put(folder / "00003.SHD", EncodeJobShadow(Shadow(3)));    // no document
    Put(folder / "00004.SPL", document);                      // a shadow that is not one
    Put(folder / "00004.SHD", {1, 2, 3});
    Put(folder / "00005.SPL", document);                      // another job's shadow
    Put(folder / "00005.SHD", EncodeJobShadow(Shadow(9)));
    Put(folder / "00006.SPL", document);                      // printed already
    Put(folder / "00006.SHD", EncodeJobShadow(printed));
    Put(folder / "00008.SPL", document);                      // whole, with a rewrite cut short
    Put(folder / "00008.SHD", EncodeJobShadow(Shadow(8)));
    Put(folder / "00008.SHT", {1});
    Put(folder / "00008.SPT", {1});
    const fs::path outside = root.path() / "outside";
    Put(outside, document);
    fs::create_symlink(outside, folder / "00010.SPL");        // a link is never followed
    Put(folder / "notes.txt", {1});                           // not the spooler's

    // A quota of 1000 holds both kept 100-byte documents, 200 bytes in all.
    SpoolFolder spool(folder, 1000);
    const auto kept = spool.Recover();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].shadow, Shadow(1));
    EXPECT_EQ(kept[1].shadow, Shadow(8));
    EXPECT_EQ(kept[1].bytes, 100u);
    EXPECT_EQ(spool.BytesUsed(), 200u);
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"00001.SHD", "00001.SPL", "00008.SHD", "00008.SPL", "notes.txt"}));
    EXPECT_TRUE(fs::exists(outside));
}

// With a quota of 1000, two 400-byte appends use 800; a third would reach 1200, so it is refused
// and 00002.SPL stays at 400 bytes.
TEST_F(SpoolFolderTest, AWritePastTheQuotaIsRefusedWholeAndRemovedJobsGiveTheirRoomBack) {
    SpoolFolder spool(folder, 1000);
    EXPECT_TRUE(spool.Recover().empty());
    EXPECT_EQ(Mode(folder), 0700u);
    // Recover makes each missing folder of the path 0700, the parent included.
    EXPECT_EQ(Mode(folder.parent_path()), 0700u);
    ASSERT_EQ(spool.Create(1), ERROR_SUCCESS);
    ASSERT_EQ(spool.Create(2), ERROR_SUCCESS);
    EXPECT_EQ(Mode(folder / "00001.SPL"), 0600u);
    const std::vector<uint8_t> block(400, 1);
    EXPECT_EQ(spool.Append(1, block), ERROR_SUCCESS);
    EXPECT_EQ(spool.Append(2, block), ERROR_SUCCESS);
    EXPECT_EQ(spool.Append(2, block), ERROR_NOT_ENOUGH_QUOTA);
    EXPECT_EQ(fs::file_size(folder / "00002.SPL"), 400u);
    EXPECT_EQ(spool.BytesUsed(), 800u);
    // A replacement needs room beside what it replaces until it is in place.
    EXPECT_EQ(spool.Replace(1, std::vector<uint8_t>(300, 2)), ERROR_NOT_ENOUGH_QUOTA);
    // 800 + 300 = 1100 passes the quota and 800 + 150 = 950 does not; once the new document is in
    // place, job 1 holds 150 and the total is 550.
    EXPECT_EQ(spool.Replace(1, std::vector<uint8_t>(150, 2)), ERROR_SUCCESS);
    EXPECT_EQ(spool.BytesUsed(), 550u);
    std::vector<uint8_t> read;
    // Reading 100 bytes from offset 100 of a 150-byte document gets the last 50.
    ASSERT_EQ(spool.Read(1, 100, 100, read), ERROR_SUCCESS);
    EXPECT_EQ(read, std::vector<uint8_t>(50, 2));

    ASSERT_EQ(spool.WriteShadow(Shadow(2)), ERROR_SUCCESS);
    EXPECT_EQ(Mode(folder / "00002.SHD"), 0600u);
    spool.Remove(2);
    // Removing job 2 gives back its 400 bytes, leaving 150; a 400-byte append then fits at 550,
    // and job 2's document and shadow are gone from the folder.
    EXPECT_EQ(spool.BytesUsed(), 150u);
    EXPECT_EQ(spool.Append(1, block), ERROR_SUCCESS);
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"00001.SPL"}));
}

}  // namespace
