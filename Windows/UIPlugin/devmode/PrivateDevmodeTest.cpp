/*
 * Checks the private DEVMODE block through ProcessOemDevmode and the conversion, header and name
 * checks, comparing whole 340-byte blocks. Block builds blocks with our header, and Same compares
 * them byte by byte. kDefaults is the valid output that a refused conversion must leave unchanged.
 * Stored blocks of other sizes are built in raw byte buffers, so the conversion may only read as
 * many bytes as each block claims.
 */
#include "Windows/UIPlugin/devmode/PrivateDevmode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"

namespace {

// Starts zeroed, so each name shorter than its field keeps a terminating zero; a name as long as
// the field is copied with no terminator.
PrivateDevmode Block(DWORD index, const std::string& filter, const std::string& table, DWORD imageSize) {
    PrivateDevmode b{};
    SetOemDevmodeHeader(&b);
    b.dwCcIndex = index;
    std::memcpy(b.szCcFilter, filter.data(), std::min(filter.size(), sizeof b.szCcFilter));
    std::memcpy(b.szCcFilterData, table.data(), std::min(table.size(), sizeof b.szCcFilterData));
    b.dwImageSize = imageSize;
    return b;
}

// Reads a field up to its zero; used only to print the fields when a comparison fails.
std::string Text(const char* field) { return field; }

bool Same(const PrivateDevmode& a, const PrivateDevmode& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A valid block with index 1, the known library and a bare table name, so any copied input shows
// up as a difference.
const PrivateDevmode kDefaults = Block(eCcSecondTable, "QRNDynCC.dll", "QRN770b.tli", 0);

TEST(PrivateDevmode, SizeRequestAnswers340) {
    DWORD size = 0;
    DevmodeRequest request;
    request.bufSize = &size;
    // A size request never calls the reader, so a null reader is enough.
    EXPECT_EQ(ProcessOemDevmode(kDevmodeSize, &request, nullptr), S_OK);
    EXPECT_EQ(size, 340u);
}

TEST(PrivateDevmode, BadRequestsFailWithInvalidParameter) {
    PrivateDevmode out = kDefaults;
    DevmodeRequest request;
    request.out = &out;
    // 0 and 5 lie on either side of the valid range 1..4.
    for (DWORD mode : {0u, 5u, 0xFFFFFFFFu}) {
        SetLastError(0);
        EXPECT_EQ(ProcessOemDevmode(mode, &request, nullptr), E_FAIL) << mode;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    SetLastError(0);
    EXPECT_EQ(ProcessOemDevmode(kDevmodeDefault, nullptr, nullptr), E_FAIL);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // None of the failed requests touched the output block.
    EXPECT_TRUE(Same(out, kDefaults));
}

TEST(PrivateDevmode, DefaultsComeFromTheDriverData) {
    struct Case {
        const char* name;
        DevmodeDefaults read;
        PrivateDevmode expected;
    };
    // The output starts with index 3 and image size 7.
    const Case cases[] = {
        {"all values", {1, "QRNDynCC.dll", "QRN770a.tli", 1}, Block(1, "QRNDynCC.dll", "QRN770a.tli", 1)},
        {"nothing readable", {}, Block(3, "", "", 7)},
        {"greyscale", {3, "qrndyncc.DLL", "QRNgray.tli", 0}, Block(3, "qrndyncc.DLL", "QRNgray.tli", 0)},
        {"another library", {0, "evil.dll", "QRN770a.tli", 0}, Block(0, "", "QRN770a.tli", 0)},
        {"a table outside", {0, "QRNDynCC.dll", "..\\secret.tli", 0}, Block(0, "QRNDynCC.dll", "", 0)},
        {"a name too long", {0, "QRNDynCC.dll", std::string(256, 'a'), 0}, Block(0, "QRNDynCC.dll", "", 0)},
        {"a third table's index", {eCcMoreTables, std::nullopt, std::nullopt, std::nullopt}, Block(eCcMoreTables, "", "", 7)},
        {"an index beyond the last", {kCcIndexLast + 1, std::nullopt, std::nullopt, std::nullopt}, Block(3, "", "", 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Junk names, signature 0 and size 12 show that Default rewrites the header and clears
        // names that are not read, while index 3 and image size 7 stay when no number arrives:
        // "nothing readable" gives Block(3, "", "", 7).
        PrivateDevmode out = Block(3, "junk.dll", "junk.tli", 7);
        out.dwSignature = 0;
        out.dwSize = 12;
        DWORD size = 0;
        HANDLE seen = nullptr;
        // The handle is only a marker; the reader must receive this same value, as checked at 704.
        DevmodeRequest request{reinterpret_cast<HANDLE>(0x1234), nullptr, &out, &size};
        EXPECT_EQ(ProcessOemDevmode(kDevmodeDefault, &request,
                                    [&](HANDLE printer) {
                                        seen = printer;
                                        return c.read;
                                    }),
                  S_OK);
        EXPECT_EQ(seen, request.printer);
        EXPECT_EQ(size, 340u);
        EXPECT_TRUE(Same(out, c.expected)) << Text(out.szCcFilter) << " / " << Text(out.szCcFilterData) << " / "
                                           << out.dwCcIndex << " / " << out.dwImageSize;
    }
}

TEST(PrivateDevmode, DefaultsSurviveAFailingReader) {
    // Empty defaults clear both names, which are already empty here, and keep index 2 and image
    // size 5, so the block comes out unchanged.
    PrivateDevmode out = Block(2, "", "", 5);
    DevmodeRequest request{nullptr, nullptr, &out, nullptr};
    EXPECT_EQ(ProcessOemDevmode(kDevmodeDefault, &request,
                                [](HANDLE) -> DevmodeDefaults { throw std::runtime_error("no printer"); }),
              S_OK);
    EXPECT_TRUE(Same(out, Block(2, "", "", 5)));
}

TEST(PrivateDevmode, ConvertCopiesOnlyAValidChoice) {
    struct Case {
        const char* name;
        PrivateDevmode in;
        bool copied;
    };
    PrivateDevmode foreign = Block(1, "QRNDynCC.dll", "QRN770a.tli", 1);
    foreign.dwSignature = 0x1234;
    PrivateDevmode unterminated = Block(1, "QRNDynCC.dll", "", 1);
    // No zero anywhere in the table field, so FieldText fails and the block is invalid.
    std::memset(unterminated.szCcFilterData, 'a', sizeof unterminated.szCcFilterData);
    PrivateDevmode badFilter = Block(0, "QRNDynCC.dll", "QRN770a.tli", 0);
    std::memset(badFilter.szCcFilter, 'b', sizeof badFilter.szCcFilter);
    const Case cases[] = {
        {"a stored choice", Block(0, "QRNDynCC.dll", "QRN770a.tli", 1), true},
        {"no correction", Block(eCcNone, "", "", 0), true},
        {"never filled", Block(0, "", "", 1), false},
        {"another plug-in's block", foreign, false},
        {"another library", Block(0, "other.dll", "QRN770a.tli", 0), false},
        {"a library path", Block(0, "C:\\x\\QRNDynCC.dll", "QRN770a.tli", 0), false},
        {"a table in a folder", Block(0, "QRNDynCC.dll", "sub\\t.tli", 0), false},
        {"a table with a slash", Block(0, "QRNDynCC.dll", "sub/t.tli", 0), false},
        {"a table on a drive", Block(0, "QRNDynCC.dll", "C:t.tli", 0), false},
        {"a parent folder", Block(0, "QRNDynCC.dll", "..", 0), false},
        {"a table name without end", unterminated, false},
        {"a filter name without end", badFilter, false},
        {"a third table's index", Block(eCcMoreTables, "QRNDynCC.dll", "QRN770a.tli", 0), true},
        {"an unknown index", Block(kCcIndexLast + 1, "QRNDynCC.dll", "QRN770a.tli", 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from kDefaults, so a refused input must leave the output exactly equal
        // to it.
        PrivateDevmode out = kDefaults;
        EXPECT_TRUE(ConvertOemDevmode(&c.in, &out));
        EXPECT_TRUE(Same(out, c.copied ? c.in : kDefaults));
    }
}

// Claimed size 100 copies bytes 0..99: header, index, filter, and 20 table bytes that hold
// "QRN770a.tli" with its zero. The image size at offset 336 keeps the output's 4.
TEST(PrivateDevmode, ConvertCopiesTheSmallerSize) {
    // A 100-byte block carries its header, index, filter and the first 20
    // bytes of the table name; the rest of the output stays.
    auto stored = std::make_unique<uint8_t[]>(100);
    PrivateDevmode full = Block(1, "QRNDynCC.dll", "QRN770a.tli", 9);
    full.dwSize = 100;
    std::memcpy(stored.get(), &full, 100);
    PrivateDevmode out = Block(0, "", "", 4);
    EXPECT_TRUE(ConvertOemDevmode(reinterpret_cast<const PrivateDevmode*>(stored.get()), &out));
    PrivateDevmode expected = Block(1, "QRNDynCC.dll", "QRN770a.tli", 4);
    EXPECT_TRUE(Same(out, expected));

    // A block that claims 400 bytes gives only the output's 340.
    auto big = std::make_unique<uint8_t[]>(400);
    // The bytes past the block are filled so that any read beyond the first 340 would show in the
    // result.
    std::memset(big.get(), 0xEE, 400);
    PrivateDevmode claim = Block(0, "", "QRNgray.tli", 1);
    claim.dwSize = 400;
    std::memcpy(big.get(), &claim, sizeof claim);
    out = kDefaults;
    EXPECT_TRUE(ConvertOemDevmode(reinterpret_cast<const PrivateDevmode*>(big.get()), &out));
    // Index 0, but the table name is non-empty, so the choice is copied; the claim of 400 is cut
    // to 340 and dwSize is set to ours.
    EXPECT_EQ(out.dwSize, 340u);
    EXPECT_EQ(Text(out.szCcFilterData), "QRNgray.tli");
    EXPECT_EQ(out.dwImageSize, 1u);

    // A header-only block holds no choice.
    auto tiny = std::make_unique<uint8_t[]>(12);
    PrivateDevmode header{};
    SetOemDevmodeHeader(&header);
    header.dwSize = 12;
    std::memcpy(tiny.get(), &header, 12);
    out = kDefaults;
    out.dwVersion = 7;
    // 12 bytes hold neither the index, which needs 16, nor a table byte, which needs more than 80,
    // so nothing is copied, yet the version is reset to 1.
    EXPECT_TRUE(ConvertOemDevmode(reinterpret_cast<const PrivateDevmode*>(tiny.get()), &out));
    EXPECT_EQ(out.dwVersion, 1u);
    out.dwVersion = 1;
    EXPECT_TRUE(Same(out, kDefaults));
}

TEST(PrivateDevmode, MergeAlwaysEndsWithOurHeader) {
    PrivateDevmode in = Block(eCcNone, "", "", 0);
    PrivateDevmode out = kDefaults;
    out.dwSignature = 0;
    out.dwSize = 340;
    DevmodeRequest request{nullptr, &in, &out, nullptr};
    // Convert leaves the signature as the copy left it: here the input's.
    EXPECT_EQ(ProcessOemDevmode(kDevmodeConvert, &request, nullptr), S_OK);
    EXPECT_EQ(out.dwSignature, kOemSignature);
    EXPECT_EQ(out.dwCcIndex, static_cast<DWORD>(eCcNone));
    // Not copied: the output's own signature stays under Convert, Merge
    // writes ours.
    PrivateDevmode unset = Block(0, "", "", 0);
    request.in = &unset;
    out.dwSignature = 0;
    // Index 0 and no table name: nothing is copied, so the output's signature 0 stays under
    // Convert.
    EXPECT_EQ(ProcessOemDevmode(kDevmodeConvert, &request, nullptr), S_OK);
    EXPECT_EQ(out.dwSignature, 0u);
    EXPECT_EQ(ProcessOemDevmode(kDevmodeMerge, &request, nullptr), S_OK);
    EXPECT_EQ(out.dwSignature, kOemSignature);
    EXPECT_EQ(out.dwSize, 340u);
    EXPECT_EQ(out.dwVersion, 1u);
}

TEST(PrivateDevmode, NullBlocksAreRefused) {
    PrivateDevmode b = kDefaults;
    // Both null cases return FALSE, and b is left untouched.
    EXPECT_FALSE(ConvertOemDevmode(nullptr, &b));
    EXPECT_FALSE(ConvertOemDevmode(&b, nullptr));
    EXPECT_FALSE(SetOemDevmodeHeader(nullptr));
    EXPECT_TRUE(Same(b, kDefaults));
}

TEST(PrivateDevmode, BareFileNames) {
    struct Case {
        const char* name;
        bool bare;
    };
    const Case cases[] = {
        {"QRNgray.tli", true}, {"a b.tli", true},  {".tli", true},   {"", false},        {".", false},
        {"..", false},         {"...", false},     {"a\\b", false},  {"a/b", false},     {"C:a", false},
        {"a.tli:s", false},    {"a\tb", false},    {"\x7f", true},   {"\xe9t\xe9.tli", true},
    };
    // These cases refuse empty names, dot-only names, separators, colons and a tab, but accept a
    // leading dot, a space, byte 0x7F and high bytes.
    for (const auto& c : cases) EXPECT_EQ(IsBareFileName(c.name), c.bare) << c.name;
    EXPECT_TRUE(IsKnownFilterLibrary("qrndyncc.dll"));
    // Case is ignored, but the whole name must match: a longer name or a missing extension is
    // refused.
    EXPECT_FALSE(IsKnownFilterLibrary("QRNDynCC.dll.so"));
    EXPECT_FALSE(IsKnownFilterLibrary("QRNDynCC"));
}

}  // namespace
