// The printer's reading of the job stream: pages counted whole, cut-short
// documents closed by the end block, and malformed records refused.
#include "Machine/devices/printer/JobStreamChecker.h"

#include <gtest/gtest.h>

#include <string_view>

#include "Machine/devices/printer/TestPages.h"

namespace Printer {
namespace {

// Joins the byte vectors, in order, into one stream.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The end-of-document block as bytes, appended after a page to end a document.
const std::vector<uint8_t> kEnd(kEndDocBlock.begin(), kEndDocBlock.end());

TEST(JobStreamChecker, ThePlaneFingerprintIsFnv1aOfEveryByte) {
    struct Case {
        std::string_view bytes;
        uint64_t fingerprint;
    };
    // Known FNV-1a values, and lengths on both sides of a whole word.
    const Case cases[] = {
        {"", 0xcbf29ce484222325ull},          {"a", 0xaf63dc4c8601ec8cull},
        {"foobar", 0x85944171f73967e8ull},    {"chongo w", 0xd1edd10b507344d0ull},
        {"chongo was here!\n", 0x46810940eff5f915ull},
    };
    // Each case goes through PlaneFingerprint. The empty string must give the offset basis
    // unchanged, and the lengths 0, 1, 6, 8 and 17 cover no bytes, a tail only, one exact word,
    // and words plus a tail.
    for (const auto& c : cases) {
        const auto* at = reinterpret_cast<const uint8_t*>(c.bytes.data());
        EXPECT_EQ(PlaneFingerprint(std::span(at, c.bytes.size())), c.fingerprint) << c.bytes;
    }
}

TEST(JobStreamChecker, CountsPagesWhateverTheSplit) {
    const auto a = MakePage(1, 1), b = MakePage(1, 2);
    const auto stream = Concat({a, b});
    // Pieces of 1 MiB, 4096 and 7 bytes split records and planes at different points, and the last
    // case sends the whole stream in one call. Every Feed must take all it is given.
    for (size_t piece : {size_t{1} << 20, size_t{4096}, size_t{7}, stream.size()}) {
        JobStreamChecker c;
        for (size_t at = 0; at < stream.size(); at += piece) {
            const size_t n = std::min(piece, stream.size() - at);
            ASSERT_EQ(c.Feed(std::span(stream.data() + at, n)), n);
        }
        ASSERT_EQ(c.pages().size(), 2u) << piece;
        EXPECT_EQ(c.pages()[0], ExpectedPage(a));
        EXPECT_EQ(c.pages()[1], ExpectedPage(b));
        EXPECT_FALSE(c.pageInProgress());
    }
}

TEST(JobStreamChecker, EndBlockClosesACutShortPage) {
    const auto page = MakePage(0, 5);
    // Through the cyan block and into magenta, then zeros to magenta's end.
    const size_t magentaEnd = 4'632'612;
    // Keeps the page's first 3,000,000 bytes, then pads with zeros to magentaEnd. That offset must
    // equal the page header, two plane headers and two planes, so the end block arrives where the
    // third plane header would be due.
    std::vector<uint8_t> cut(page.begin(), page.begin() + 3'000'000);
    cut.resize(magentaEnd, 0);
    JobStreamChecker c;
    c.Feed(Concat({cut, kEnd}));
    ASSERT_EQ(c.pages().size(), 1u);
    // Two planes were received whole, the second one padded; only the first plane's hash can match
    // the page as made.
    EXPECT_EQ(c.pages()[0].planes, 2);
    EXPECT_EQ(c.pages()[0].planeHash[0], ExpectedPage(page).planeHash[0]);
    EXPECT_EQ(c.documentsEnded(), 1);
    EXPECT_FALSE(c.rejected());
}

TEST(JobStreamChecker, RefusesMalformedRecords) {
    const auto good = MakePage(1, 3);
    struct Case {
        size_t offset;
        uint8_t value;
        const char* why;
    };
    // Each case changes one byte of the first page header (offsets 0 to 11) or of the first plane
    // header (12 to 23). For example, 12 + 2 sets the plane index to 1 where plane 0 is due, and
    // 12 + 4 changes the low byte of the plane size.
    const Case cases[] = {
        {0, 0x31, "does not start with 0x30"},
        {3, 2, "unknown size mode"},
        {5, 1, "must be 0"},
        {12 + 2, 1, "out of order"},
        {12 + 4, 0x65, "size that is not the page's"},
        {12 + 1, 7, "unknown kind"},
    };
    for (const auto& k : cases) {
        auto bad = good;
        bad[k.offset] = k.value;
        JobStreamChecker c;
        // The bad record is not taken, so fewer bytes than were given come back and no page is
        // kept.
        const size_t taken = c.Feed(bad);
        EXPECT_LT(taken, bad.size());
        ASSERT_TRUE(c.rejected()) << k.why;
        EXPECT_NE(c.rejection()->find(k.why), std::string::npos) << *c.rejection();
        EXPECT_TRUE(c.pages().empty());
        // Nothing more is taken until the printer drops the page.
        EXPECT_EQ(c.Feed(good), 0u);
        // DropPage clears the rejection, after which the same checker takes the good page whole.
        c.DropPage();
        EXPECT_EQ(c.Feed(good), good.size());
        EXPECT_EQ(c.pages().size(), 1u);
    }
}

TEST(JobStreamChecker, PageHeaderInsideAPageIsRefused) {
    auto page = MakePage(1, 4);
    // Keeps the page header, the plane 0 header and 100 plane bytes. The zeros then fill plane 0
    // to 1,798,500 bytes, which must be the plane size of size mode 1, so the copied page header
    // lands where plane 1's header is due.
    std::vector<uint8_t> stream(page.begin(), page.begin() + 24 + 100);
    stream.resize(12 + 12 + 1'798'500, 0);
    stream.insert(stream.end(), page.begin(), page.begin() + 12);
    JobStreamChecker c;
    c.Feed(stream);
    ASSERT_TRUE(c.rejected());
    EXPECT_NE(c.rejection()->find("a page header inside a page"), std::string::npos) << *c.rejection();
}

}  // namespace
}  // namespace Printer
