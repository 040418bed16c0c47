// The spooler's queues on a machine that runs: devicesd with the simulated
// printer on USB001 and spoolerd as daemons, the system installed, the
// queues reached through the language monitor. A queue's port is let go
// when the queue is deleted, and a job spooled before the spooler is killed
// prints after it is started again.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "FreshMachine.h"
#include "Machine/devices/printer/TestPages.h"
#include "Machine/tool/DeviceCommands.h"
#include "Machine/tool/PrintQueue.h"
#include "Machine/tool/PrintRun.h"
#include "Machine/tool/ServiceDaemon.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/devices/DeviceProtocol.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/UnixSocketAddress.h"
#include "Platform/spooler/PrinterHandle.h"
#include "Platform/spooler/Winspool.h"
#include "Platform/spooler/WinspoolJobs.h"

namespace {

using namespace std::chrono_literals;

constexpr char kDeviceIdStart[] = "MFG:Varnel;MDL:Photo Printer 770;";

// Asks `what` of the process's /proc status ("Threads", "VmRSS"); -1 when unknown.
long ProcessStatus(pid_t pid, const std::string& what) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(what + ":", 0) != 0) continue;
        std::istringstream value(line.substr(what.size() + 1));
        long n = -1;
        value >> n;
        return n;
    }
    return -1;
}

// Waits (at most `timeout`) until `done` holds.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

bool HasDeviceId() { return QueueDeviceId(kQueueName).rfind(kDeviceIdStart, 0) == 0; }

// Sets or clears an error of the simulated printer, as `machine printer ...` does.
void PrinterCommand(const std::vector<std::string>& words) {
    std::string error;
    auto command = ParseDeviceCommand(words, error);
    ASSERT_TRUE(command) << error;
    IpcSocketClient devices([] { return ServiceSocketPath(kDeviceServiceName); });
    std::ostringstream out, err;
    ASSERT_EQ(RunDeviceCommand(*command, devices, out, err), 0) << err.str();
}

// Starts a document on the queue and writes `bytes` of it; the handle
// stays open (the document may still be spooling) and is answered.
HANDLE Spool(std::u16string document, const std::vector<uint8_t>& bytes, DWORD& job) {
    PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE h = nullptr;
    job = 0;
    if (!OpenPrinterW(std::u16string(kQueueName).c_str(), &h, &use)) return nullptr;
    DOC_INFO_1W doc{document.data(), nullptr, const_cast<LPWSTR>(u"RAW")};
    job = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
    DWORD written = 0;
    if (job && !WritePrinter(h, const_cast<uint8_t*>(bytes.data()), DWORD(bytes.size()), &written)) job = 0;
    return h;
}

// Waits until the queue's job of `document` has printed; then the
// simulated printer as it stands.
std::optional<PrinterShowReply> PrintedJob(std::u16string_view document) {
    bool printed = false;
    const auto report = WaitForJob(kQueueName, document, 60s, printed);
    EXPECT_TRUE(printed) << (report ? JobStatusWords(report->status) : "gone");
    return ShowSimulatedPrinter();
}

class SpoolerQueue : public ::testing::Test {
protected:
    void SetUp() override {
        InstallReport installed;
        ASSERT_TRUE(CreateInstalledMachine(QRN_DATA_DIR, installed));
        std::string error;
        ASSERT_TRUE(m_devices.Start(error)) << error;
        ASSERT_TRUE(m_spooler.Start(error)) << error;
    }
    void TearDown() override {
        m_spooler.Stop();
        m_devices.Stop();
    }

    static DWORD DeleteQueue() {
        PrinterHandle printer(kQueueName, PRINTER_ALL_ACCESS);
        if (!printer.get()) return GetLastError();
        return DeletePrinter(printer.get()) ? ERROR_SUCCESS : GetLastError();
    }

    // The spool files there are now, by name.
    std::vector<std::string> SpoolFiles() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(m_root.path() / "C" / "WINDOWS" / "system32" /
                                                                     "spool" / "PRINTERS",
                                                                 ec))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    ScopedMachineRoot m_root;
    ServiceDaemon m_devices{"devicesd", TheBuildOutputs().devicesd, {ReceivedBytesSetting()}};
    ServiceDaemon m_spooler{"spoolerd", TheBuildOutputs().spoolerd};
};

// A hundred queues added on the printer's port and deleted again: each one
// gets the printer's device ID, the spooler ends with the threads and
// memory it had after the first few, and the next queue prints.
TEST_F(SpoolerQueue, ADeletedQueueLetsGoOfItsPort) {
    constexpr int kCycles = 100;
    constexpr int kWarmUp = 5;
    const pid_t spoolerd = m_spooler.Pid();
    long threads = 0, rssKb = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        bool added = false;
        ASSERT_EQ(InstallPrintQueue(added), ERROR_SUCCESS);
        ASSERT_TRUE(added) << "cycle " << cycle;
        ASSERT_TRUE(WaitUntil(HasDeviceId, 10s)) << "no device ID in cycle " << cycle << ": "
                                                 << QueueDeviceId(kQueueName);
        ASSERT_EQ(DeleteQueue(), ERROR_SUCCESS) << "cycle " << cycle;
        if (cycle + 1 == kWarmUp) {
            threads = ProcessStatus(spoolerd, "Threads");
            rssKb = ProcessStatus(spoolerd, "VmRSS");
            ASSERT_GT(threads, 0);
            ASSERT_GT(rssKb, 0);
        }
    }
    // Generous bounds: a thread that is just ending, the allocator's slack.
    EXPECT_LE(ProcessStatus(spoolerd, "Threads"), threads + 2);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // A sanitizer keeps freed memory aside and adds its own: the resident
    // size tells nothing of the spooler's there.
    EXPECT_LE(ProcessStatus(spoolerd, "VmRSS"), rssKb + 32 * 1024);
#endif

    bool added = false;
    ASSERT_EQ(InstallPrintQueue(added), ERROR_SUCCESS);
    ASSERT_TRUE(WaitUntil(HasDeviceId, 10s)) << QueueDeviceId(kQueueName);
    const auto page = Printer::MakePage(0, 7);
    DWORD job = 0;
    HANDLE h = Spool(u"after the cycles", page, job);
    ASSERT_NE(job, 0u) << GetLastError();
    ASSERT_TRUE(EndDocPrinter(h));
    ClosePrinter(h);
    const auto show = PrintedJob(u"after the cycles");
    ASSERT_TRUE(show);
    EXPECT_EQ(show->pagesComplete, 1u);
    EXPECT_TRUE(show->rejections.empty());
}

// The spooler killed while one job waits on the printer's paper and
// another is still being spooled: once started again it has the first,
// which prints when the paper is back, and nothing of the second.
TEST_F(SpoolerQueue, AJobSpooledBeforeAKillPrintsAfterTheRestart) {
    bool added = false;
    ASSERT_EQ(InstallPrintQueue(added), ERROR_SUCCESS);
    ASSERT_TRUE(WaitUntil(HasDeviceId, 10s)) << QueueDeviceId(kQueueName);
    PrinterCommand({"printer", "error", "paper-out"});

    const auto page = Printer::MakePage(0, 3);
    DWORD waiting = 0, spooling = 0;
    HANDLE whole = Spool(u"waiting on paper", page, waiting);
    ASSERT_NE(waiting, 0u) << GetLastError();
    ASSERT_TRUE(EndDocPrinter(whole));
    const bool paperOut = WaitUntil(
        [] {
            const auto job = FindJob(kQueueName, u"waiting on paper");
            return job && (job->status & JOB_STATUS_PAPEROUT);
        },
        30s);
    ASSERT_TRUE(paperOut);
    const std::vector<uint8_t> half(page.begin(), page.begin() + ptrdiff_t(page.size() / 2));
    HANDLE open = Spool(u"still spooling", half, spooling);
    ASSERT_NE(spooling, 0u) << GetLastError();

    kill(m_spooler.Pid(), SIGKILL);
    m_spooler.Stop();
    ClosePrinter(whole);
    ClosePrinter(open);
    std::string error;
    ASSERT_TRUE(m_spooler.Start(error)) << error;

    EXPECT_FALSE(FindJob(kQueueName, u"still spooling"));
    const auto again = FindJob(kQueueName, u"waiting on paper");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->jobId, waiting);
    EXPECT_EQ(again->bytes, page.size());
    char name[16];
    std::snprintf(name, sizeof name, "%05u", unsigned(waiting));
    EXPECT_EQ(SpoolFiles(), (std::vector<std::string>{std::string(name) + ".SHD", std::string(name) + ".SPL"}));

    PrinterCommand({"printer", "clear"});
    const auto show = PrintedJob(u"waiting on paper");
    ASSERT_TRUE(show);
    EXPECT_GE(show->pagesComplete, 1u);
    // Once the printer has it all, the job and its files go.
    EXPECT_TRUE(WaitUntil([&] { return SpoolFiles().empty(); }, 30s));
}

}  // namespace
