// The printer watcher.
#include "Apps/Vigilo/StatusMonitorThread.h"

#include <algorithm>
#include <memory>

#include "Apps/Vigilo/CMultipleSourcesAlertDialog.h"
#include "Common/Headers/PrinterConfiguration.h"
#include "Common/Headers/PrinterData.h"
#include "Platform/base/Clock.h"
#include "Platform/base/LastError.h"
#include "Platform/module/Module.h"
#include "Platform/shell/CommandLine.h"
#include "Platform/shell/ShellExecute.h"
#include "Platform/spooler/Winspool.h"
#include "Platform/spooler/WinspoolNotify.h"
#include "Platform/sync/Wait.h"
#include "Platform/ui/WinUser.h"

namespace {

constexpr DWORD kModulePathChars = 260;
// Posted messages wake the watcher as well as sent ones: its end is a posted WM_QUIT.
constexpr DWORD kWakeMask = QS_SENDMESSAGE | QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
// A printer added between the two calls of a listing makes the second one
// too small; the listing is asked again this many times.
constexpr int kListingTries = 4;

HANDLE WatchChanges(HANDLE printer) {
    WatcherNotifyOptions options;
    const HANDLE change = FindFirstPrinterChangeNotification(printer, kPrinterChangeFilter, 0, &options.options);
    return change == INVALID_HANDLE_VALUE ? nullptr : change;
}

}  // namespace

StatusMonitorThread::~StatusMonitorThread() {
    m_printers.ReleaseAll();
    CloseServer();
}

int StatusMonitorThread::Run() {
    try {
        DeviceMonitor::MediaWatcher media(kWatchedHardwareIds, ProgramFolder() + u"Picferry.exe", &ShowMultipleSourcesAlert);
        Watch();
    } catch (...) {
        // The watcher ends silently; its printers' windows go with it.
    }
    m_printers.ReleaseAll();
    CloseServer();
    return 0;
}

void StatusMonitorThread::Watch() {
    // The server is watched before the printers are listed, so that a
    // printer added meanwhile is reported rather than missed.
    WatchServer();
    // A printer still being installed (its model not readable yet) is looked
    // at again for a while, as one added later would be: no notification
    // comes for it, since it was added before the server was watched.
    for (const auto& name : LocalPrinters()) {
        if (IsOwnPrinter(name)) m_printers.Watch(name);
        else m_rechecks.push_back({name, GetTickCount64() + kRecheckForMs});
    }

    std::vector<HANDLE> handles;
    std::vector<WatchedPrinters::WaitTarget> targets;
    for (;;) {
        m_printers.CloseEnded();
        handles.clear();
        targets.clear();
        if (m_serverChange) {
            handles.push_back(m_serverChange);
            targets.push_back({WatchedPrinters::WaitTarget::Kind::eServerNotification, {}});
        }
        m_printers.AddWaitHandles(handles, targets, kMaxWaitHandles);
        const DWORD count = static_cast<DWORD>(handles.size());
        const bool retrying = !m_rechecks.empty() || !m_serverChange;
        const DWORD result = WaitForChanges(count, handles.data(), retrying ? kRecheckMs : INFINITE);
        if (result < WAIT_OBJECT_0 + count) {
            const auto& target = targets[result - WAIT_OBJECT_0];
            switch (target.kind) {
            case WatchedPrinters::WaitTarget::Kind::eServerNotification:
                // A watch that cannot be read is lost (the spooler went): it
                // is set up again once the spooler answers.
                if (!TakeChanges(m_serverChange)) CloseServer();
                break;
            case WatchedPrinters::WaitTarget::Kind::eNotification:
                if (!TakeChanges(handles[result - WAIT_OBJECT_0])) m_printers.DropNotification(target.name);
                break;
            case WatchedPrinters::WaitTarget::Kind::eThreadEnded:
                break;  // closed at the top of the loop
            }
        } else if (result == WAIT_TIMEOUT) {
            if (!m_serverChange) RewatchServer();
            RecheckAdded(nullptr);
        } else if (result == WAIT_FAILED) {
            if (OnWaitFailed(handles, targets)) return;
        } else if (TakeMessages()) {
            return;
        }
    }
}

bool StatusMonitorThread::WatchServer() {
    if (!OpenPrinterW(nullptr, &m_server, nullptr)) {
        m_server = nullptr;
        return false;
    }
    m_serverChange = WatchChanges(m_server);
    if (!m_serverChange) CloseServer();
    return m_serverChange != nullptr;
}

void StatusMonitorThread::RewatchServer() {
    if (!WatchServer()) return;
    // A printer whose handle is lost is let go and, while it is still
    // there, watched anew below.
    for (const auto& name : m_printers.Names())
        if (m_printers.HandleLost(name) || m_printers.IsDeleted(name)) m_printers.Release(name);
    // What the spooler lists now is watched as at start-up, without a test
    // print: a queue added while the watch was lost cannot be told from one
    // that was there before (and its installation prints the test page).
    const uint64_t now = GetTickCount64();
    for (const auto& name : LocalPrinters()) {
        if (m_printers.Contains(name)) continue;
        std::erase_if(m_rechecks, [&](const Recheck& r) { return r.name == name; });
        if (IsOwnPrinter(name)) m_printers.Watch(name);
        else m_rechecks.push_back({name, now + kRecheckForMs, false});
    }
}

DWORD StatusMonitorThread::WaitForChanges(DWORD count, const HANDLE* handles, DWORD milliseconds) {
    return MsgWaitForMultipleObjects(count, handles, FALSE, milliseconds, kWakeMask);
}

bool StatusMonitorThread::TakeMessages() {
    MSG message;
    bool quit = false;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        if (message.message == WM_QUIT) quit = true;
    return quit;
}

bool StatusMonitorThread::OnWaitFailed(const std::vector<HANDLE>& handles,
                                       const std::vector<WatchedPrinters::WaitTarget>& targets) {
    // A handle that cannot be waited on fails every wait: it leaves the table.
    bool dropped = false;
    for (size_t i = 0; i < handles.size(); ++i) {
        if (WaitForSingleObject(handles[i], 0) != WAIT_FAILED) continue;
        dropped = true;
        if (targets[i].kind == WatchedPrinters::WaitTarget::Kind::eServerNotification) CloseServer();
        else if (targets[i].kind == WatchedPrinters::WaitTarget::Kind::eNotification)
            m_printers.DropNotification(targets[i].name);
    }
    if (dropped) return false;
    // Nothing to blame: wait a while for messages only, so that the loop
    // does not spin while whatever failed lasts.
    return MsgWaitForMultipleObjects(0, nullptr, FALSE, kFailedWaitPauseMs, kWakeMask) == WAIT_OBJECT_0 &&
           TakeMessages();
}

bool StatusMonitorThread::TakeChanges(HANDLE change) {
    DWORD bits = 0;
    void* info = nullptr;
    WatcherNotifyOptions options;
    if (!FindNextPrinterChangeNotification(change, &bits, &options.options, &info)) return false;
    const PrinterChangeReport report = ReadPrinterChanges(bits, static_cast<const PRINTER_NOTIFY_INFO*>(info));
    if (info) FreePrinterNotifyInfo(static_cast<PRINTER_NOTIFY_INFO*>(info));
    OnChanges(report);
    return true;
}

void StatusMonitorThread::OnChanges(const PrinterChangeReport& report) {
    const bool added = (report.change & PRINTER_CHANGE_ADD_PRINTER) != 0;
    const bool deleted = (report.change & PRINTER_CHANGE_DELETE_PRINTER) != 0;
    if (report.discarded && (added || deleted)) {
        Reconcile();
        return;
    }
    // Several changes can come in one report (the notification collects them
    // until it is read), and each printer's name comes once: a printer that
    // is gone is let go first, so that one deleted and added again is taken
    // up anew.
    if (deleted)
        for (const auto& name : report.names)
            if (m_printers.Contains(name) && m_printers.IsDeleted(name)) m_printers.Release(name);
    for (const auto& name : report.names) {
        if (m_printers.Contains(name)) continue;
        if (added) OnAdded(name);
        else RecheckAdded(&name);
    }
}

void StatusMonitorThread::Reconcile() {
    for (const auto& name : m_printers.Names())
        if (m_printers.IsDeleted(name)) m_printers.Release(name);
    for (const auto& name : LocalPrinters())
        if (!m_printers.Contains(name) && IsOwnPrinter(name)) {
            m_printers.Watch(name);
            LaunchTestPrint(name);
        }
}

void StatusMonitorThread::OnAdded(const std::u16string& name) {
    std::erase_if(m_rechecks, [&](const Recheck& r) { return r.name == name; });
    if (IsOwnPrinter(name)) {
        m_printers.Watch(name);
        LaunchTestPrint(name);
        return;
    }
    m_rechecks.push_back({name, GetTickCount64() + kRecheckForMs});
}

void StatusMonitorThread::RecheckAdded(const std::u16string* name) {
    const uint64_t now = GetTickCount64();
    std::erase_if(m_rechecks, [&](const Recheck& r) {
        if (name && r.name != *name) return false;
        if (m_printers.Contains(r.name)) return true;
        if (IsOwnPrinter(r.name)) {
            m_printers.Watch(r.name);
            if (r.testPrint) LaunchTestPrint(r.name);
            return true;
        }
        return now >= r.untilMs;
    });
}

void StatusMonitorThread::CloseServer() {
    if (m_serverChange) FindClosePrinterChangeNotification(m_serverChange);
    m_serverChange = nullptr;
    if (m_server) ClosePrinter(m_server);
    m_server = nullptr;
}

std::vector<std::u16string> StatusMonitorThread::LocalPrinters() {
    std::vector<std::u16string> names;
    for (int attempt = 0; attempt < kListingTries; ++attempt) {
        DWORD needed = 0, returned = 0;
        if (EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned)) return names;  // none
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return names;
        std::vector<BYTE> buffer(needed);
        if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &returned)) {
            if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) continue;
            return names;
        }
        const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
        for (DWORD i = 0; i < returned; ++i)
            if (info[i].pPrinterName) names.emplace_back(info[i].pPrinterName);
        return names;
    }
    return names;
}

bool StatusMonitorThread::IsOwnPrinter(const std::u16string& name) {
    PrinterData data(name.c_str());
    PrinterConfiguration config;
    return data.LoadConfiguration(config);
}

void StatusMonitorThread::LaunchTestPrint(const std::u16string& name) {
    const std::u16string program = ProgramFolder() + u"QRNTPA.exe";
    // The name as one argument between double quotes; a quote inside it is
    // escaped, so that it cannot split the name into other arguments.
    std::u16string parameters = QuoteArgument(name);
    if (parameters.empty() || parameters.front() != u'"') parameters = u"\"" + parameters + u"\"";
    ShellExecuteW(nullptr, u"open", program.c_str(), parameters.c_str(), u"", SW_SHOW);
}

std::u16string StatusMonitorThread::ProgramFolder() {
    WCHAR path[kModulePathChars] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, kModulePathChars);
    std::u16string folder(path, std::min<DWORD>(n, kModulePathChars - 1));
    const size_t slash = folder.rfind(u'\\');
    return slash == std::u16string::npos ? std::u16string() : folder.substr(0, slash + 1);
}
