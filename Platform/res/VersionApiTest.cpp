/*
 * Tests version blocks and the version API. The first two tests build a block from kViewer with
 * BuildVersionBlock, query texts and binary values by path with VerQueryValueW, and damage single
 * fields to check that IsValidVersionBlock and FindVersionValue both refuse the result. The
 * ProgramVersion fixture creates a stub program under a ScopedMachineRoot, and WritePack can place
 * a pack beside it with or without a version block, so GetFileVersionInfoSizeW and
 * GetFileVersionInfoW are tested end to end, including the last error each failure leaves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/res/ResourcePackWriter.h"
#include "Platform/res/VersionApi.h"
#include "Platform/res/VersionBlock.h"
#include "Platform/res/VersionBlockWriter.h"

namespace {

// Two translations and two string tables; each table key is the language and code page in hex,
// where 0x04b0 is 1200 and 0x04e4 is 1252.
const VersionInfoSpec kViewer{
    {{0x0409, 1200}, {0x0407, 1252}},
    {{u"040904b0", {{u"CompanyName", u"Lumen Works"}, {u"ProductName", u"Lumen Viewer"}}},
     {u"040704e4", {{u"ProductName", u"Lumen Betrachter"}}}},
};

std::u16string Text(const void* value, UINT length) {
    const auto* units = static_cast<const char16_t*>(value);
    // Lengths of text values include the terminator, so one unit is dropped; 0 means no text.
    return length == 0 ? std::u16string() : std::u16string(units, length - 1);
}

TEST(VersionBlock, QueriesFindTextsAndBinaryValuesByPathWithoutRegardToCase) {
    const std::vector<uint8_t> block = BuildVersionBlock(kViewer);
    ASSERT_TRUE(IsValidVersionBlock(block));
    const struct {
        const char16_t* path;
        // The cases cover case-insensitive matching, a key missing from one table, a table that
        // does not exist, and a key prefix, which fails because keys must match in length.
        const char16_t* text;  // null: not there
    } cases[] = {
        {u"\\StringFileInfo\\040904b0\\ProductName", u"Lumen Viewer"},
        {u"\\stringfileinfo\\040904B0\\productname", u"Lumen Viewer"},
        {u"\\StringFileInfo\\040704e4\\ProductName", u"Lumen Betrachter"},
        {u"\\StringFileInfo\\040904b0\\CompanyName", u"Lumen Works"},
        {u"\\StringFileInfo\\040704e4\\CompanyName", nullptr},
        {u"\\StringFileInfo\\041104b0\\ProductName", nullptr},
        {u"\\StringFileInfo\\040904b0\\ProductNam", nullptr},
    };
    for (const auto& c : cases) {
        // Non-null, nonzero starting values show that a failed query clears both outputs.
        LPVOID value = reinterpret_cast<LPVOID>(1);
        UINT length = 99;
        const BOOL found = VerQueryValueW(block.data(), c.path, &value, &length);
        EXPECT_EQ(found, c.text ? TRUE : FALSE) << std::string(c.path, c.path + 10);
        if (c.text)
            EXPECT_EQ(Text(value, length), c.text);
        else
            EXPECT_EQ(value, nullptr);
    }
    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
    // The Translation value is binary: two language and code page pairs of 16-bit words, 8 bytes
    // in all.
    ASSERT_EQ(length, 8u);
    std::vector<uint16_t> pairs(4);
    std::memcpy(pairs.data(), value, 8);
    EXPECT_EQ(pairs, (std::vector<uint16_t>{0x0409, 1200, 0x0407, 1252}));
    // The root's own value: the fixed file info, signature first.
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
    ASSERT_EQ(length, 52u);
    uint32_t signature = 0;
    std::memcpy(&signature, value, 4);
    EXPECT_EQ(signature, 0xFEEF04BDu);
}

TEST(VersionBlock, MalformedBlocksAreRefusedWhole) {
    const std::vector<uint8_t> good = BuildVersionBlock(kViewer);
    auto word = [](std::vector<uint8_t>& b, size_t at, uint16_t w) {
        b[at] = uint8_t(w);
        b[at + 1] = uint8_t(w >> 8);
    };
    // The first child of the root: after the header, "VS_VERSION_INFO" and
    // its terminator (38 bytes, aligned to 40), and 52 bytes of value.
    constexpr size_t kChild = 92;
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"cut short", [](auto& b) { b.resize(b.size() - 4); }},
        {"root longer than the bytes", [&](auto& b) { word(b, 0, uint16_t(b.size() + 4)); }},
        {"root shorter than a header", [&](auto& b) { word(b, 0, 4); }},
        {"value beyond the node", [&](auto& b) { word(b, 2, 0xFFFF); }},
        {"unknown value type", [&](auto& b) { word(b, 4, 7); }},
        {"child beyond its parent", [&](auto& b) { word(b, kChild, 0xFFF0); }},
        {"child of no length", [&](auto& b) { word(b, kChild, 0); }},
        {"key without terminator", [](auto& b) {
             // Forty bytes of 'A' after the header hold no zero word, so the key never ends inside
             // the node.
             b.resize(40);
             for (size_t i = 6; i < 40; ++i) b[i] = 'A';
             b[0] = 40;
             b[1] = 0;
             b[2] = b[3] = 0;
         }},
        {"too few bytes for a header", [](auto& b) { b.resize(3); }},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        EXPECT_FALSE(IsValidVersionBlock(bad)) << c.what;
        // A lookup in a damaged block must fail as well, not just the validity check.
        EXPECT_FALSE(FindVersionValue(bad, u"\\StringFileInfo\\040904b0\\ProductName")) << c.what;
    }
    EXPECT_FALSE(IsValidVersionBlock({}));
}

// A program of the machine and, when asked, the pack beside it.
class ProgramVersion : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_root.drive() / "Tools");
        // The magic is split into two literals because "\x7fELF" would read the E and F as more
        // hex digits of the escape.
        std::ofstream(m_root.drive() / "Tools" / "Viewer.exe") << "\x7f" "ELF";
    }
    void WritePack(const std::vector<uint8_t>* block) {
        ResourcePackWriter writer;
        if (block) writer.AddRaw(kResourceTypeVersion, kVersionResourceId, *block);
        writer.AddString(1, u"a string, so the pack is never empty");
        const auto bytes = writer.Build();
        ASSERT_TRUE(bytes.has_value());
        // Binary mode keeps the pack bytes unchanged; the tests reach this file as
        // C:\Tools\Viewer.exe.res.
        std::ofstream out(m_root.drive() / "Tools" / "Viewer.exe.res", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    }
    ScopedMachineRoot m_root;
};

TEST_F(ProgramVersion, TheBlockInThePackBesideTheProgramIsReadWhole) {
    const std::vector<uint8_t> block = BuildVersionBlock(kViewer);
    ASSERT_NO_FATAL_FAILURE(WritePack(&block));
    // A nonzero handle shows that the size call resets it to 0.
    DWORD handle = 7;
    const DWORD size = GetFileVersionInfoSizeW(u"C:\\Tools\\Viewer.exe", &handle);
    EXPECT_EQ(handle, 0u);
    ASSERT_EQ(size, block.size());
    std::vector<uint8_t> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(u"C:\\Tools\\Viewer.exe", 0, size, data.data()));
    EXPECT_EQ(data, block);
    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), u"\\StringFileInfo\\040904b0\\ProductName", &value, &length));
    EXPECT_EQ(Text(value, length), u"Lumen Viewer");
    // A buffer too small is refused rather than filled with part of the block.
    SetLastError(0);
    // One byte short of the block is enough to be refused.
    EXPECT_FALSE(GetFileVersionInfoW(u"C:\\Tools\\Viewer.exe", 0, size - 1, data.data()));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(ProgramVersion, WithoutAPackABlockOrAWellFormedBlockAProgramHasNone) {
    std::vector<uint8_t> malformed = BuildVersionBlock(kViewer);
    // The root length word now claims 8 bytes more than the block holds, so the block is invalid.
    malformed[0] = static_cast<uint8_t>(malformed[0] + 8);  // longer than its bytes
    const struct {
        const char* what;
        int pack;  // 0 none, 1 without a block, 2 with the malformed block
        const char16_t* program;
        DWORD error;
    } cases[] = {
        {"no pack", 0, u"C:\\Tools\\Viewer.exe", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"no block", 1, u"C:\\Tools\\Viewer.exe", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"malformed block", 2, u"C:\\Tools\\Viewer.exe", ERROR_INVALID_DATA},
        {"no program", 1, u"C:\\Tools\\Missing.exe", ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        // Each case starts with no pack, so no case sees a pack written by an earlier one.
        std::filesystem::remove(m_root.drive() / "Tools" / "Viewer.exe.res");
        if (c.pack) {
            ASSERT_NO_FATAL_FAILURE(WritePack(c.pack == 2 ? &malformed : nullptr));
        }
        SetLastError(0);
        // A null handle pointer is accepted.
        EXPECT_EQ(GetFileVersionInfoSizeW(c.program, nullptr), 0u) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
        std::vector<uint8_t> data(4096);
        // The fill call must fail too, even with a buffer large enough for any block here.
        EXPECT_FALSE(GetFileVersionInfoW(c.program, 0, DWORD(data.size()), data.data())) << c.what;
    }
}

}  // namespace
