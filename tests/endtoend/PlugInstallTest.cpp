// Installing the printer by plugging it in, with separate processes as the
// machine runs them: devicesd and spoolerd as daemons on a machine that setup
// installed without a print queue, `machine printer plug` as the tool runs
// it, whose device installer loads QRNCoIns.dll, which sends the phone list
// and starts QRNTPA.exe on the queue the installation created, where a
// simulated user at the screen prints the test page.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "FreshMachine.h"
#include "Apps/QRNTPA/testpage/TestPageLayout.h"
#include "Machine/desktop/DesktopClient.h"
#include "Machine/spooler/SpoolerServer.h"
#include "Machine/spooler/SpoolerService.h"
#include "Machine/tool/Deliverables.h"
#include "Machine/tool/MachineLayout.h"
#include "Machine/tool/PrintQueue.h"
#include "Machine/tool/PrintRun.h"
#include "Machine/tool/ServiceDaemon.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/ipc/IpcInProcessTransport.h"
#include "Platform/registry/Registry.h"
#include "Platform/spooler/PrinterHandle.h"
#include "Platform/spooler/SpoolerClient.h"
#include "Platform/spooler/Winspool.h"
#include "ShippedPhoneList.h"
#include "TestPageChecks.h"
#include "Windows/CoInstaller/TestRegistry.h"

namespace {

using namespace std::chrono_literals;
using CoInstaller::test::ForgetUserPrompted;
using CoInstaller::test::UserPrompted;

constexpr char kPrinterDevice[] = "USBPRINT\\VARNELPHOTO_PRINTER_770\\7&2A3B4C5D&0&USB001";

// The entries of the shipped phone file, as the printer stores them.
std::vector<std::u16string> ShippedPhoneEntries() {
    std::vector<std::u16string> entries;
    for (const auto& line : ShippedPhoneListLines()) entries.push_back(Utf8ToUtf16(line));
    return entries;
}

bool QueueExists() {
    HANDLE h = nullptr;
    const std::u16string name(kQueueName);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(name.c_str(), &h, &defaults)) return false;
    ClosePrinter(h);
    return true;
}

bool DeleteQueue() {
    HANDLE h = nullptr;
    const std::u16string name(kQueueName);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(name.c_str(), &h, &defaults)) return false;
    const BOOL deleted = DeletePrinter(h);
    ClosePrinter(h);
    return deleted != FALSE;
}

// The names of the machine's local print queues.
std::vector<std::u16string> LocalQueues() {
    DWORD needed = 0, returned = 0;
    if (EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned) || needed == 0) return {};
    std::vector<BYTE> buffer(needed);
    if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &returned)) return {};
    std::vector<std::u16string> names;
    for (DWORD i = 0; i < returned; ++i) names.emplace_back(reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())[i].pPrinterName);
    return names;
}

class PlugInstall : public ::testing::Test {
protected:
    void SetUp() override {
        InstallReport installed;
        ASSERT_TRUE(CreateInstalledMachine(QRN_DATA_DIR, installed));
        std::error_code ec;
        std::filesystem::create_directories(ReceivedBytesFile().parent_path(), ec);
        std::string error;
        ASSERT_TRUE(m_devices.Start(error)) << error;
        ASSERT_TRUE(m_spooler.Start(error)) << error;
    }
    void TearDown() override {
        m_spooler.Stop();
        m_devices.Stop();
    }

    // `machine printer plug` as the tool runs it.
    ProgramRun Plug(const std::filesystem::path& log = MachineRoot() / "run" / "plug.log") {
        return RunHostTool(QRN_MACHINE_TOOL, {"--root", MachineRoot().string(), "printer", "plug"}, {}, log, 120s);
    }
    // A user at the screen who meets the test print program the
    // co-installer starts and follows `plan` there.
    static std::unique_ptr<UserThread> UserAtTheTestPrint(const std::filesystem::path& log, std::string_view plan = "print") {
        return StartUser("QRNTPA " + std::string(plan), log);
    }
    // The user's lines once it has done its plan.
    static std::vector<std::string> UserLinesWhenDone(UserThread& user, const std::filesystem::path& log) {
        const std::string outcome = user.Finish();
        const auto lines = ReadUserLines(log);
        EXPECT_EQ(outcome, "") << Joined(lines);
        return lines;
    }
    static std::string Joined(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines) text += l + "\n";
        return text;
    }

    ScopedMachineRoot m_root;
    ServiceDaemon m_devices{"devicesd", TheBuildOutputs().devicesd, {ReceivedBytesSetting()}};
    ServiceDaemon m_spooler{"spoolerd", TheBuildOutputs().spoolerd};
};

TEST_F(PlugInstall, PluggingThePrinterIntoAFreshMachineInstallsItAndPrintsTheTestPage) {
    ASSERT_FALSE(QueueExists());
    const auto userLog = MachineRoot() / "run" / "qrntpa-user.log";
    const auto user = UserAtTheTestPrint(userLog);
    const ProgramRun run = Plug();
    ASSERT_TRUE(run.ended) << run.error;
    EXPECT_EQ(run.exitCode, 0u) << Joined(run.userLines);
    EXPECT_EQ(Joined(run.userLines),
              "printer: plugged in\nprinter: installed " + std::string(kPrinterDevice) +
                  " as the print queue \"Varnel Photo Printer 770\", co-installer QRNCoIns.dll,CoDeviceInstall\n");
    ASSERT_TRUE(QueueExists());

    // The co-installer's test print: the page printed on the new queue.
    bool printed = false;
    const auto job = WaitForJob(kQueueName, TestPageLayout::kDocumentName, 120s, printed);
    ASSERT_TRUE(job);
    EXPECT_TRUE(printed) << JobStatusWords(job->status);
    EXPECT_EQ(job->pagesPrinted, 1u);
    const auto said = UserLinesWhenDone(*user, userLog);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "QRNTPA click 1: OK") << Joined(said);
    EXPECT_NE(Joined(said).find("QRNTPA result: printed\n"), std::string::npos) << Joined(said);

    // The phone list reached the printer once.
    EXPECT_EQ(UserPrompted(), 1u);
    auto show = ShowSimulatedPrinter();
    ASSERT_TRUE(show);
    EXPECT_EQ(show->phoneListsStored, 1u);
    EXPECT_EQ(show->phoneList, ShippedPhoneEntries());
    EXPECT_EQ(show->pagesComplete, 1u);
    EXPECT_TRUE(show->rejections.empty());

    const std::vector<uint8_t> received = ReadReceivedBytes(0);
    EXPECT_EQ(show->bytesTaken, received.size());
    const auto copy = CheckTestPageRecords(received);
    ASSERT_TRUE(copy);
    CheckTestPageProbes(*copy);

    // Plugged in again, the printer has its queue: nothing is installed.
    const ProgramRun again = Plug();
    ASSERT_TRUE(again.ended) << again.error;
    EXPECT_EQ(again.exitCode, 0u);
    EXPECT_EQ(Joined(again.userLines), "printer: plugged in\n");

    // Every dot of the page, drawn here as its drawing calls paint it, with
    // the device ID it was printed with: the daemons are stopped for that.
    m_spooler.Stop();
    m_devices.Stop();
    CheckTestPageDots(*copy);

    // Installed once more (its queue deleted), the printer gets its test
    // page again, but not the phone list: it is sent none, and the printer
    // of the restarted device service still has the one it stored before.
    {
        // The queue goes while the spooler is down (the machine's spooler
        // as setup's uninstaller would meet it in this process).
        SpoolerService service;
        SpoolerServer server(service);
        SetSpoolerTransport(std::make_shared<IpcInProcessTransport>(server));
        EXPECT_TRUE(DeleteQueue());
        SetSpoolerTransport(nullptr);
    }
    std::string error;
    ASSERT_TRUE(m_devices.Start(error)) << error;
    ASSERT_TRUE(m_spooler.Start(error)) << error;
    ASSERT_FALSE(QueueExists());
    const auto secondLog = MachineRoot() / "run" / "qrntpa-user-3.log";
    const auto secondUser = UserAtTheTestPrint(secondLog);
    const ProgramRun second = Plug();
    ASSERT_TRUE(second.ended) << second.error;
    EXPECT_EQ(second.exitCode, 0u) << Joined(second.userLines);
    EXPECT_NE(Joined(second.userLines).find("as the print queue \"Varnel Photo Printer 770\""), std::string::npos)
        << Joined(second.userLines);
    const auto secondJob = WaitForJob(kQueueName, TestPageLayout::kDocumentName, 120s, printed);
    ASSERT_TRUE(secondJob);
    EXPECT_TRUE(printed) << JobStatusWords(secondJob->status);
    EXPECT_EQ(UserLinesWhenDone(*secondUser, secondLog).back(), "QRNTPA click 1: OK");
    show = ShowSimulatedPrinter();
    ASSERT_TRUE(show);
    EXPECT_EQ(show->phoneListsStored, 1u);
    EXPECT_EQ(show->phoneList, ShippedPhoneEntries());
    EXPECT_EQ(show->pagesComplete, 1u);
    EXPECT_EQ(UserPrompted(), 1u);
}

// Plugs started together install the printer as one: the device installer
// runs one installation at a time across the machine's processes, so the
// later ones find the queue and install nothing. Repeated, as the overlap
// of the processes differs from round to round.
TEST_F(PlugInstall, PlugsStartedTogetherInstallThePrinterOnce) {
    constexpr int kRounds = 6;
    constexpr int kPlugs = 3;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(LocalQueues().empty());
        auto before = ShowSimulatedPrinter();
        ASSERT_TRUE(before);
        // The user at the test print program the round starts closes it.
        const auto userLog = MachineRoot() / "run" / ("qrntpa-round-" + std::to_string(round) + ".log");
        const auto user = UserAtTheTestPrint(userLog, "close");
        std::vector<ProgramRun> runs(kPlugs);
        {
            std::vector<std::thread> plugs;
            for (int i = 0; i < kPlugs; ++i)
                plugs.emplace_back([&, i] {
                    runs[i] = Plug(MachineRoot() / "run" / ("plug-" + std::to_string(round) + "-" + std::to_string(i) + ".log"));
                });
            for (auto& plug : plugs) plug.join();
        }
        int installs = 0;
        for (const auto& run : runs) {
            ASSERT_TRUE(run.ended) << run.error;
            EXPECT_EQ(run.exitCode, 0u) << Joined(run.userLines);
            installs += static_cast<int>(std::count_if(run.userLines.begin(), run.userLines.end(), [](const auto& line) {
                return line.starts_with("printer: installed ");
            }));
        }
        EXPECT_EQ(installs, 1);
        EXPECT_EQ(LocalQueues(), std::vector<std::u16string>{std::u16string(kQueueName)});
        const auto after = ShowSimulatedPrinter();
        ASSERT_TRUE(after);
        EXPECT_EQ(after->phoneListsStored, before->phoneListsStored + 1);
        EXPECT_EQ(after->phoneList, ShippedPhoneEntries());
        EXPECT_EQ(UserPrompted(), 1u);
        // One test print program was started, for the one installation: once
        // the user has closed it, none is left on the screen.
        const auto said = UserLinesWhenDone(*user, userLog);
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(std::count(said.begin(), said.end(), "QRNTPA click 1: OK"), 1) << Joined(said);
        EXPECT_EQ(Desktop::WaitUntil([](const std::vector<Desktop::Window>& windows) {
                      return std::none_of(windows.begin(), windows.end(),
                                          [](const Desktop::Window& w) { return w.program == u"QRNTPA.exe"; });
                  }),
                  ERROR_SUCCESS)
            << "a test print program is still open";

        // The next round meets the machine as it was before this one.
        for (const auto& name : LocalQueues()) {
            PrinterHandle queue(name.c_str(), PRINTER_ALL_ACCESS);
            ASSERT_TRUE(queue.get() && DeletePrinter(queue.get()));
        }
        ForgetUserPrompted();
    }
}

}  // namespace
