#include "Machine/tool/ReceivedStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "Platform/gdi/Gdi.h"
#include "Windows/RenderPlugin/JobStreamWire.h"

namespace {

constexpr uint32_t kPlane = JobStream::kFullPagePlaneBytes;

// One full-size copy whose planes hold `c`, `m` and `y` everywhere but
// pixel 0 of each plane, which holds its index.
std::vector<uint8_t> Copy(uint8_t c, uint8_t m, uint8_t y) {
    std::vector<uint8_t> s(JobStream::CopyBytes(kPlane), 0);
    s[0] = 0x30;
    size_t at = 12;
    const uint8_t ink[3] = {c, m, y};
    for (uint8_t p = 0; p < 3; ++p) {
        s[at] = 0x30;
        s[at + 1] = 0x01;
        s[at + 2] = p;
        std::memcpy(&s[at + 4], &kPlane, 4);
        at += 12;
        std::memset(&s[at], ink[p], kPlane);
        s[at] = p;
        at += kPlane;
    }
    return s;
}

TEST(ReceivedStream, SplitsCopiesAndEndOfDocumentBlocks) {
    auto bytes = Copy(10, 20, 30);
    const auto second = Copy(40, 50, 60);
    bytes.insert(bytes.end(), second.begin(), second.end());
    bytes.insert(bytes.end(), kEndDocBlock.begin(), kEndDocBlock.end());
    std::string error;
    const auto stream = ParseReceivedStream(bytes, error);
    ASSERT_TRUE(stream) << error;
    ASSERT_EQ(stream->copies.size(), 2u);
    EXPECT_EQ(stream->endDocBlocks, 1);
    EXPECT_EQ(stream->copies[1].width, 1248);
    EXPECT_EQ(stream->copies[1].height, 1856);
    EXPECT_EQ(stream->copies[1].planes[0][1], 40);
    EXPECT_EQ(stream->copies[1].planes[2][0], 2);
    EXPECT_EQ(stream->copies[1].planes[2][1], 60);
}

TEST(ReceivedStream, RefusesWhatBreaksTheRecords) {
    const auto good = Copy(1, 2, 3);
    const struct {
        const char* what;
        size_t offset;        // byte changed
        uint8_t value;
        size_t cutTo;         // 0: not cut
    } cases[] = {
        {"no page header", 0, 0x31, 0},
        {"no page header", 3, 7, 0},   // an unknown size mode
        {"no page header", 9, 1, 0},   // a stray byte in the header's zeros
        {"plane header 0 expected", 12 + 2, 1, 0},
        {"plane header 0 expected", 12 + 5, 0, 0},  // the size is not the page's
        {"plane 2 cut short", 0, 0x30, good.size() - 1},
        {"a record cut short", 0, 0x30, 5},
    };
    for (const auto& c : cases) {
        auto bytes = good;
        bytes[c.offset] = c.value;
        if (c.cutTo) bytes.resize(c.cutTo);
        std::string error;
        EXPECT_FALSE(ParseReceivedStream(bytes, error)) << c.what;
        EXPECT_EQ(error.rfind(c.what, 0), 0u) << error;
    }
    std::string error;
    const auto empty = ParseReceivedStream({}, error);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->copies.empty());
}

TEST(ReceivedStream, ThePictureIsThePlanesInkTakenFromWhite) {
    std::string error;
    const auto stream = ParseReceivedStream(Copy(145, 0, 255), error);
    ASSERT_TRUE(stream);
    const auto png = std::filesystem::temp_directory_path() / ("received-" + std::to_string(getpid()) + ".png");
    ASSERT_TRUE(SaveCopyAsPng(stream->copies[0], png));
    EXPECT_GT(std::filesystem::file_size(png), 8u);
    std::filesystem::remove(png);
    // A copy whose planes do not fill the page is no picture.
    auto broken = stream->copies[0];
    broken.planes[1].pop_back();
    EXPECT_FALSE(SaveCopyAsPng(broken, png));
}

// The sheet as it comes out: a page sent turned by 180 degrees reads
// upright, so the planes' first dot is the picture's last and the row order
// reverses; as received, the planes stand as they are.
TEST(ReceivedStream, ThePaperViewTurnsATurnedPageBack) {
    ReceivedCopy copy;
    copy.width = 3;
    copy.height = 2;
    for (auto& p : copy.planes) p.assign(6, 0);
    copy.planes[0][0] = 255;   // cyan at the planes' first dot: no red there
    copy.planes[2][1] = 200;   // yellow at the second
    struct Case {
        CopyView view;
        size_t cyanDot, yellowDot;
    } cases[] = {{CopyView::eAsReceived, 0, 1}, {CopyView::eOnPaperTurned180, 5, 4}};
    for (const auto& c : cases) {
        const auto bits = CopyPicture(copy, c.view);
        ASSERT_EQ(bits.size(), 24u);
        for (size_t dot = 0; dot < 6; ++dot) {
            EXPECT_EQ(bits[dot * 4 + 2], dot == c.cyanDot ? 0 : 255) << "red at " << dot;
            EXPECT_EQ(bits[dot * 4 + 0], dot == c.yellowDot ? 55 : 255) << "blue at " << dot;
            EXPECT_EQ(bits[dot * 4 + 1], 255) << "green at " << dot;
        }
    }
    copy.planes[2].pop_back();
    EXPECT_TRUE(CopyPicture(copy, CopyView::eOnPaperTurned180).empty());
}

}  // namespace
