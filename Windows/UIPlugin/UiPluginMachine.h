// A machine for the UI plug-in's tests: a spooler in this process with the
// printer installed, the model files and QRNUI.dll in the system folder, the
// English language pack in the program folder, a manual clock, and the
// driver's UI core to show the sheets with, on a thread of their own while
// the test acts on them as a user would.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Machine/spooler/JobQueue.h"
#include "Machine/spooler/JobServer.h"
#include "Machine/spooler/SpoolerServer.h"
#include "Machine/spooler/SpoolerService.h"
#include "Machine/uihost/DriverUiHost.h"
#include "Platform/base/Clock.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Windows/UIPlugin/devmode/PrivateDevmode.h"

inline constexpr char16_t kPrinter[] = u"Varnel Photo Printer 770";
inline constexpr char kDeviceIdOfThePrinter[] =
    "MFG:Varnel;MDL:Photo Printer 770;CMD:QRN;CLS:PRINTER;VER:1.02;PHD:H770A;CCP:1;PUR:37;SER:A1B2C3;";

// Tabs of the two sheets.
inline constexpr int kDocumentColorTab = 1;   // after the driver's own page
inline constexpr int kDocumentStatusTab = 2;
inline constexpr int kPrinterColorTab = 0;
inline constexpr int kPrinterStatusTab = 1;

class UiPluginMachine : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The printer's DEVICE_ID as the language monitor stores it.
    void SetDeviceId(const char* deviceId);
    std::optional<DWORD> DriverNumber(const char16_t* name);
    std::optional<std::string> DriverText(const char16_t* name);
    void SetDriverNumber(const char16_t* name, DWORD value);

    // The driver's UI core with QRNUI.dll loaded from the system folder, or
    // with a plug-in object of this process (whose hooks a test can set).
    std::unique_ptr<DriverUiHost> LoadedHost();
    std::unique_ptr<DriverUiHost> InProcessHost();

    // Shows a sheet on a thread of its own, hands its window to `user`, and
    // answers what the sheet gave once `user` has ended it.
    using User = std::function<void(HWND sheet)>;
    DriverUiHost::DocumentResult RunDocumentSheet(DriverUiHost& host, const std::vector<uint8_t>& document, User user);
    INT_PTR RunPrinterSheet(DriverUiHost& host, User user);

public:
    // Clicks a tab and answers the page it shows.
    static HWND ShowTab(HWND sheet, int tab);
    // Waits until the sheet's thread has handled everything posted to it.
    static void Settle(HWND window);
    // Writes a picture of the window under the build's pages folder.
    static std::filesystem::path SavePage(HWND window, const std::string& name);

    // The names of the documents the printer's queue took, oldest first.
    std::vector<std::u16string> SpooledDocuments();

    static PrivateDevmode BlockOf(const std::vector<uint8_t>& devmode);
    // Whether a picture control shows bitmap `number` of the language pack.
    static bool ShowsBitmap(HWND control, UINT number);

protected:
    ScopedMachineRoot m_root;
    ManualClock m_clock;
    std::unique_ptr<SpoolerService> m_service;
    std::unique_ptr<JobQueue> m_jobs;
    std::unique_ptr<JobServer> m_jobServer;
    std::unique_ptr<SpoolerServer> m_server;
    std::mutex m_documentsLock;
    std::vector<std::u16string> m_documents;
};
