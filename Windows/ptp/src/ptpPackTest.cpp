// The dataset unpackers on the bytes a camera sends.
#include "Windows/ptp/src/ptpPack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "Machine/devices/camera/PtpPacker.h"
#include "Windows/ptp/src/ptpWire.h"

namespace {

using Camera::PtpPacker;
using Bytes = std::vector<uint8_t>;

// Local time is the zone's: the dates below are read in a fixed one.
class FixedZone : public testing::Test {
protected:
    // Saves TZ before replacing it with a fixed POSIX rule that has summer time, so the expected
    // times do not depend on the machine's zone.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        m_saved = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        // tzset makes mktime use the new TZ; TearDown calls it again after restoring the old
        // value.
        tzset();
    }
    void TearDown() override {
        // A TZ that was unset before the test is unset again rather than set to an empty string.
        if (m_saved)
            setenv("TZ", m_saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // Built the way unpackDateTime builds it, with the daylight-saving flag 0, so both sides agree
    // for summer dates as well.
    static time_t Local(int y, int mo, int d, int h, int mi, int s) {
        std::tm t{};
        t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d, t.tm_hour = h, t.tm_min = mi, t.tm_sec = s;
        t.tm_isdst = 0;
        return std::mktime(&t);
    }

private:
    std::optional<std::string> m_saved;
};

TEST(PtpPack, UnpackString) {
    struct Case {
        Bytes in;
        int64_t consumed;
        PTPString out;
    };
    const Case kCases[] = {
        {{0x00}, 1, std::nullopt},
        {{0x01, 0, 0}, 3, u""},
        {{0x02, 'A', 0, 0, 0}, 5, u"A"},
        // Not terminated by the camera: the n characters, terminated here.
        {{0x02, 'A', 0, 'B', 0}, 5, u"AB"},
        // Characters behind an early NUL are not part of the text.
        {{0x03, 'A', 0, 0, 0, 'B', 0}, 7, u"A"},
        {{0x02, 0xAC, 0x20, 0, 0}, 5, u"\u20AC"},
        // Bytes after the string are not read.
        {{0x01, 0, 0, 0xFF, 0xFF}, 3, u""},
    };
    for (const auto& c : kCases) {
        // Preset so each case shows that the call overwrites it, with nullopt for a count of 0.
        PTPString out = u"unchanged";
        EXPECT_EQ(unpackString(c.in, &out), c.consumed);
        EXPECT_EQ(out, c.out);
    }

    // Each count needs more than the bytes given: {0x01} needs 3 of 1, {0x05, ...} needs 11 of 5,
    // and {0xFF, ...} needs 511 of 3.
    const Bytes kShort[] = {{0x01}, {0x01, 0}, {0x05, 'A', 0, 'B', 0}, {0xFF, 'A', 0}};
    for (const auto& in : kShort) {
        PTPString out = u"unchanged";
        EXPECT_EQ(unpackString(in, &out), kPtpErrShortDataset);
        // The size check comes before any write, so out keeps its value.
        EXPECT_EQ(out, u"unchanged");
    }
    PTPString out;
    // An empty span and a null out both fail as argument errors.
    EXPECT_EQ(unpackString({}, &out), kPtpErrArgument);
    const Bytes one = {0};
    EXPECT_EQ(unpackString(one, nullptr), kPtpErrArgument);
}

TEST(PtpPack, UnpackStringOfTheLongestCount) {
    PtpPacker p;
    p.RawString(255, std::u16string(255, u'x'));
    PTPString out;
    // 255 is the largest count byte: 1 + 2 * 255 = 511 bytes, and with no NUL among them all 255
    // characters are kept.
    EXPECT_EQ(unpackString(p.bytes(), &out), 511);
    EXPECT_EQ(out, std::u16string(255, u'x'));
}

TEST_F(FixedZone, UnpackDateTime) {
    struct Case {
        std::u16string text;
        time_t expected;  // kept: the out value before the call
    };
    // A value no case produces, so an out still equal to it shows that the date was left as it
    // was.
    constexpr time_t kKept = 12345;
    const Case kCases[] = {
        {u"20040910T072749", Local(2004, 9, 10, 7, 27, 49)},
        {u"20040910T072749.5+0200", Local(2004, 9, 10, 7, 27, 49)},
        {u"20040910", Local(2004, 9, 10, 0, 0, 0)},
        {u"20040710T120000", Local(2004, 7, 10, 12, 0, 0)},  // summer: still read with the flag 0
        {u"2004", kKept},
        {u"20040", kKept},
        // Six characters and the NUL make a count of 7: read, the day as 0.
        {u"200409", Local(2004, 9, 0, 0, 0, 0)},
        {u"", kKept},
        // Read from its first 23 characters: the seconds are there.
        {u"20040910T072749" + std::u16string(40, u'9'), Local(2004, 9, 10, 7, 27, 49)},
        // Non-digits read as 0.
        {u"2004x910T07a749", Local(2004, 9, 10, 7, 7, 49)},
    };
    // Each text is packed alone, so the whole packed length is the expected consumed count.
    for (const auto& c : kCases) {
        PtpPacker p;
        p.String(c.text);
        time_t out = kKept;
        EXPECT_EQ(unpackDateTime(p.bytes(), &out), static_cast<int64_t>(p.bytes().size()));
        EXPECT_EQ(out, c.expected) << std::string(c.text.begin(), c.text.end());
    }
    // A character whose low byte is 0 ends the text.
    PtpPacker p;
    // Ten characters give 1 + 2 * 10 = 21 bytes. U+0100 has low byte 0, so only "20040910" is read
    // and the time is midnight.
    p.RawString(10, u"20040910\u0100T");
    time_t out = kKept;
    EXPECT_EQ(unpackDateTime(p.bytes(), &out), 21);
    EXPECT_EQ(out, Local(2004, 9, 10, 0, 0, 0));

    // A count of 16 needs 33 bytes of the 3 given; on the next line the null out is rejected
    // before the data is looked at.
    const Bytes shortDate = {0x10, '2', 0};
    EXPECT_EQ(unpackDateTime(shortDate, &out), kPtpErrShortDataset);
    EXPECT_EQ(unpackDateTime(shortDate, nullptr), kPtpErrArgument);
}

TEST(PtpPack, UnpackArray) {
    {
        PtpPacker p;
        const uint32_t ids[] = {0x10001, 0x20001, 7};
        // The trailing 0xDEAD is not part of the array: 4 + 3 * 4 = 16 bytes consumed.
        p.Array32(ids).U32(0xDEAD);
        std::vector<uint32_t> items;
        uint32_t count = 0;
        EXPECT_EQ(unpackArray(p.bytes(), &items, &count), 16);
        EXPECT_EQ(items, (std::vector<uint32_t>{0x10001, 0x20001, 7}));
        EXPECT_EQ(count, 3u);
    }
    {
        PtpPacker p;
        const uint16_t codes[] = {0x1001, 0x1002};
        p.Array16(codes);
        std::vector<uint16_t> items;
        uint32_t count = 0;
        // Two 16-bit codes give 4 + 2 * 2 = 8 bytes.
        EXPECT_EQ(unpackArray(p.bytes(), &items, &count), 8);
        EXPECT_EQ(items, (std::vector<uint16_t>{0x1001, 0x1002}));
    }
    struct Case {
        Bytes in;
        int64_t result;
    };
    // A count of 0 consumes its 4 bytes; three bytes cannot hold a count; a count of 2 needs 12
    // bytes of the 8 given; the last two counts need more than 2^32 bytes in 64-bit arithmetic.
    const Case kCases[] = {
        {{0, 0, 0, 0}, 4},
        {{}, kPtpErrArgument},
        {{1, 0, 0}, kPtpErrShortDataset},
        {{2, 0, 0, 0, 1, 0, 0, 0}, kPtpErrShortDataset},
        // 0x40000001 * 4 wraps to 4 in 32 bits; the check must not.
        {{1, 0, 0, 0x40, 1, 0, 0, 0}, kPtpErrShortDataset},
        {{0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}, kPtpErrShortDataset},
    };
    for (const auto& c : kCases) {
        // Preset so a failure can be seen to leave items untouched; count is not checked on
        // failure.
        std::vector<uint32_t> items = {42};
        uint32_t count = 1;
        EXPECT_EQ(unpackArray(c.in, &items, &count), c.result);
        if (c.result < 0) {
            EXPECT_EQ(items, std::vector<uint32_t>{42});
        }
        if (c.result == 4) {
            // A count of 0 still replaces the old items with an empty vector and sets count to 0.
            EXPECT_TRUE(items.empty() && count == 0);
        }
    }
}

// Fixed fields in wire order, then Filename, the two dates and Keywords; each argument replaces
// one string.
Bytes ObjectInfoDataset(std::u16string filename = u"IMG_0001.JPG", std::u16string keywords = u"") {
    PtpPacker p;
    p.U32(0x00010001).U16(0x3801).U16(0).U32(6000000).U16(0x3808).U32(4000).U32(160).U32(120)
        .U32(2048).U32(1536).U32(24).U32(5).U16(0).U32(0).U32(3)
        .String(filename).String(u"20040910T072749").String(u"20040911T080000").String(keywords);
    return p.Take();
}

TEST_F(FixedZone, UnpackObjectInfo) {
    const Bytes data = ObjectInfoDataset(u"IMG_0001.JPG", u"holiday");
    PTPObjectInfo info;
    // Dates are read in the fixture's zone; ASSERT stops the test if the dataset is not taken
    // whole.
    ASSERT_EQ(unpackObjectInfo(data, &info), static_cast<int64_t>(data.size()));
    EXPECT_EQ(info.StorageID, 0x00010001u);
    EXPECT_EQ(info.ObjectFormat, 0x3801);
    EXPECT_EQ(info.ObjectCompressedSize, 6000000u);
    EXPECT_EQ(info.ThumbFormat, 0x3808);
    EXPECT_EQ(info.ThumbCompressedSize, 4000u);
    EXPECT_EQ(info.ThumbPixWidth, 160u);
    EXPECT_EQ(info.ThumbPixHeight, 120u);
    EXPECT_EQ(info.ImagePixWidth, 2048u);
    EXPECT_EQ(info.ImagePixHeight, 1536u);
    EXPECT_EQ(info.ImageBitDepth, 24u);
    EXPECT_EQ(info.ParentObject, 5u);
    EXPECT_EQ(info.SequenceNumber, 3u);
    EXPECT_EQ(info.Filename, u"IMG_0001.JPG");
    EXPECT_EQ(info.CaptureDate, Local(2004, 9, 10, 7, 27, 49));
    EXPECT_EQ(info.ModificationDate, Local(2004, 9, 11, 8, 0, 0));
    EXPECT_EQ(info.Keywords, u"holiday");
    EXPECT_EQ(ptpFreeObjectInfo(&info), 0);
    // After the release both optional strings are empty.
    EXPECT_FALSE(info.Filename || info.Keywords);
    EXPECT_EQ(ptpFreeObjectInfo(nullptr), kPtpErrArgument);
}

TEST(PtpPack, UnpackObjectInfoCutAnywhere) {
    const Bytes whole = ObjectInfoDataset();
    // Inside the fixed part (and right after it): -1; inside a string:
    // the count runs past the end; a dataset that ends with Keywords is whole.
    for (size_t n = 1; n <= whole.size(); ++n) {
        // Every prefix of the dataset, from one byte up to all of it.
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        PTPObjectInfo info;
        const int64_t rc = unpackObjectInfo(cut, &info);
        // At exactly kFixedSize the fixed part fits, but Filename gets an empty span, which is an
        // argument error.
        if (n <= ObjectInfoWire::kFixedSize)
            EXPECT_EQ(rc, kPtpErrArgument) << n;
        else if (n < whole.size())
            EXPECT_TRUE(rc == kPtpErrShortDataset || rc == kPtpErrArgument) << n;
        else
            EXPECT_EQ(rc, static_cast<int64_t>(n));
        if (rc < 0) {
            // Any failure, even one after Filename was read, leaves no strings.
            EXPECT_FALSE(info.Filename || info.Keywords) << n;
        }
    }
    PTPObjectInfo info;
    EXPECT_EQ(unpackObjectInfo({}, &info), kPtpErrArgument);
    EXPECT_EQ(unpackObjectInfo(whole, nullptr), kPtpErrArgument);
}

TEST(PtpPack, UnpackObjectInfoStrings) {
    struct Case {
        Bytes filename;  // the raw Filename string
        int64_t result;  // kept as a flag: < 0 for a failure
        PTPString out;
    };
    const Case kCases[] = {
        {{0x00}, 0, std::nullopt},
        {{0x01, 0, 0}, 0, u""},
        {{0x03, 'a', 0, '.', 0, 'j', 0}, 0, u"a.j"},
        {{0x20, 'a', 0}, kPtpErrShortDataset, std::nullopt},
    };
    for (const auto& c : kCases) {
        PtpPacker p;
        // The fixed part is taken from a full dataset and followed by the raw Filename bytes under
        // test.
        p.Bytes(std::span<const uint8_t>(ObjectInfoDataset().data(), ObjectInfoWire::kFixedSize)).Bytes(c.filename);
        // Only the successful cases get the dates and Keywords after Filename; the failing case
        // ends inside its own string.
        if (c.result == 0) p.String(u"").String(u"").String(u"");
        PTPObjectInfo info;
        // A count of 0x20 needs 65 bytes of the 3 given, so the fourth case fails and Filename is
        // left unset.
        const int64_t rc = unpackObjectInfo(p.bytes(), &info);
        if (c.result == 0)
            EXPECT_EQ(rc, static_cast<int64_t>(p.bytes().size()));
        else
            EXPECT_EQ(rc, c.result);
        EXPECT_EQ(info.Filename, c.out);
    }
}

}  // namespace
