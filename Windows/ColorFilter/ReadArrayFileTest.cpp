/*
 * Checks ReadArrayFile against files written at the root of the test machine's drive: whole reads,
 * reads cut at the limit, empty files, and the message for each failing step. Failure catches the
 * TSException, checks that its file is empty and its line zero, and answers its text.
 */
#include "Windows/ColorFilter/ReadArrayFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Common/Headers/TSException.h"
#include "Platform/fs/ScopedMachineRoot.h"

namespace {

class ReadArray : public ::testing::Test {
protected:
    void Put(const std::string& name, const std::string& bytes) {
        std::ofstream(machine.drive() / name, std::ios::binary) << bytes;
    }
    // The message of the exception ReadArrayFile throws, or "" when none.
    static std::string Failure(const char* path, std::unique_ptr<uint8_t[]>& out) {
        try {
            ReadArrayFile(path, out);
        } catch (const Tessary::TSException& e) {
            EXPECT_EQ(e.file, "");
            EXPECT_EQ(e.line, 0);
            return e.what();
        }
        return "";
    }

    ScopedMachineRoot machine;
};

TEST_F(ReadArray, ReadsTheWholeFileOrUpToTheLimit) {
    Put("a.bin", std::string("\x01\x02\x00\x03\xFF", 5));
    std::unique_ptr<uint8_t[]> out;
    ASSERT_EQ(ReadArrayFile("C:\\a.bin", out), 5u);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[4], 0xFF);
    std::unique_ptr<uint8_t[]> part;
    // With a limit of 3, the five-byte file gives three bytes, and part[2] is the file's third
    // byte, 0.
    ASSERT_EQ(ReadArrayFile("C:\\a.bin", part, 3), 3u);
    EXPECT_EQ(part[2], 0);
}

TEST_F(ReadArray, EmptyFileReadsNothing) {
    Put("empty.bin", "");
    std::unique_ptr<uint8_t[]> out;
    EXPECT_EQ(ReadArrayFile("C:\\empty.bin", out), 0u);
    // An empty file still hands back an array, allocated at one byte.
    EXPECT_TRUE(out);
}

TEST_F(ReadArray, FailuresNameTheirStep) {
    Put("a.bin", "abc");
    std::unique_ptr<uint8_t[]> out;
    EXPECT_EQ(Failure("C:\\missing.bin", out), "Could not open source file for array data");
    // A failed open leaves `out` empty, so the following calls get past the non-null check.
    EXPECT_FALSE(out);
    EXPECT_EQ(Failure(nullptr, out), "Could not open source file for array data");
    // A folder is not a file to read.
    EXPECT_EQ(Failure("C:\\", out), "Could not open source file for array data");
    // A filled `out` fails first, before the existing file is opened.
    out.reset(new uint8_t[1]);
    EXPECT_EQ(Failure("C:\\a.bin", out), "Output array is non-null!");
}

}  // namespace
