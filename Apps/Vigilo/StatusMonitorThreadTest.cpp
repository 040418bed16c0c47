// The printer watcher on its thread against the spooler of the whole print
// path: which printers get a status window, the test print of a printer
// added while it runs, deletions, the end on WM_QUIT, the bounds of its wait
// and what it reads from a notification.
#include <chrono>
#include <set>
#include <thread>

#include "Apps/Vigilo/CStatusMonitorApp.h"
#include "Apps/Vigilo/StatusMonitorFixture.h"
#include "Apps/Vigilo/StatusMonitorThread.h"
#include "Common/Headers/PrinterData.h"
#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/module/Module.h"
#include "Platform/shell/CommandLine.h"
#include "Platform/shell/ShellExecute.h"
#include "Platform/sync/Wait.h"

namespace {

using namespace std::chrono_literals;

constexpr char kOwnDeviceId[] = "MFG:Varnel;MDL:Photo Printer 770;CMD:VPP;CLS:PRINTER;CCP:1;PUR:30;SER:VPP77000099;";
constexpr char kOtherDeviceId[] = "MFG:Acme;MDL:Laser 9;CMD:PCL;CLS:PRINTER;";

// Waits in real time, looking every millisecond, for a state that shows in
// no window (the spooler's counts, a thread's end).
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
    for (auto deadline = std::chrono::steady_clock::now() + limit; !condition();) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

bool Ended(HANDLE thread) {
    DWORD code = 0;
    return GetExitCodeThread(thread, &code) && code != STILL_ACTIVE;
}

class PrinterWatcher : public StatusMonitorFixture {
protected:
    void SetUp() override {
        MakeMachine();
        for (const char* file : {"QRN.xml", "QRNIDs.xml"})
            std::filesystem::copy_file(std::filesystem::path(QRN_DATA_DIR) / file,
                                       m_machine->root.drive() / "WINDOWS" / "system32" / file,
                                       std::filesystem::copy_options::overwrite_existing);
        ClearRecordedShellExecuteRequests();
        m_handlesBefore = m_machine->service->OpenHandles();
        m_watchesBefore = m_machine->service->OpenChangeWatches();
    }
    void TearDown() override {
        StopWatcher();
        StatusMonitorFixture::TearDown();
    }

    template <class Watcher = StatusMonitorThread>
    Watcher& StartWatcher() {
        auto watcher = std::make_unique<Watcher>();
        Watcher& w = *watcher;
        EXPECT_TRUE(watcher->CreateThread());
        m_watcher = std::move(watcher);
        return w;
    }
    // Posts WM_QUIT as the application does at its end and waits for the thread.
    void StopWatcher() {
        if (!m_watcher) return;
        m_watcher->PostThreadMessage(WM_QUIT, 0, 0);
        EXPECT_TRUE(Eventually([&] { return Ended(m_watcher->m_hThread); })) << "the watcher did not end";
        if (Ended(m_watcher->m_hThread)) m_watcher.reset();
    }

    static void AddQueue(const std::u16string& name, const char* deviceId) {
        std::u16string port = PrintPath::kPort, driver = u"Varnel Photo Printer 770";
        PRINTER_INFO_2W info{};
        info.pPrinterName = const_cast<char16_t*>(name.c_str());
        info.pPortName = port.data();
        info.pDriverName = driver.data();
        HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(h, nullptr) << GetLastError();
        ClosePrinter(h);
        if (deviceId) {
            ASSERT_EQ(PrinterData(name.c_str()).SetDeviceId(deviceId), 0);
        }
    }
    static void DeleteQueue(const std::u16string& name) {
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE h = nullptr;
        ASSERT_TRUE(OpenPrinterW(name.c_str(), &h, &all));
        EXPECT_TRUE(DeletePrinter(h));
        ClosePrinter(h);
    }

    static std::u16string StatusCaption(const std::u16string& printer) {
        return FormatW(PackText(731), {FormatArg(printer.c_str())});
    }
    static HWND StatusWindow(const std::u16string& printer) { return Automation::FindTopWindow(StatusCaption(printer)); }
    static bool WaitForWindow(const std::u16string& printer, bool present) {
        return Automation::WaitUntil([&] { return (StatusWindow(printer) != nullptr) == present; }, 20s);
    }

    // The printers the test print program was started for, in order.
    static std::vector<std::u16string> TestPrints() {
        std::vector<std::u16string> printers;
        for (const auto& r : RecordedShellExecuteRequests()) {
            EXPECT_EQ(r.file, StatusMonitorThread::ProgramFolder() + u"QRNTPA.exe");
            EXPECT_EQ(r.verb, u"open");
            EXPECT_EQ(r.directory, u"");
            EXPECT_EQ(r.showCommand, SW_SHOW);
            printers.push_back(r.parameters);
        }
        return printers;
    }

    // The watcher's own handles: the print server, then each watched printer.
    testing::AssertionResult HoldsHandles(size_t printers, size_t watches) {
        const bool held = Eventually([&] {
            return m_machine->service->OpenHandles() == m_handlesBefore + printers &&
                   m_machine->service->OpenChangeWatches() == m_watchesBefore + watches;
        });
        if (held) return testing::AssertionSuccess();
        return testing::AssertionFailure() << m_machine->service->OpenHandles() - m_handlesBefore << " handles and "
                                           << m_machine->service->OpenChangeWatches() - m_watchesBefore
                                           << " notifications";
    }

    std::unique_ptr<StatusMonitorThread> m_watcher;
    size_t m_handlesBefore = 0;
    size_t m_watchesBefore = 0;
};

TEST_F(PrinterWatcher, WatchesThePrintersOfTheModelAndFollowsAdditionsAndDeletions) {
    AddQueue(u"Acme Laser", kOtherDeviceId);
    AddQueue(u"No device ID", nullptr);
    StartWatcher();
    ASSERT_TRUE(WaitForWindow(PrintPath::kPrinterName, true));
    // The server and the one printer of the model; nothing is test-printed at start-up.
    ASSERT_TRUE(HoldsHandles(2, 2));
    EXPECT_EQ(StatusWindow(u"Acme Laser"), nullptr);
    EXPECT_EQ(StatusWindow(u"No device ID"), nullptr);
    EXPECT_TRUE(TestPrints().empty());

    // A queue of the model whose device ID comes after the queue, as its
    // language monitor's does: taken up once the ID resolves.
    AddQueue(u"Photo 770 upstairs", nullptr);
    ASSERT_EQ(PrinterData(u"Photo 770 upstairs").SetDeviceId(kOwnDeviceId), 0);
    ASSERT_TRUE(WaitForWindow(u"Photo 770 upstairs", true));
    ASSERT_TRUE(HoldsHandles(3, 3));
    ASSERT_TRUE(Eventually([] { return !TestPrints().empty(); }));
    EXPECT_EQ(TestPrints(), std::vector<std::u16string>{u"\"Photo 770 upstairs\""});

    // Another model's queue changes nothing.
    AddQueue(u"Acme Laser 2", kOtherDeviceId);
    EXPECT_TRUE(HoldsHandles(3, 3));
    EXPECT_EQ(StatusWindow(u"Acme Laser 2"), nullptr);

    // Deleting a watched printer ends its window and lets its handles go;
    // deleting another changes nothing.
    DeleteQueue(u"Photo 770 upstairs");
    ASSERT_TRUE(WaitForWindow(u"Photo 770 upstairs", false));
    EXPECT_TRUE(HoldsHandles(2, 2));
    DeleteQueue(u"Acme Laser");
    EXPECT_TRUE(HoldsHandles(2, 2));
    EXPECT_NE(StatusWindow(PrintPath::kPrinterName), nullptr);
    EXPECT_EQ(TestPrints().size(), 1u);

    // WM_QUIT ends every window and lets every handle go.
    StopWatcher();
    EXPECT_EQ(m_watcher, nullptr);
    EXPECT_EQ(StatusWindow(PrintPath::kPrinterName), nullptr);
    EXPECT_TRUE(HoldsHandles(0, 0));
}

TEST_F(PrinterWatcher, APrinterDeletedAndAddedAgainGetsANewWindowAndANewTestPrint) {
    StartWatcher();
    ASSERT_TRUE(WaitForWindow(PrintPath::kPrinterName, true));
    AddQueue(u"Photo 770 B", kOwnDeviceId);
    ASSERT_TRUE(WaitForWindow(u"Photo 770 B", true));
    const HWND first = StatusWindow(u"Photo 770 B");
    // Both changes may reach the watcher in one report.
    DeleteQueue(u"Photo 770 B");
    AddQueue(u"Photo 770 B", kOwnDeviceId);
    ASSERT_TRUE(Automation::WaitUntil([&] { return !IsWindow(first) && StatusWindow(u"Photo 770 B"); }, 20s));
    EXPECT_TRUE(HoldsHandles(3, 3));
    ASSERT_TRUE(Eventually([] { return TestPrints().size() == 2; }));
    EXPECT_EQ(TestPrints(), (std::vector<std::u16string>{u"\"Photo 770 B\"", u"\"Photo 770 B\""}));
}

TEST_F(PrinterWatcher, TheWaitNeverHoldsMoreThan63HandlesAndDeletedPrintersGiveTheirsBack) {
    StartWatcher();
    ASSERT_TRUE(WaitForWindow(PrintPath::kPrinterName, true));
    // Added one after another, many more printers than one wait can watch,
    // each deleted again: the watcher lets each one's handles go.
    for (int i = 0; i < 70; ++i) {
        const std::u16string name = Utf8ToUtf16("Photo 770 #" + std::to_string(i));
        AddQueue(name, kOwnDeviceId);
        ASSERT_TRUE(WaitForWindow(name, true)) << i;
        DeleteQueue(name);
        ASSERT_TRUE(WaitForWindow(name, false)) << i;
    }
    EXPECT_TRUE(HoldsHandles(2, 2));
    EXPECT_TRUE(Eventually([] { return TestPrints().size() == 70; }));

    // 64 printers at once, more than a notification's information holds
    // (it then says it dropped some): every one gets its window; beyond 62
    // printers a printer is watched through the server's notification only.
    std::vector<std::u16string> names;
    for (int i = 0; i < 64; ++i) names.push_back(Utf8ToUtf16("Photo 770 at once #" + std::to_string(i)));
    for (const auto& name : names) AddQueue(name, kOwnDeviceId);
    for (const auto& name : names) ASSERT_TRUE(WaitForWindow(name, true)) << Utf16ToUtf8(name);
    EXPECT_TRUE(HoldsHandles(66, 63));
    EXPECT_TRUE(Eventually([] { return TestPrints().size() == 70 + 64; }));
    for (const auto& name : names) DeleteQueue(name);
    for (const auto& name : names) ASSERT_TRUE(WaitForWindow(name, false)) << Utf16ToUtf8(name);
    EXPECT_TRUE(HoldsHandles(2, 2));
}

TEST_F(PrinterWatcher, AfterTheSpoolerRestartsItWatchesItsPrintersAgainAndTakesUpNewQueues) {
    StartWatcher();
    ASSERT_TRUE(WaitForWindow(PrintPath::kPrinterName, true));
    ASSERT_TRUE(HoldsHandles(2, 2));
    const HWND before = StatusWindow(PrintPath::kPrinterName);

    // The spooler restarts: every handle and watch of the watcher's is gone
    // with the old connection. A queue of the model comes before the watcher
    // has its watch back.
    m_machine->transport->Reconnect();
    const size_t watchesLeft = m_machine->service->OpenChangeWatches();
    // (Its windows' polls hold handles of their own, so only the watches are counted.)
    auto watches = [&](size_t n) { return Eventually([&] { return m_machine->service->OpenChangeWatches() == watchesLeft + n; }); };
    AddQueue(u"Photo 770 meanwhile", kOwnDeviceId);
    // The watch is tried again on the clock: the printer gets a new handle
    // and a new window, and the new queue its own.
    ASSERT_TRUE(Eventually([&] {
        m_machine->clock.Advance(StatusMonitorThread::kRecheckMs);
        return !IsWindow(before) && StatusWindow(PrintPath::kPrinterName) && StatusWindow(u"Photo 770 meanwhile");
    }));
    EXPECT_TRUE(watches(3));
    // Its window polls the printer through the new handle: the tray icon is back.
    ASSERT_TRUE(Eventually([&] {
        m_machine->clock.Advance(CPrintStatusDialog::kStatusTimerPeriodMs);
        for (const auto& icon : TrayIcons())
            if (icon.hwnd == StatusWindow(PrintPath::kPrinterName)) return true;
        return false;
    }));
    EXPECT_TRUE(TestPrints().empty());

    // Queues added now are reported again, with their test print.
    AddQueue(u"Photo 770 after", kOwnDeviceId);
    ASSERT_TRUE(WaitForWindow(u"Photo 770 after", true));
    EXPECT_TRUE(watches(4));
    ASSERT_TRUE(Eventually([] { return !TestPrints().empty(); }));
    EXPECT_EQ(TestPrints(), std::vector<std::u16string>{u"\"Photo 770 after\""});
}

// A wait that fails for a reason no handle shows.
class FailingWaitWatcher : public StatusMonitorThread {
public:
    std::atomic<int> waits{0};

protected:
    DWORD WaitForChanges(DWORD, const HANDLE*, DWORD) override {
        ++waits;
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
};

TEST_F(PrinterWatcher, AFailingWaitPausesInsteadOfSpinningAndStillEndsOnWmQuit) {
    auto& watcher = StartWatcher<FailingWaitWatcher>();
    ASSERT_TRUE(WaitForWindow(PrintPath::kPrinterName, true));
    ASSERT_TRUE(Eventually([&] { return watcher.waits.load() >= 1; }));
    // After each failed wait the watcher pauses on the clock, so it cannot
    // wait again before the clock has moved on by the pause.
    int advances = 0;
    ASSERT_TRUE(Eventually([&] {
        m_machine->clock.Advance(StatusMonitorThread::kFailedWaitPauseMs);
        ++advances;
        return watcher.waits.load() >= 4;
    }));
    EXPECT_LE(watcher.waits.load(), advances + 1);
    // The pause answers messages: WM_QUIT ends the watcher without the clock moving.
    StopWatcher();
    EXPECT_EQ(m_watcher, nullptr);
    EXPECT_EQ(StatusWindow(PrintPath::kPrinterName), nullptr);
}

TEST(StatusMonitorApp, RunsOncePerMachineUser) {
    ScopedMachineRoot root;
    auto first = std::make_unique<CStatusMonitorApp>();
    ASSERT_TRUE(first->InitInstance());
    {
        CStatusMonitorApp second;
        EXPECT_FALSE(second.InitInstance());
    }
    // The mark goes with the program that held it.
    first.reset();
    CStatusMonitorApp third;
    EXPECT_TRUE(third.InitInstance());
}

TEST(StatusMonitorPaths, TheProgramsAreLookedForBesideTheExecutable) {
    ScopedMachineRoot root;
    const struct {
        std::u16string module, folder;
    } cases[] = {
        {u"C:\\Program Files\\Varnel\\Vigilo.exe", u"C:\\Program Files\\Varnel\\"},
        {u"D:\\Tools\\monitor.exe", u"D:\\Tools\\"},
        {u"C:\\Vigilo.exe", u"C:\\"},
    };
    for (const auto& c : cases) {
        SetMainModuleFileName(c.module);
        EXPECT_EQ(StatusMonitorThread::ProgramFolder(), c.folder) << Utf16ToUtf8(c.module);
    }
    SetMainModuleFileName(u"");
}

TEST(StatusMonitorPaths, TheTestPrintGetsThePrinterNameAsOneArgument) {
    ScopedMachineRoot root;
    SetMainModuleFileName(u"C:\\Program Files\\Varnel\\Vigilo.exe");
    const struct {
        std::u16string printer, parameters;
    } cases[] = {
        {u"Varnel Photo Printer 770", u"\"Varnel Photo Printer 770\""},
        {u"Photo770", u"\"Photo770\""},
        // A quote inside the name cannot end the argument early.
        {u"Photo \"770\" x", u"\"Photo \\\"770\\\" x\""},
    };
    for (const auto& c : cases) {
        ClearRecordedShellExecuteRequests();
        StatusMonitorThread::LaunchTestPrint(c.printer);
        const auto requests = RecordedShellExecuteRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].file, u"C:\\Program Files\\Varnel\\QRNTPA.exe");
        EXPECT_EQ(requests[0].parameters, c.parameters);
        EXPECT_EQ(SplitCommandLine(u"QRNTPA.exe " + requests[0].parameters).at(1), c.printer);
    }
    SetMainModuleFileName(u"");
}

}  // namespace
