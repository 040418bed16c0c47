// The print road as the machine runs it: devicesd and spoolerd as daemons,
// QRNTPA.exe started as the co-installer starts it, a simulated user at its
// dialog on the desktop. What the printer received is checked byte for byte against the
// job stream's layout and against the test page itself.
#include <gtest/gtest.h>

#include <fstream>

#include "FreshMachine.h"
#include "Apps/QRNTPA/testpage/TestPageLayout.h"
#include "Machine/tool/Deliverables.h"
#include "Machine/tool/MachineLayout.h"
#include "Machine/tool/PrintQueue.h"
#include "Machine/tool/PrintRun.h"
#include "Machine/tool/ReceivedStream.h"
#include "Machine/tool/ServiceDaemon.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/registry/Registry.h"
#include "Platform/res/Resources.h"
#include "Platform/spooler/Winspool.h"
#include "TestPageChecks.h"

namespace {

using namespace std::chrono_literals;

constexpr int kWidth = kPageWidth;
constexpr int kHeight = kPageHeight;
constexpr DWORD kGerman = 7;

void SetInstallLanguage(DWORD language) {
    HKEY key = nullptr;
    const std::u16string path(kProductKey), name(u"INSTALL_LANGUAGE");
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&language),
                             sizeof language),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// A text of the installed German pack.
std::string German(UINT id) {
    HMODULE pack = LoadResourcePack((std::u16string(kProgramFolder) + u"\\QRNR_Deu.DLL").c_str());
    if (!pack) return "<no pack>";
    WCHAR text[1024] = {};
    LoadStringW(pack, id, text, 1024);
    FreeResourcePack(pack);
    return Utf16ToUtf8(text);
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        InstallReport installed;
        ASSERT_TRUE(CreateInstalledMachine(QRN_DATA_DIR, installed));
        SetInstallLanguage(kGerman);
        std::error_code ec;
        std::filesystem::create_directories(ReceivedBytesFile().parent_path(), ec);
        std::string error;
        ASSERT_TRUE(m_devices.Start(error)) << error;
        ASSERT_TRUE(m_spooler.Start(error)) << error;
        bool added = false;
        ASSERT_EQ(InstallPrintQueue(added), ERROR_SUCCESS);
        ASSERT_TRUE(added);
        // The spooler opens the ports of the queues it has when it starts.
        m_spooler.Stop();
        ASSERT_TRUE(m_spooler.Start(error)) << error;
    }
    void TearDown() override {
        m_spooler.Stop();
        m_devices.Stop();
    }

    ScopedMachineRoot m_root;
    ServiceDaemon m_devices{"devicesd", TheBuildOutputs().devicesd, {ReceivedBytesSetting()}};
    ServiceDaemon m_spooler{"spoolerd", TheBuildOutputs().spoolerd};
};

TEST_F(EndToEnd, TheTestPrintProgramPrintsTheTestPageOnTheSimulatedPrinter) {
    // The program, as the co-installer starts it, with a user at the screen
    // who prints once and closes it.
    const ProgramRun run = RunTestPrintProgram(kQueueName, {}, 120s);
    ASSERT_TRUE(run.started) << run.error;
    ASSERT_TRUE(run.ended) << run.error;
    EXPECT_EQ(run.exitCode, 0u);

    // It spoke the installed language: every text is the German pack's.
    const std::vector<std::string> expected = {
        "QRNTPA window: " + German(800),        "QRNTPA text 1001: " + German(796),
        "QRNTPA text 1002: " + German(797),     "QRNTPA text 1000: " + German(798),
        "QRNTPA text 1003: " + German(799),     "QRNTPA text 2: " + German(741),
        "QRNTPA click 1000: " + German(798),    "QRNTPA progress: " + German(803),
        "QRNTPA buttons while the result shows: disabled",
        "QRNTPA result: printed",               "QRNTPA buttons after the result: enabled",
        "QRNTPA click 2: " + German(741),       "QRNTPA window: " + German(805),
        "QRNTPA text 1005: " + German(799),     "QRNTPA click 1: OK",
    };
    EXPECT_EQ(run.userLines, expected);
    EXPECT_NE(German(796), "Congratulations!");

    // The spooler's word on the job.
    bool printed = false;
    const auto job = WaitForJob(kQueueName, TestPageLayout::kDocumentName, 120s, printed);
    ASSERT_TRUE(job);
    EXPECT_TRUE(printed) << JobStatusWords(job->status);
    EXPECT_EQ(job->pagesPrinted, 1u);
    EXPECT_FALSE(job->status & JOB_STATUS_ERROR);
    const std::string deviceId = QueueDeviceId(kQueueName);
    EXPECT_EQ(deviceId.rfind("MFG:Varnel;MDL:Photo Printer 770;", 0), 0u) << deviceId;

    // The printer's word: one whole page, nothing refused.
    const auto show = ShowSimulatedPrinter();
    ASSERT_TRUE(show);
    EXPECT_EQ(show->pagesComplete, 1u);
    EXPECT_TRUE(show->rejections.empty());

    // The bytes it received, record by record: one copy of one full page.
    const std::vector<uint8_t> received = ReadReceivedBytes(0);
    EXPECT_EQ(show->bytesTaken, received.size());
    const auto copy = CheckTestPageRecords(received);
    ASSERT_TRUE(copy);
    CheckTestPageProbes(*copy);

    // And every dot: the page as its drawing calls paint it.
    m_spooler.Stop();
    m_devices.Stop();
    CheckTestPageDots(*copy);
}

TEST_F(EndToEnd, APhotoPrintsThroughTheSameRoad) {
    // A portrait photo: red above, blue below.
    const auto photo = m_root.path() / "photo.ppm";
    {
        std::ofstream out(photo, std::ios::binary);
        out << "P6\n200 300\n255\n";
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 200; ++x) out.write(y < 150 ? "\xff\x00\x00" : "\x00\x00\xff", 3);
    }
    const ProgramRun run = RunPhotoPrint(TheBuildOutputs().printPhoto, kQueueName, photo, 120s);
    ASSERT_TRUE(run.ended) << run.error;
    EXPECT_EQ(run.exitCode, 0u) << (run.userLines.empty() ? "" : run.userLines[0]);
    bool printed = false;
    const auto job = WaitForJob(kQueueName, u"photo.ppm", 120s, printed);
    ASSERT_TRUE(job);
    EXPECT_TRUE(printed);
    EXPECT_EQ(job->pagesPrinted, 1u);

    std::string error;
    const auto stream = ParseReceivedStream(ReadReceivedBytes(0), error);
    ASSERT_TRUE(stream) << error;
    ASSERT_EQ(stream->copies.size(), 1u);
    // Fitted to the page's height: red ink is cyan-free, blue is yellow-free.
    EXPECT_EQ(InkAt(stream->copies[0], kWidth / 2, kHeight / 4), (std::array<uint8_t, 3>{0, 255, 255}));
    EXPECT_EQ(InkAt(stream->copies[0], kWidth / 2, 3 * kHeight / 4), (std::array<uint8_t, 3>{255, 255, 0}));
}

}  // namespace
