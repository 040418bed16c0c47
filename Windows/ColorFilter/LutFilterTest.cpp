#include "Windows/ColorFilter/LutFilter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/fs/ScopedMachineRoot.h"
#include "Windows/ColorFilter/ApplyLut.h"

namespace {

class Filter : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(System()); }

    std::filesystem::path System() const { return machine.drive() / "WINDOWS" / "system32"; }

    // Writes `bytes` as a file of the system directory and answers its
    // Windows path.
    std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(System() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return "C:\\WINDOWS\\system32\\" + name;
    }

    void Load(const std::string& path) { filter.LoadData(path.c_str(), static_cast<unsigned>(path.size())); }

    // A table whose every output is `value`: any pixel comes out as it.
    static std::vector<uint8_t> Flat(uint8_t value, size_t size = LutTable::kTableBytes) {
        return std::vector<uint8_t>(size, value);
    }

    // Applies to one black pixel; its first byte tells which table served.
    int Corrected(uint16_t bits = 24) {
        uint8_t pixel[4] = {0, 0, 0, 0x5A};
        if (!filter.Apply(pixel, bits / 8u, bits)) return -1;
        EXPECT_EQ(pixel[3], 0x5A);
        return pixel[0];
    }

    ScopedMachineRoot machine;
    LutFilter filter;
};

TEST_F(Filter, WithoutATableRowsPassUnchanged) {
    uint8_t row[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(filter.Apply(row, 6, 24));
    EXPECT_EQ(row[0], 1);
    EXPECT_FALSE(filter.HasTable());
}

TEST_F(Filter, LoadsATableOfTheSystemDirectory) {
    Load(Put("QRNtest.tli", Flat(77)));
    ASSERT_TRUE(filter.HasTable());
    uint8_t row[7] = {1, 2, 3, 200, 100, 50, 9};
    EXPECT_TRUE(filter.Apply(row, 7, 24));
    EXPECT_EQ(std::vector<uint8_t>(row, row + 7), (std::vector<uint8_t>{77, 77, 77, 77, 77, 77, 9}));
    // Names differ from the disk's only in case, as on Windows.
    Load("c:\\windows\\SYSTEM32\\qrntest.TLI");
    EXPECT_TRUE(filter.HasTable());
}

TEST_F(Filter, FilesThatHoldNoWholeTableLeaveNone) {
    struct Case {
        const char* name;
        size_t bytes;
        int corrected;
    };
    const Case cases[] = {
        {"empty.tli", 0, -1},
        {"short.tli", LutTable::kTableBytes - 1, -1},
        {"exact.tli", LutTable::kTableBytes, 33},
        {"long.tli", LutTable::kTableBytes + 1000, 33},  // the rest is ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load(Put("good.tli", Flat(200)));
        ASSERT_EQ(Corrected(), 200);
        Load(Put(c.name, Flat(33, c.bytes)));
        EXPECT_EQ(Corrected(), c.corrected);
    }
}

TEST_F(Filter, AMissingFileDropsTheTableLoadedBefore) {
    Load(Put("good.tli", Flat(5)));
    ASSERT_EQ(Corrected(), 5);
    Load("C:\\WINDOWS\\system32\\missing.tli");
    EXPECT_EQ(Corrected(), -1);
    // Reloading the same path picks the file up once it exists.
    Put("missing.tli", Flat(6));
    EXPECT_TRUE(filter.Reload());
    EXPECT_EQ(Corrected(), 6);
}

TEST_F(Filter, OnlyFilesDirectlyInTheSystemDirectoryAreRead) {
    std::filesystem::create_directories(System() / "sub");
    std::filesystem::create_directories(machine.drive() / "other");
    std::ofstream(machine.drive() / "other" / "t.tli", std::ios::binary)
        .write(reinterpret_cast<const char*>(Flat(9).data()), LutTable::kTableBytes);
    Put("sub/t.tli", Flat(9));
    Put("t.tli", Flat(9));
    const char* refused[] = {
        "C:\\other\\t.tli",
        "C:\\WINDOWS\\system32\\sub\\t.tli",
        "C:\\WINDOWS\\system32\\..\\..\\other\\t.tli",
        "C:\\WINDOWS\\system32/sub/t.tli",
        "C:\\WINDOWS\\system32\\",
        "C:\\WINDOWS\\system32\\..",
        "C:\\WINDOWS\\system32\\C:t.tli",
        "C:\\WINDOWS\\system32x\\t.tli",
        "\\WINDOWS\\system32\\t.tli",
        "t.tli",
    };
    for (const char* path : refused) {
        SCOPED_TRACE(path);
        Load(Put("good.tli", Flat(1)));
        ASSERT_EQ(Corrected(), 1);
        Load(path);
        EXPECT_EQ(Corrected(), -1);
    }
    Load("C:\\WINDOWS\\system32\\t.tli");
    EXPECT_EQ(Corrected(), 9);
}

TEST_F(Filter, PathsOfNoOrTooManyCharactersAreIgnored) {
    Load(Put("good.tli", Flat(42)));
    const std::string longPath = "C:\\WINDOWS\\system32\\" + std::string(256 - 20, 'a');
    ASSERT_EQ(longPath.size(), 256u);
    filter.LoadData(longPath.c_str(), 256);
    EXPECT_EQ(Corrected(), 42);
    filter.LoadData("", 0);
    EXPECT_EQ(Corrected(), 42);
    filter.LoadData(nullptr, 10);
    EXPECT_EQ(Corrected(), 42);
    // The length given counts, not the text's own end.
    const std::string path = Put("ab.tli", Flat(43)) + "junk";
    filter.LoadData(path.c_str(), static_cast<unsigned>(path.size() - 4));
    EXPECT_EQ(Corrected(), 43);
}

TEST_F(Filter, BitsPerPixelSetTheStep) {
    Load(Put("good.tli", Flat(50)));
    EXPECT_EQ(Corrected(24), 50);
    EXPECT_EQ(Corrected(32), 50);  // the fourth byte stays (checked inside)
    uint8_t pixels[3] = {1, 2, 3};
    for (uint16_t bits : {0, 8, 16, 23}) {
        EXPECT_FALSE(filter.Apply(pixels, 3, bits)) << bits;
        EXPECT_EQ(pixels[0], 1);
    }
    // Six bytes at 48 bits are one pixel: only its first three bytes change.
    uint8_t wide[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_TRUE(filter.Apply(wide, 6, 48));
    EXPECT_EQ(std::vector<uint8_t>(wide, wide + 6), (std::vector<uint8_t>{50, 50, 50, 4, 5, 6}));
}

// Jobs of different tables take turns on the filter: a table loaded again
// comes back without being built anew, as long as its file still holds the
// same bytes; only the last few are kept.
TEST_F(Filter, TablesLoadedAgainAreReusedWhileTheirFileIsUnchanged) {
    const std::string first = Put("first.tli", Flat(10));
    const std::string second = Put("second.tli", Flat(20));
    Load(first);
    const auto built = filter.Table();
    ASSERT_NE(built, nullptr);
    Load(second);
    ASSERT_EQ(Corrected(), 20);
    Load(first);
    EXPECT_EQ(filter.Table(), built);
    EXPECT_EQ(Corrected(), 10);

    // The file changed in place: its new bytes are served.
    Put("first.tli", Flat(11));
    Load(first);
    EXPECT_NE(filter.Table(), built);
    EXPECT_EQ(Corrected(), 11);
    const auto rebuilt = filter.Table();

    // After as many other tables as are kept, it is built afresh.
    for (size_t n = 0; n < RecentTables::kCapacity; ++n) {
        Load(Put("other" + std::to_string(n) + ".tli", Flat(static_cast<uint8_t>(100 + n))));
        ASSERT_EQ(Corrected(), static_cast<int>(100 + n));
    }
    Load(first);
    EXPECT_NE(filter.Table(), rebuilt);
    EXPECT_EQ(Corrected(), 11);
}

}  // namespace
