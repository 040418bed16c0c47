// The UI plug-in's test machine.
#include "Windows/UIPlugin/UiPluginMachine.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "Common/Headers/InstallPaths.h"
#include "Common/Headers/PrinterData.h"
#include "Common/Headers/ResourceDLL.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/WinPath.h"
#include "Platform/ipc/IpcInProcessTransport.h"
#include "Platform/print/SpoolFile.h"
#include "Platform/shell/HtmlHelp.h"
#include "Platform/shell/ShellExecute.h"
#include "Platform/shell/UserLocale.h"
#include "Platform/spooler/SpoolerClient.h"
#include "Platform/spooler/Winspool.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/PageAutomation.h"
#include "Platform/ui/WinUser.h"
#include "Windows/UIPlugin/OemUiPlugin.h"
#include "Windows/UIPlugin/TestPagePrinterTesting.h"

namespace {

// The file is copied to where the Windows path maps under the machine root, with folders created
// as needed; a failed mapping ends only this helper, through ASSERT_TRUE.
void Install(const std::filesystem::path& from, std::u16string_view windowsPath) {
    const auto to = MapWindowsPath(windowsPath);
    ASSERT_TRUE(to.has_value());
    std::filesystem::create_directories(to->parent_path());
    // Overwriting lets each test's SetUp replace files that an earlier test installed.
    std::filesystem::copy_file(from, *to, std::filesystem::copy_options::overwrite_existing);
}

// Real time allowed for the sheet's thread; generous, as sanitizer builds run slowly.
constexpr std::chrono::milliseconds kPatience{60'000};

std::u16string SheetTitle(bool document) {
    // Sheets are found by these titles: "<printer> Printing Preferences" for documents and
    // "<printer> Properties" for the printer.
    return std::u16string(kPrinter) + (document ? u" Printing Preferences" : u" Properties");
}

}  // namespace

void UiPluginMachine::SetUp() {
    SetStandardUser(false);
    // 0x0409 is the LCID that the status page writes into its supplies address as LC=0x00000409.
    SetUserDefaultLCID(0x0409);
    SetClock(&m_clock);
    // The recorded shell and help requests are cleared, so each test sees only its own.
    ClearRecordedShellExecuteRequests();
    ClearRecordedHtmlHelpRequests();
    // The spooler is built from the bottom up: the service, a job queue over it, a job server over
    // the queue, then the server that hands jobs to the job server.
    m_service = std::make_unique<SpoolerService>();
    m_jobs = std::make_unique<JobQueue>(*m_service);
    m_jobServer = std::make_unique<JobServer>(*m_jobs);
    m_server = std::make_unique<SpoolerServer>(*m_service);
    m_server->SetJobHandler(m_jobServer.get());
    // Documents drawn through a printer DC are kept by name, not rendered.
    m_jobs->SetDocumentProcessor(SpoolFile::kDatatype,
                                 [this](const JobRecord& job, std::span<const uint8_t>, std::vector<uint8_t>& output) {
                                     // The lock guards m_documents against a concurrent read by
                                     // SpooledDocuments; each job adds its document name, and the
                                     // output is a single zero byte.
                                     std::lock_guard lock(m_documentsLock);
                                     m_documents.push_back(job.document);
                                     output.assign({0});
                                     return static_cast<DWORD>(ERROR_SUCCESS);
                                 });
    // The transport is set only once the server is fully built, so every spooler call reaches a
    // finished server.
    SetSpoolerTransport(std::make_shared<IpcInProcessTransport>(*m_server));

    std::u16string name = kPrinter, port = u"USB001", driver = u"Varnel Photo Printer 770";
    PRINTER_INFO_2W info{};
    // PRINTER_INFO_2W holds pointers into these local strings, which stay alive through
    // AddPrinterW.
    info.pPrinterName = name.data();
    info.pPortName = port.data();
    info.pDriverName = driver.data();
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(printer, nullptr);
    // Closing the handle leaves the printer installed.
    ClosePrinter(printer);

    const std::filesystem::path data = QRN_DATA_DIR;
    const std::filesystem::path built = QRN_BUILT_DATA;
    Install(data / "QRN.xml", u"C:\\WINDOWS\\system32\\QRN.xml");
    Install(data / "QRNIDs.xml", u"C:\\WINDOWS\\system32\\QRNIDs.xml");
    Install(QRNUI_PATH, u"C:\\WINDOWS\\system32\\QRNUI.dll");
    Install(built / "QRNR_Enu.DLL", InstalledFilePath(u"QRNR_Enu.DLL"));
    Install(built / "QRNH_Enu.chm", InstalledFilePath(u"QRNH_Enu.chm"));
    // The fixture's device id gives the status page 37 of 40 unless a test stores another.
    SetDeviceId(kDeviceIdOfThePrinter);
}

void UiPluginMachine::TearDown() {
    // TearDown puts the test print program's page back, drops the transport before the servers,
    // and destroys the servers in the reverse order of their construction.
    SetTestPagePrinter(nullptr);
    SetSpoolerTransport(nullptr);
    m_server.reset();
    m_jobServer.reset();
    m_jobs.reset();
    m_service.reset();
    SetClock(nullptr);
    SetUserDefaultLCID(0);
    SetStandardUser(false);
}

void UiPluginMachine::SetDeviceId(const char* deviceId) {
    // A non-zero result fails the test and ends only this helper.
    ASSERT_EQ(PrinterData(kPrinter).SetDeviceId(deviceId), 0);
}

std::optional<DWORD> UiPluginMachine::DriverNumber(const char16_t* name) {
    PrinterData data(kPrinter);
    DWORD value = 0;
    // Any non-zero result gives nullopt; only four bytes are read.
    if (data.GetValue(name, reinterpret_cast<BYTE*>(&value), sizeof value) != 0) return std::nullopt;
    return value;
}

std::optional<std::string> UiPluginMachine::DriverText(const char16_t* name) {
    PrinterData data(kPrinter);
    char16_t wide[512] = {};
    // Reading two bytes less than the buffer keeps its last character zero, so the loop below
    // stops even for a 511-character value.
    if (data.GetValue(name, reinterpret_cast<BYTE*>(wide), sizeof wide - 2) != 0) return std::nullopt;
    std::string text;
    // Each UTF-16 unit is cut to a char, so only ASCII text comes through unchanged.
    for (const char16_t* c = wide; *c; ++c) text += static_cast<char>(*c);
    return text;
}

void UiPluginMachine::SetDriverNumber(const char16_t* name, DWORD value) {
    ASSERT_EQ(PrinterData(kPrinter).SetValue(name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value), 0);
}

std::unique_ptr<DriverUiHost> UiPluginMachine::LoadedHost() {
    HRESULT error = S_OK;
    auto host = DriverUiHost::Load(u"QRNUI.dll", &error);
    EXPECT_NE(host, nullptr) << std::hex << error;
    return host;
}

std::unique_ptr<DriverUiHost> UiPluginMachine::InProcessHost() {
    auto* plugin = new OemUiPlugin;  // the host takes a reference of its own
    auto host = std::make_unique<DriverUiHost>(plugin);
    // The creator's reference is dropped, which leaves the host holding the one taken by its
    // constructor.
    plugin->Release();
    return host;
}

DriverUiHost::DocumentResult UiPluginMachine::RunDocumentSheet(DriverUiHost& host, const std::vector<uint8_t>& document,
                                                               User user) {
    DriverUiHost::DocumentResult result;
    // DocumentProperties blocks until its sheet closes, so it runs on its own thread; `result` is
    // read only after the join.
    std::thread ui([&] { result = host.DocumentProperties(nullptr, kPrinter, document); });
    HWND sheet = Automation::WaitForTopWindow(SheetTitle(true), kPatience);
    EXPECT_NE(sheet, nullptr);
    // If no sheet appears within kPatience, `user` is not called and the join still waits for the
    // sheet's thread.
    if (sheet) {
        Settle(sheet);
        user(sheet);
    }
    ui.join();
    return result;
}

INT_PTR UiPluginMachine::RunPrinterSheet(DriverUiHost& host, User user) {
    INT_PTR result = -2;
    std::thread ui([&] { result = host.PrinterProperties(nullptr, kPrinter); });
    HWND sheet = Automation::WaitForTopWindow(SheetTitle(false), kPatience);
    EXPECT_NE(sheet, nullptr);
    if (sheet) {
        Settle(sheet);
        user(sheet);
    }
    ui.join();
    return result;
}

HWND UiPluginMachine::ShowTab(HWND sheet, int tab) {
    // The tab is clicked and the sheet settled, and then the page shown must be the one that
    // belongs to that tab.
    EXPECT_TRUE(Automation::ClickSheetTab(sheet, tab));
    Settle(sheet);
    HWND page = Automation::CurrentSheetPage(sheet);
    EXPECT_EQ(page, Automation::SheetPage(sheet, tab));
    return page;
}

// Waiting up to 60 seconds for the sheet's thread to go idle keeps a test from reading controls
// mid-update.
void UiPluginMachine::Settle(HWND window) { EXPECT_TRUE(Automation::WaitForIdle(window, kPatience)); }

std::filesystem::path UiPluginMachine::SavePage(HWND window, const std::string& name) {
    const std::filesystem::path folder = QRN_PAGES_DIR;
    std::filesystem::create_directories(folder);
    const auto path = folder / (name + ".png");
    EXPECT_TRUE(Automation::SaveToPng(window, path));
    return path;
}

PrivateDevmode UiPluginMachine::BlockOf(const std::vector<uint8_t>& devmode) {
    PrivateDevmode block{};
    const auto bytes = PrivateBlockOf(std::span<const uint8_t>(devmode));
    EXPECT_EQ(bytes.size(), sizeof block);
    // A private block of the wrong size fails the expectation and leaves a zeroed block.
    if (bytes.size() == sizeof block) std::memcpy(&block, bytes.data(), sizeof block);
    return block;
}

bool UiPluginMachine::ShowsBitmap(HWND control, UINT number) {
    // STM_GETIMAGE returns the bitmap the control holds, and it is never deleted here.
    auto shown = reinterpret_cast<HBITMAP>(SendMessageW(control, STM_GETIMAGE, IMAGE_BITMAP, 0));
    ResourceDLL pack;
    // The expected bitmap is loaded fresh from the language pack on each call and deleted at the
    // end.
    HBITMAP expected = pack.Load() ? pack.LoadBitmap(number) : nullptr;
    BITMAP a{}, b{};
    // Sizes are compared first, and the pixel loops stop at the first pixel that differs.
    bool same = shown && expected && GetObjectW(shown, sizeof a, &a) && GetObjectW(expected, sizeof b, &b) &&
                a.bmWidth == b.bmWidth && a.bmHeight == b.bmHeight;
    if (same) {
        HDC left = CreateCompatibleDC(nullptr);
        HDC right = CreateCompatibleDC(nullptr);
        HGDIOBJ oldLeft = SelectObject(left, shown);
        HGDIOBJ oldRight = SelectObject(right, expected);
        for (int y = 0; same && y < a.bmHeight; ++y)
            for (int x = 0; same && x < a.bmWidth; ++x) same = GetPixel(left, x, y) == GetPixel(right, x, y);
        SelectObject(left, oldLeft);
        SelectObject(right, oldRight);
        DeleteDC(left);
        DeleteDC(right);
    }
    if (expected) DeleteObject(expected);
    return same;
}

std::vector<std::u16string> UiPluginMachine::SpooledDocuments() {
    std::lock_guard lock(m_documentsLock);
    // A copy is returned under the lock, because the document processor may append at the same
    // time.
    return m_documents;
}
