// The rendering plug-in QRNgdi.dll, loaded from the system directory with
// the colour filter beside it, driven through the driver core as the
// spooler's rendering drives it, against a printer of the spooler service.
#include "Machine/spooler/drivercore/DriverCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <tuple>

#include "Common/Headers/PrinterData.h"
#include "Machine/spooler/drivercore/DriverPdev.h"
#include "Machine/spooler/drivercore/PrintTestMachine.h"
#include "Platform/print/PrinterDescription.h"
#include "Platform/spooler/Winspool.h"

namespace {

using namespace PrintTesting;
constexpr int kW = kWidth;
constexpr int kH = kHeight;
constexpr size_t kPlane = kPlaneBytes;
using Lut = Correction;

// The drawings and the pages the printer must get for them, each worked out
// once: the cases print the same few drawings over and over, and every one
// is millions of pixels.
const std::vector<uint32_t>& Drawing(int width, int height, int seed) {
    // These caches take no lock, so they must be filled from one thread. The concurrent test
    // builds its drawing and pages before starting, or after joining, its threads.
    static std::map<std::tuple<int, int, int>, std::vector<uint32_t>> drawings;
    // try_emplace adds an empty entry only on the first request, which is then filled once.
    auto [it, added] = drawings.try_emplace({width, height, seed});
    if (added) it->second = Pattern(width, height, seed);
    return it->second;
}

// The expected bytes of one copy of a page, keyed by every input that changes them.
const std::vector<uint8_t>& Reference(int width, int height, int seed, bool landscape, bool flipped, Lut correction) {
    static std::map<std::tuple<int, int, int, bool, bool, Lut>, std::vector<uint8_t>> pages;
    auto [it, added] = pages.try_emplace({width, height, seed, landscape, flipped, correction});
    if (added) it->second = ExpectedPage(Drawing(width, height, seed), landscape, flipped, correction);
    return it->second;
}

class DriverCoreTest : public ::testing::Test {
protected:
    // Each test gets the printer of its own fresh Machine.
    void SetUp() override { m_printer = m_machine.Printer(); }
    void SetModel(const char* deviceId) { m_machine.SetDeviceId(deviceId); }

    struct Printed {
        std::vector<uint8_t> stream;
        std::vector<BOOL> pages;  // each page's answer
        BOOL startDoc = FALSE;
        BOOL endDoc = FALSE;
        std::vector<ULONG> coreCalls;
        size_t rowsTaken = 0;
    };

    // Prints `pages` pattern pages with the DEVMODE through a fresh core.
    Printed Print(const std::vector<uint8_t>& devmode, int pages, DriverCoreOptions options = {},
                  std::function<DWORD(size_t, DWORD)> accept = nullptr) {
        // If loading or enabling fails, an expectation fails and the partly filled result comes
        // back, so the caller's checks fail as well.
        Printed out;
        DWORD error = 0;
        auto core = DriverCore::Load(options, error);
        EXPECT_TRUE(core) << error;
        if (!core) return out;
        size_t writes = 0;
        // accept(n, count) says how many bytes of the n-th write the sink takes, capped at count.
        // Only the taken bytes are recorded.
        auto sink = [&](const uint8_t* data, DWORD count) {
            const DWORD taken = accept ? std::min(count, accept(writes++, count)) : count;
            out.stream.insert(out.stream.end(), data, data + taken);
            return taken;
        };
        auto pdev = core->EnablePdev(m_printer, kPrinter, devmode, sink, error);
        EXPECT_TRUE(pdev) << error;
        if (!pdev) return out;
        out.startDoc = pdev->StartDoc(u"Test document", 7);
        for (int page = 0; page < pages; ++page) {
            pdev->StartPage();
            // Page p draws the pattern of seed p at the PDEV's page size, so pages differ. The
            // stride is width × 4 for 32-bit pixels.
            const auto& px = Drawing(pdev->PageWidth(), pdev->PageHeight(), page);
            out.pages.push_back(pdev->SendPage(px.data(), pdev->PageWidth() * 4));
        }
        out.endDoc = pdev->EndDoc(0);
        out.coreCalls = pdev->CoreCalls();
        out.rowsTaken = pdev->RowsTaken();
        return out;
    }

    Machine m_machine;
    HANDLE m_printer = nullptr;
};

}  // namespace

// Each orientation is printed on both models; the turned model's reference is built flipped.
TEST_F(DriverCoreTest, PagesArriveAsTheJobStreamInEveryOrientation) {
    struct Case {
        const char* what;
        SHORT orientation;
        const char* model;
        bool landscape;
        bool flipped;
    };
    const Case cases[] = {
        {"portrait", DMORIENT_PORTRAIT, kOtherModel, false, false},
        {"landscape", DMORIENT_LANDSCAPE, kOtherModel, true, false},
        {"portrait, turned", DMORIENT_PORTRAIT, kTurnedModel, false, true},
        {"landscape, turned", DMORIENT_LANDSCAPE, kTurnedModel, true, true},
    };
    for (const auto& c : cases) {
        SetModel(c.model);
        const Printed printed = Print(Devmode(c.orientation, 1, nullptr), 1);
        EXPECT_TRUE(printed.startDoc && printed.endDoc) << c.what;
        ASSERT_EQ(printed.pages, std::vector<BOOL>{TRUE}) << c.what;
        // Every case expects the same stream length, so the page's byte count does not depend on
        // orientation.
        ASSERT_EQ(printed.stream.size(), 6'948'912u) << c.what;
        const SIZE page = PrinterPageSize(c.orientation);
        EXPECT_TRUE(printed.stream == Reference(page.cx, page.cy, 0, c.landscape, c.flipped, Lut::eNone))
            << c.what;
        // The plug-in writes the page itself: the core's own page output never runs.
        EXPECT_EQ(std::count(printed.coreCalls.begin(), printed.coreCalls.end(), INDEX_DrvSendPage), 0) << c.what;
    }
}

TEST_F(DriverCoreTest, CopiesAndPagesFollowEachOther) {
    const Printed printed = Print(Devmode(DMORIENT_PORTRAIT, 3, nullptr), 2);
    ASSERT_EQ(printed.pages, (std::vector<BOOL>{TRUE, TRUE}));
    ASSERT_EQ(printed.stream.size(), 6 * kCopyBytes);
    const auto& first = Reference(kW, kH, 0, false, false, Lut::eNone);
    const auto& second = Reference(kW, kH, 1, false, false, Lut::eNone);
    // Each page's copies come together before the next page: AAA then BBB, not ABABAB.
    auto expected = Repeat(first, 3);
    const auto more = Repeat(second, 3);
    expected.insert(expected.end(), more.begin(), more.end());
    EXPECT_TRUE(printed.stream == expected);
    // The second page's header starts after three copies of the first.
    EXPECT_EQ(printed.stream[3 * kCopyBytes], 0x30);
    EXPECT_EQ(printed.stream[3 * kCopyBytes + 1], 0x00);

    // No copies: nothing is written, and the page still succeeds.
    const Printed none = Print(Devmode(DMORIENT_PORTRAIT, 0, nullptr), 1);
    EXPECT_EQ(none.pages, std::vector<BOOL>{TRUE});
    EXPECT_TRUE(none.stream.empty());
}

TEST_F(DriverCoreTest, BandedPagesGiveTheSameStream) {
    DriverCoreOptions banded;
    banded.banded = true;
    banded.bandHeight = 100;  // the last band is a partial one
    for (SHORT orientation : {DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE}) {
        SetModel(kTurnedModel);
        const Printed printed = Print(Devmode(orientation, 2, nullptr), 1, banded);
        ASSERT_EQ(printed.pages, std::vector<BOOL>{TRUE});
        const SIZE page = PrinterPageSize(orientation);
        const auto& expected = Reference(page.cx, page.cy, 0, orientation == DMORIENT_LANDSCAPE, true, Lut::eNone);
        EXPECT_TRUE(printed.stream == Repeat(expected, 2));
        // Every page row reaches FilterGraphics and is taken exactly once, across all bands
        // including the partial last one.
        EXPECT_EQ(printed.rowsTaken, size_t(page.cy));
        EXPECT_EQ(std::count(printed.coreCalls.begin(), printed.coreCalls.end(), INDEX_DrvSendPage), 0);
    }
}

TEST_F(DriverCoreTest, TheNamedTableCorrectsEveryRow) {
    const PrivateDevmode block = Block("QRNDynCC.dll", kSwapTable, 0);
    // The table must be applied on both the whole-page path and the banded path.
    for (bool banded : {false, true}) {
        DriverCoreOptions options;
        options.banded = banded;
        const Printed printed = Print(Devmode(DMORIENT_PORTRAIT, 1, &block), 1, options);
        EXPECT_TRUE(printed.stream == Reference(kW, kH, 0, false, false, Lut::eSwap)) << banded;
    }
}

TEST_F(DriverCoreTest, FilterNamesThatAreNotTheSystemsFilterLoadNothing) {
    struct Case {
        const char* what;
        PrivateDevmode block;
    };
    std::vector<Case> cases = {
        {"no filter", Block("", kSwapTable, 0)},
        {"another library of the system directory", Block("Other.dll", kSwapTable, 0)},
        {"a path", Block("..\\system32\\QRNDynCC.dll", kSwapTable, 0)},
        {"a table with a path", Block("QRNDynCC.dll", "C:\\WINDOWS\\system32\\swap.tli", 0)},
        {"a table named ..", Block("QRNDynCC.dll", "..", 0)},
        {"no table", Block("QRNDynCC.dll", "", 0)},
    };
    Case unterminated{"a name without its terminator", Block("QRNDynCC.dll", kSwapTable, 0)};
    // Filling the whole name field with 'A' leaves no terminator; this case too must load nothing
    // and print uncorrected.
    std::memset(unterminated.block.szCcFilter, 'A', sizeof unterminated.block.szCcFilter);
    cases.push_back(unterminated);
    for (const auto& c : cases) {
        const Printed printed = Print(Devmode(DMORIENT_PORTRAIT, 1, &c.block), 1);
        EXPECT_TRUE(printed.stream == Reference(kW, kH, 0, false, false, Lut::eNone)) << c.what;
        // Confirms that no library named in a block was loaded.
        EXPECT_EQ(GetModuleHandleW(u"Other.dll"), nullptr) << c.what;
    }
}

TEST_F(DriverCoreTest, AForeignOrInvalidBlockGivesThePrintersDefaults) {
    // The printer's defaults name the filter and the table.
    PrinterData data(m_printer);
    ASSERT_EQ(data.SetCcFilter("QRNDynCC.dll"), 0);
    ASSERT_EQ(data.SetCcFilterData(kSwapTable), 0);
    ASSERT_EQ(data.SetCcIndex(1), 0);
    PrivateDevmode foreign = Block("Other.dll", "evil.tli", 1);
    // The altered signature makes the block foreign, index 77 makes it invalid, and null means no
    // block. All three must fall back to the printer's defaults, which select the swap table.
    foreign.dwSignature = 0x1234;
    PrivateDevmode badIndex = Block("Other.dll", "evil.tli", 1);
    badIndex.dwCcIndex = 77;
    const std::vector<const PrivateDevmode*> blocks = {&foreign, &badIndex, nullptr};
    for (const PrivateDevmode* block : blocks) {
        const Printed printed = Print(Devmode(DMORIENT_PORTRAIT, 1, block), 1);
        EXPECT_TRUE(printed.stream == Reference(kW, kH, 0, false, false, Lut::eSwap));
        EXPECT_EQ(GetModuleHandleW(u"Other.dll"), nullptr);
    }
}

TEST_F(DriverCoreTest, AShrunkPictureKeepsTheGeometry) {
    const PrivateDevmode block = Block("", "", 1);
    const Printed printed = Print(Devmode(DMORIENT_PORTRAIT, 1, &block), 1);
    ASSERT_EQ(printed.stream.size(), kCopyBytes);
    EXPECT_EQ(printed.stream[3], 0);  // still the full page
    // The rows above and below the picture are blank; the picture sits to the
    // right, a shrunk copy of the drawing.
    const uint8_t* cyan = printed.stream.data() + 24;
    for (int row : {0, 317, 1831, 1855}) {
        EXPECT_TRUE(std::all_of(cyan + row * kW, cyan + (row + 1) * kW, [](uint8_t v) { return v == 0; })) << row;
    }
    EXPECT_EQ(cyan[318 * kW + 159], 0);
    const auto& unshrunk = Reference(kW, kH, 0, false, false, Lut::eNone);
    // The shrunk page must differ from the page of the full drawing.
    EXPECT_NE(std::memcmp(printed.stream.data(), unshrunk.data(), unshrunk.size()), 0);
    // Source row 37 of the resized picture lands on row 318: its first pixel
    // blends source pixel (0, 42.7...) of the drawing.
    EXPECT_NE(cyan[318 * kW + 160], 0);
}

TEST_F(DriverCoreTest, AShortSpoolWriteFailsThePage) {
    for (bool banded : {false, true}) {
        DriverCoreOptions options;
        options.banded = banded;
        // The third write (the cyan plane) is cut short.
        const Printed printed = Print(Devmode(DMORIENT_PORTRAIT, 1, nullptr), 1, options,
                                      [](size_t n, DWORD count) { return n == 2 ? count / 2 : count; });
        EXPECT_EQ(printed.pages, std::vector<BOOL>{FALSE}) << banded;
        // Trace: the first two writes pass whole and the third is halved. The expected size means
        // the first two total 24 bytes, and nothing is written after the cut.
        EXPECT_EQ(printed.stream.size(), 24 + kPlane / 2) << banded;
    }
}

TEST_F(DriverCoreTest, ASurfaceOfAnotherFormatPrintsAWhitePage) {
    DriverCoreOptions options;
    // With a 32-bit surface the stream keeps its full size, but the plane checked is all zeros.
    options.surfaceFormat = BMF_32BPP;
    const Printed printed = Print(Devmode(DMORIENT_PORTRAIT, 1, nullptr), 1, options);
    ASSERT_EQ(printed.stream.size(), kCopyBytes);
    EXPECT_TRUE(std::all_of(printed.stream.begin() + 24, printed.stream.begin() + 24 + ptrdiff_t(kPlane),
                            [](uint8_t v) { return v == 0; }));
}

TEST_F(DriverCoreTest, HooksWithoutTheCoresFunctionFail) {
    DriverCoreOptions options;
    // With the core's StartDoc missing, StartDoc fails; with CopyBits missing, the drawing cannot
    // reach the surface. EndDoc is still in the table and succeeds.
    options.withoutFunctions = {INDEX_DrvStartDoc, INDEX_DrvCopyBits};
    const Printed printed = Print(Devmode(DMORIENT_PORTRAIT, 1, nullptr), 1, options);
    EXPECT_FALSE(printed.startDoc);
    // The drawing could not reach the surface: the page reports it.
    EXPECT_EQ(printed.pages, std::vector<BOOL>{FALSE});
    EXPECT_TRUE(printed.endDoc);
}

TEST_F(DriverCoreTest, ThePluginUnloadsCleanly) {
    DWORD error = 0;
    {
        auto core = DriverCore::Load({}, error);
        ASSERT_TRUE(core);
        // After Load, the plug-in holds one reference to the driver interface.
        EXPECT_EQ(core->DriverInterfaceReferences(), 1);
        auto pdev = core->EnablePdev(m_printer, kPrinter, {}, [](const uint8_t*, DWORD n) { return n; }, error);
        ASSERT_TRUE(pdev);
        // An empty DEVMODE gives the defaults: a private block of the expected size and signature,
        // matched by dmDriverExtra.
        EXPECT_EQ(pdev->PrivateBlock().dwSize, kPrivateDevmodeSize);
        EXPECT_EQ(pdev->PrivateBlock().dwSignature, kOemSignature);
        EXPECT_EQ(pdev->PublicDevmode().dmDriverExtra, kPrivateDevmodeSize);
        EXPECT_NE(GetModuleHandleW(u"QRNgdi.dll"), nullptr);
    }
    // Leaving the scope destroys the PDEV and then the core, which must unload both the plug-in
    // and the filter module.
    EXPECT_EQ(GetModuleHandleW(u"QRNgdi.dll"), nullptr);
    EXPECT_EQ(GetModuleHandleW(u"QRNDynCC.dll"), nullptr);

    DriverCoreOptions missing;
    missing.pluginFile = u"Missing.dll";
    EXPECT_FALSE(DriverCore::Load(missing, error));
    EXPECT_EQ(error, ERROR_MOD_NOT_FOUND);
    DriverCoreOptions notAPlugin;
    notAPlugin.pluginFile = u"QRNDynCC.dll";
    // A library without DllGetClassObject fails with ERROR_PROC_NOT_FOUND.
    EXPECT_FALSE(DriverCore::Load(notAPlugin, error));
    EXPECT_EQ(error, ERROR_PROC_NOT_FOUND);
}

TEST_F(DriverCoreTest, ConcurrentDocumentsEachKeepTheirTable) {
    // One filter serves the process; two documents with different tables
    // printed at once must each come out with their own.
    const PrivateDevmode swapped = Block("QRNDynCC.dll", kSwapTable, 0);
    const auto& swappedPage = Reference(kW, kH, 0, false, false, Lut::eSwap);
    const PrivateDevmode same = Block("QRNDynCC.dll", "same.tli", 0);
    DWORD error = 0;
    auto core = DriverCore::Load({}, error);
    ASSERT_TRUE(core);
    struct Job {
        std::vector<uint8_t> stream;
        std::unique_ptr<DriverPdev> pdev;
    };
    // Both jobs share one core and plug-in; each job's sink appends only to its own stream.
    Job jobs[2];
    for (int i = 0; i < 2; ++i) {
        jobs[i].pdev = core->EnablePdev(
            m_printer, kPrinter, Devmode(DMORIENT_PORTRAIT, 1, i == 0 ? &swapped : &same),
            [&stream = jobs[i].stream](const uint8_t* d, DWORD n) {
                stream.insert(stream.end(), d, d + n);
                return n;
            },
            error);
        ASSERT_TRUE(jobs[i].pdev);
        jobs[i].pdev->StartDoc(u"doc", DWORD(i + 1));
    }
    const auto& px = Drawing(kW, kH, 0);
    std::vector<std::thread> threads;
    for (auto& job : jobs) {
        // Each thread prints three pages on its own PDEV while the other does the same.
        threads.emplace_back([&job, &px] {
            for (int page = 0; page < 3; ++page) {
                job.pdev->StartPage();
                job.pdev->SendPage(px.data(), kW * 4);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_TRUE(jobs[0].stream == Repeat(swappedPage, 3));
    // The table "same.tli" must give the identity correction, unaffected by the other job's swap
    // table.
    EXPECT_TRUE(jobs[1].stream == Repeat(Reference(kW, kH, 0, false, false, Lut::eIdentity), 3));
    // The documents end only after both threads have joined.
    for (auto& job : jobs) job.pdev->EndDoc(0);
}
