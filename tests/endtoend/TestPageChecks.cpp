// The test page's checks of what the printer received.
#include "TestPageChecks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>

#include "Apps/QRNTPA/testpage/PrintTestPage.h"
#include "Machine/spooler/JobQueue.h"
#include "Machine/spooler/JobServer.h"
#include "Machine/spooler/SpoolerServer.h"
#include "Machine/spooler/SpoolerService.h"
#include "Machine/tool/PrintQueue.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/DcRecorder.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/ipc/IpcInProcessTransport.h"
#include "Platform/print/SpoolFile.h"
#include "Platform/spooler/SpoolerClient.h"

namespace {

constexpr int kWidth = kPageWidth;
constexpr int kHeight = kPageHeight;
constexpr size_t kPlaneBytes = size_t(kWidth) * kHeight;

// The test page as its drawing calls paint it on a white page of the
// printer's size, drawn here with a spooler of this process on the same
// machine (the daemons are gone by then): what the printer must have got.
std::vector<uint32_t> ReferencePage() {
    SpoolerService service;
    JobQueue jobs(service);
    JobServer jobServer(jobs);
    SpoolerServer server(service);
    server.SetJobHandler(&jobServer);
    std::mutex lock;
    std::vector<uint8_t> spooled;
    jobs.SetDocumentProcessor(SpoolFile::kDatatype, [&](const JobRecord&, std::span<const uint8_t> document,
                                                        std::vector<uint8_t>& output) -> DWORD {
        std::lock_guard guard(lock);
        spooled.assign(document.begin(), document.end());
        output.assign({0});
        return ERROR_SUCCESS;
    });
    SetSpoolerTransport(std::make_shared<IpcInProcessTransport>(server));
    const std::u16string queue(kQueueName);
    const int printed = PrintTestPage(queue.c_str());
    SetSpoolerTransport(nullptr);
    EXPECT_EQ(printed, 1);
    const auto doc = ReadSpoolDocument(spooled);
    EXPECT_TRUE(doc && doc->pages.size() == 1);
    if (!doc || doc->pages.size() != 1) return {};

    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP page = CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, page);
    const RECT all{0, 0, kWidth, kHeight};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    for (const auto& call : doc->pages[0].calls) PlayDrawCall(dc, call);
    std::vector<uint32_t> pixels(kPlaneBytes);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) pixels[size_t(y) * kWidth + x] = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteObject(page);
    DeleteDC(dc);
    return pixels;
}

}  // namespace

// The ink the printer gets for a pixel of the page: this model's pages go
// out turned by 180 degrees, and no colour table is chosen on a new queue.
std::array<uint8_t, 3> InkAt(const ReceivedCopy& copy, int x, int y) {
    const size_t at = size_t(kHeight - 1 - y) * kWidth + size_t(kWidth - 1 - x);
    return {copy.planes[0][at], copy.planes[1][at], copy.planes[2][at]};
}


std::optional<ReceivedCopy> CheckTestPageRecords(const std::vector<uint8_t>& received) {
    EXPECT_EQ(received.size(), 6'948'912u);
    if (received.size() != 6'948'912u) return std::nullopt;
    const uint8_t pageHeader[12] = {0x30, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(received.data(), pageHeader, 12), 0);
    for (uint8_t plane = 0; plane < 3; ++plane) {
        const uint8_t planeHeader[12] = {0x30, 0x01, plane, 0x00, 0x00, 0x58, 0x23, 0x00, 0, 0, 0, 0};
        const size_t at = 12 + plane * (12 + kPlaneBytes);
        EXPECT_EQ(std::memcmp(received.data() + at, planeHeader, 12), 0) << int(plane);
    }
    std::string error;
    const auto stream = ParseReceivedStream(received, error);
    EXPECT_TRUE(stream) << error;
    if (!stream) return std::nullopt;
    EXPECT_EQ(stream->copies.size(), 1u);
    EXPECT_EQ(stream->endDocBlocks, 0);
    if (stream->copies.size() != 1) return std::nullopt;
    return stream->copies[0];
}

void CheckTestPageProbes(const ReceivedCopy& copy) {
    // The colour bars where the page puts them, ink = 255 - colour.
    const struct {
        int x, y;
        std::array<uint8_t, 3> ink;
    } probes[] = {
        {600, 40, {145, 0, 0}},      // the light cyan band (110, 255, 255)
        {60, 120, {145, 0, 0}},      // its second row
        {300, 120, {0, 0, 0}},       // a gap in it: white paper
        {550, 320, {0, 0, 255}},     // the yellow patch
        {620, 320, {0, 255, 0}},     // magenta
        {700, 320, {255, 0, 0}},     // cyan
        {260, 500, {0, 0, 0}},       // the left grey scale: white...
        {260, 580, {13, 13, 13}},    // 242
        {260, 660, {61, 61, 61}},    // 194
        {260, 740, {125, 125, 125}}, // 130
        {260, 820, {179, 179, 179}}, // 76
        {260, 900, {221, 221, 221}}, // 34
        {260, 980, {255, 255, 255}}, // ...to black
        {980, 500, {255, 255, 255}}, // the right one from black
        {980, 980, {0, 0, 0}},       // to white
        {50, 600, {45, 0, 0}},       // a pale cyan side band (210, 255, 255)
        {600, 1800, {95, 95, 95}},   // the grey panel (160, 160, 160)
        {700, 1300, {255, 255, 255}},// a black block
        {300, 1415, {0, 0, 0}},      // the white line in the other
    };
    for (const auto& p : probes) EXPECT_EQ(InkAt(copy, p.x, p.y), p.ink) << p.x << "," << p.y;

}

void CheckTestPageDots(const ReceivedCopy& copy) {
    const std::vector<uint32_t> page = ReferencePage();
    ASSERT_EQ(page.size(), kPlaneBytes);
    size_t differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const COLORREF c = page[size_t(y) * kWidth + x];
            const std::array<uint8_t, 3> ink{static_cast<uint8_t>(255 - GetRValue(c)),
                                             static_cast<uint8_t>(255 - GetGValue(c)),
                                             static_cast<uint8_t>(255 - GetBValue(c))};
            if (InkAt(copy, x, y) != ink && differing++ < 5) ADD_FAILURE() << "dot " << x << "," << y;
        }
    EXPECT_EQ(differing, 0u);
}
