// A watched printer's status window on its own DialogThread, as the status
// monitor runs it, against the whole print path in this process (spooler,
// QRNLM.dll on the USB port, the simulated printer) on the machine's manual
// clock; the built language packs and the program's own resources are
// installed. Polls are driven by moving the clock on, and the alert and
// message boxes are answered through the window layer's automation.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "Apps/Vigilo/CPrintStatusDialog.h"
#include "Apps/Vigilo/DialogThread.h"
#include "Apps/Vigilo/StatusMonitorTesting.h"
#include "Machine/spooler/PrintPathFixture.h"
#include "Platform/devices/DeviceTree.h"
#include "Platform/devices/UsbPrint.h"
#include "Platform/shell/NotifyIcon.h"
#include "Platform/shell/UserLocale.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/IconApi.h"

class StatusMonitorFixture : public testing::Test {
protected:
    using Config = Printer::SimPrinterConfig;

    // The machine with a printer of this configuration; the window is not started yet.
    void MakeMachine(Config config = {}) {
        SetUserDefaultLCID(0x0409);
        ClearTray();
        m_machine = std::make_unique<PrintPath::Machine>(MonitorHostConfig{}, config);
        m_install = std::make_unique<StatusMonitorInstall>();
        m_install->InstallLanguagePacks();
        m_install->InstallPhoneList();
        m_app.SetDialogBkColor(RGB(255, 255, 255), RGB(0, 0, 0));
        // The device tree shows the printer's USB device with its printing interface.
        SetDeviceTreeSource([path = m_machine->printer->Path()](std::vector<DeviceNodeRecord>& nodes) {
            nodes.resize(3);
            nodes[0].instanceId = u"HTREE\\ROOT\\0";
            nodes[1].instanceId = u"USB\\ROOT_HUB\\4&1";
            nodes[1].parentId = nodes[0].instanceId;
            nodes[2].instanceId = u"USB\\VID_7A51&PID_6C02\\VPP7700001234";
            nodes[2].parentId = nodes[1].instanceId;
            nodes[2].classGuid = GUID_DEVCLASS_USB;
            nodes[2].interfaces.push_back({GUID_DEVINTERFACE_USBPRINT, path});
            return DWORD{ERROR_SUCCESS};
        });
    }

    void TearDown() override {
        StopMonitor();
        SetDeviceTreeSource(nullptr);
        m_machine.reset();
        ClearTray();
        SetUserDefaultLCID(0);
    }

    // Starts the printer's DialogThread and waits until its window exists.
    void StartMonitor() {
        ASSERT_TRUE(OpenPrinterW(PrintPath::kPrinterName, &m_printer, nullptr));
        m_thread = DialogThread::Start(m_printer);
        ASSERT_NE(m_thread, 0u);
        ASSERT_TRUE(Automation::WaitUntil([&] { return (m_window = Automation::FindTopWindow(Caption())) != nullptr; }));
        m_timers.emplace(m_window, WM_TIMER);
    }

    // Ends the thread (its window and tray icon go with it) and closes the printer.
    void StopMonitor() {
        if (m_thread) {
            const HWND window = m_window;
            PostThreadMessageW(m_thread, WM_QUIT, 0, 0);
            ASSERT_TRUE(Automation::WaitUntil([&] { return !IsWindow(window); }));
            m_thread = 0;
        }
        m_timers.reset();
        if (m_printer) ClosePrinter(m_printer);
        m_printer = nullptr;
    }

    // Moves the clock on until the window has run one more poll, or an alert
    // opened in it; the window's thread is then idle.
    void Poll() {
        const size_t before = m_timers->Count();
        ASSERT_TRUE(m_machine->RunUntil([&] { return m_timers->Count() > before || AlertWindow(); }, 10'000, 100, 3));
        ASSERT_TRUE(Automation::WaitForIdle(m_window));
    }

    // The alert open now, or null.
    HWND AlertWindow() {
        HWND alert = Automation::FindTopWindow(Text(748));
        return alert && Automation::IsShown(alert) ? alert : nullptr;
    }
    // Closes the open alert as the user does and waits for the poll that opened it to end.
    void CloseAlert() {
        HWND alert = AlertWindow();
        ASSERT_NE(alert, nullptr);
        ASSERT_TRUE(Automation::ClickControl(alert, IDCANCEL));
        ASSERT_TRUE(Automation::WaitUntil([&] { return !AlertWindow(); }));
        ASSERT_TRUE(Automation::WaitForIdle(m_window));
    }

    // A text of the language the windows speak: English unless a test says otherwise.
    virtual std::u16string Text(UINT id) const { return PackText(id); }
    std::u16string Caption() const { return FormatW(Text(731), {FormatArg(PrintPath::kPrinterName)}); }
    std::u16string TrayTip(int remaining, int capacity) const {
        return FormatW(PackText(703), {FormatArg(PrintPath::kPrinterName), FormatArg(remaining), FormatArg(capacity)});
    }
    std::optional<TrayIconView> Tray() const {
        for (const auto& icon : TrayIcons())
            if (icon.hwnd == m_window && icon.id == CPrintStatusDialog::kTrayIconId) return icon;
        return std::nullopt;
    }
    static HICON ProgramIcon(UINT id) { return LoadIconW(nullptr, MAKEINTRESOURCEW(id)); }
    std::u16string ControlText(int id) const { return Automation::ControlText(m_window, id); }
    // Whether the layout shows the control (the window itself may be hidden).
    bool ControlShown(int id) const {
        return (GetWindowLongW(Automation::FindControl(m_window, id), GWL_STYLE) & WS_VISIBLE) != 0;
    }

    // A printer driver-data value as a number, as the window stored it.
    std::optional<DWORD> StoredNumber(const char16_t* value) {
        DWORD type = 0, needed = 0, number = 0;
        if (GetPrinterDataW(m_machine->client, value, &type, reinterpret_cast<BYTE*>(&number), sizeof number,
                            &needed) != ERROR_SUCCESS)
            return std::nullopt;
        return number;
    }

    void SavePicture(HWND window, const std::string& name) {
        std::filesystem::create_directories(QRN_PAGES_DIR);
        EXPECT_TRUE(Automation::SaveToPng(window, std::filesystem::path(QRN_PAGES_DIR) / (name + ".png")));
    }

    CWinApp m_app;
    std::unique_ptr<PrintPath::Machine> m_machine;
    std::unique_ptr<StatusMonitorInstall> m_install;
    HANDLE m_printer = nullptr;
    DWORD m_thread = 0;
    HWND m_window = nullptr;
    std::optional<Automation::MessageSpy> m_timers;
};
