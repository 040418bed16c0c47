// The whole print path in one process for tests and benchmarks: a machine
// with the printer's queue, the spooler service with its jobs behind the
// in-process transport, QRNLM.dll installed in the system directory and
// hosted on the USB port, and the simulated printer on that port, all on a
// manual clock.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Common/Headers/InstallPaths.h"
#include "Machine/devices/printer/SimPrinter.h"
#include "Machine/devices/printer/TestPages.h"
#include "Machine/spooler/JobQueue.h"
#include "Machine/spooler/JobServer.h"
#include "Machine/spooler/MonitorHost.h"
#include "Machine/spooler/SpoolerServer.h"
#include "Machine/spooler/SpoolerService.h"
#include "Machine/spooler/UsbPortMonitor.h"
#include "Platform/base/Clock.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"
#include "Platform/ipc/IpcInProcessTransport.h"
#include "Platform/res/ResourcePackWriter.h"
#include "Platform/spooler/SpoolerClient.h"
#include "Platform/spooler/Winspool.h"

namespace PrintPath {

inline constexpr char16_t kPrinterName[] = u"Varnel Photo Printer 770";
inline constexpr char16_t kPort[] = u"USB001";

// The language texts the monitor puts on jobs, by number.
inline const std::pair<uint16_t, const char16_t*> kTexts[] = {
    {1, u"Out of paper"},  {2, u"Printer failure"},  {3, u"Data error"},     {4, u"Out of ribbon"},
    {5, u"Printer error"}, {8, u"Head cooling"},     {19, u"Printing"},      {24, u"Head cooling, cover open"},
    {26, u"Paper jam"},    {27, u"Cover open"},      {30, u"Printer busy"},
};
inline std::u16string Text(uint16_t number) {
    for (const auto& [n, t] : kTexts)
        if (n == number) return t;
    return {};
}

inline void WriteHostFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

class Machine {
public:
    explicit Machine(MonitorHostConfig config = {}, Printer::SimPrinterConfig printerConfig = {}) {
        SetClock(&clock);
        // The language pack and the monitor, where setup puts them.
        ResourcePackWriter pack;
        for (const auto& [n, t] : kTexts) pack.AddString(n, t);
        WriteHostFile(*MapWindowsPath(InstalledFilePath(u"QRNR_Enu.DLL")), *pack.Build());
        std::filesystem::create_directories(root.drive() / "WINDOWS" / "system32");
        std::filesystem::copy_file(QRN_LM_PATH, root.drive() / "WINDOWS" / "system32" / "QRNLM.dll");

        service = std::make_unique<SpoolerService>();
        jobs = std::make_unique<JobQueue>(*service);
        service->SetHandleClosedHook([this](uint64_t h) { jobs->HandleClosed(h); });
        server = std::make_unique<SpoolerServer>(*service);
        jobServer = std::make_unique<JobServer>(*jobs);
        server->SetJobHandler(jobServer.get());
        transport = std::make_shared<IpcInProcessTransport>(*server);
        SetSpoolerTransport(transport);
        AddQueue();

        printer = Printer::SimPrinter::Create(printerConfig);
        printer->Plug();
        UsbPortMonitor::BindPort(kPort, printer->DefaultPath());
        host = std::make_unique<MonitorHost>(*service, *jobs, config);
        attachError = host->AttachPrinter(kPrinterName, kPort, u"QRNLM.dll", UsbPortMonitor::Table());
        OpenPrinterW(kPrinterName, &client, nullptr);
    }

    ~Machine() {
        // Whatever still waits on the clock is let go while the threads end.
        std::atomic<bool> done{false};
        std::thread ticker([&] {
            while (!done) {
                clock.Advance(100);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        if (client) ClosePrinter(client);
        host.reset();
        printer->Unplug();
        UsbPortMonitor::UnbindPort(kPort);
        SetSpoolerTransport(nullptr);
        transport.reset();  // it tells the server its client is gone
        jobServer.reset();
        server.reset();
        jobs.reset();
        service.reset();
        done = true;
        ticker.join();
        SetClock(nullptr);
    }

    void AddQueue() {
        std::u16string name = kPrinterName, port = kPort, driver = u"Varnel Photo Printer 770";
        PRINTER_INFO_2W info{};
        info.pPrinterName = name.data();
        info.pPortName = port.data();
        info.pDriverName = driver.data();
        HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        if (h) ClosePrinter(h);
    }

    // Advances the clock in steps while the port's threads are idle, until
    // `done` holds; false when it did not within `limitMs` of machine time.
    // `threads` are the threads that wait on the clock when idle: the
    // monitor's poller and the port's job thread (the printer's own come on top).
    bool RunUntil(const std::function<bool()>& done, uint64_t limitMs = 120'000, uint64_t stepMs = 100,
                  size_t threads = 2) {
        for (uint64_t t = 0;; t += stepMs) {
            if (done()) return true;
            if (t > limitMs) return false;
            if (!clock.WaitForWaiters(threads + printer->ClockWaiters())) return false;
            if (onStep) onStep();
            clock.Advance(stepMs);
        }
    }

    // Starts a document on the client handle; pages are page copies.
    DWORD StartDoc(const char16_t* name = u"photos") {
        std::u16string doc = name, type = u"RAW";
        DOC_INFO_1W info{doc.data(), nullptr, type.data()};
        return StartDocPrinterW(client, 1, reinterpret_cast<LPBYTE>(&info));
    }
    bool WritePage(const std::vector<uint8_t>& page, size_t limit = SIZE_MAX) {
        const DWORD n = static_cast<DWORD>(std::min(limit, page.size()));
        DWORD written = 0;
        StartPagePrinter(client);
        const bool ok = WritePrinter(client, const_cast<uint8_t*>(page.data()), n, &written) && written == n;
        EndPagePrinter(client);
        return ok;
    }
    DWORD Submit(const std::vector<std::vector<uint8_t>>& pages) {
        const DWORD id = StartDoc();
        for (const auto& p : pages) WritePage(p);
        EndDocPrinter(client);
        return id;
    }

    // The job's record at level 2, with its status text; nullopt when the
    // spooler no longer has it.
    struct JobView {
        DWORD status = 0;
        std::optional<std::u16string> text;
        DWORD pagesPrinted = 0;
        DWORD totalPages = 0;
    };
    std::optional<JobView> Job(DWORD id) {
        // Read whole even when the monitor sets a longer status text
        // between the size query and the read: a read that failed on that
        // would pass for a job the spooler dropped.
        const auto record = ReadJobRecord(client, id, 2);
        if (!record || record->size() < sizeof(JOB_INFO_2W)) return std::nullopt;
        const auto* info = reinterpret_cast<const JOB_INFO_2W*>(record->data());
        JobView v{info->Status, std::nullopt, info->PagesPrinted, info->TotalPages};
        if (info->pStatus) v.text = std::u16string(info->pStatus);
        return v;
    }

    // A value of the printer's driver data as the client reads it.
    std::optional<std::u16string> DriverText(const char16_t* value) {
        BYTE buffer[4096];
        DWORD type = 0, needed = 0;
        if (GetPrinterDataW(client, value, &type, buffer, sizeof buffer, &needed) != ERROR_SUCCESS) return std::nullopt;
        std::u16string text(reinterpret_cast<const char16_t*>(buffer), needed / 2);
        while (!text.empty() && text.back() == 0) text.pop_back();
        return text;
    }

    ManualClock clock;
    ScopedMachineRoot root;
    std::unique_ptr<SpoolerService> service;
    std::unique_ptr<JobQueue> jobs;
    std::unique_ptr<SpoolerServer> server;
    // The process's way to the spooler: Reconnect() is the spooler's restart
    // as its clients see it (every handle and watch of theirs is gone).
    std::shared_ptr<IpcInProcessTransport> transport;
    std::unique_ptr<JobServer> jobServer;
    std::shared_ptr<Printer::SimPrinter> printer;
    std::unique_ptr<MonitorHost> host;
    DWORD attachError = 0;
    HANDLE client = nullptr;
    // Run at every step of RunUntil while the threads are idle.
    std::function<void()> onStep;
};

}  // namespace PrintPath
