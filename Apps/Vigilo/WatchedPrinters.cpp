// The watched printers' handles and threads.
#include "Apps/Vigilo/WatchedPrinters.h"

#include "Apps/Vigilo/DialogThread.h"
#include "Apps/Vigilo/PrinterChangeReport.h"
#include "Platform/base/KernelObject.h"
#include "Platform/base/LastError.h"
#include "Platform/spooler/Winspool.h"
#include "Platform/sync/Event.h"
#include "Platform/sync/Wait.h"
#include "Platform/ui/WinUser.h"

WatchedPrinters::WatchedPrinters(size_t maxNotifications) : m_maxNotifications(maxNotifications) {}

WatchedPrinters::~WatchedPrinters() { ReleaseAll(); }

std::vector<std::u16string> WatchedPrinters::Names() const {
    std::vector<std::u16string> names;
    for (const auto& [name, printer] : m_printers) names.push_back(name);
    return names;
}

size_t WatchedPrinters::Notifications() const {
    size_t n = 0;
    for (const auto& [name, printer] : m_printers) n += printer.change != nullptr;
    return n;
}

void WatchedPrinters::Watch(const std::u16string& name) {
    Printer p;
    // A printer that cannot be opened keeps a null handle rather than being skipped: its thread
    // still starts with it, and HandleLost then reports it lost.
    if (!OpenPrinterW(name.c_str(), &p.printer, nullptr)) p.printer = nullptr;
    // Notifications counts the printers that already hold a handle of their own, so at most
    // m_maxNotifications of them ever get one.
    if (p.printer && Notifications() < m_maxNotifications) {
        WatcherNotifyOptions options;
        p.change = FindFirstPrinterChangeNotification(p.printer, kPrinterChangeFilter, 0, &options.options);
        // A failed notification is stored as null, the same value that marks a printer with no
        // notification of its own.
        if (p.change == INVALID_HANDLE_VALUE) p.change = nullptr;
    }
    // A manual-reset event that starts unset and is handed to the thread. ReleaseAll waits on it
    // without limit, and CloseEnded only tests it.
    p.ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    p.thread = DialogThread::Start(p.printer, p.ended);
    if (p.thread == 0) {
        // No thread reads the handle: it goes at once, and the printer is
        // not counted as watched, so a later notification may try again.
        if (p.change) FindClosePrinterChangeNotification(p.change);
        EndingPrinter gone{p.printer, p.ended};
        Close(gone);
        return;
    }
    m_printers[name] = p;
}

void WatchedPrinters::Release(const std::u16string& name) {
    auto it = m_printers.find(name);
    if (it == m_printers.end()) return;
    Printer& p = it->second;
    // The printer handle is not closed here because the thread may still be reading it. It moves
    // to m_ending with the event and is closed only once the event is set.
    PostThreadMessageW(p.thread, WM_QUIT, 0, 0);
    if (p.change) FindClosePrinterChangeNotification(p.change);
    m_ending.push_back({p.printer, p.ended});
    m_printers.erase(it);
}

void WatchedPrinters::ReleaseAll() {
    // The names are copied first because Release erases entries from m_printers during the loop.
    for (const auto& name : Names()) Release(name);
    for (EndingPrinter& e : m_ending) {
        if (e.ended) WaitForSingleObject(e.ended, INFINITE);
        Close(e);
    }
    m_ending.clear();
}

bool WatchedPrinters::IsDeleted(const std::u16string& name) const {
    auto it = m_printers.find(name);
    if (it == m_printers.end()) return false;
    if (HANDLE printer = it->second.printer) {
        DWORD needed = 0;
        // The size query with no buffer is only a probe. Only the two "gone" errors count as
        // deleted, so any other failure, such as a too-small buffer, means the printer still
        // answers.
        if (GetPrinterW(printer, 2, nullptr, 0, &needed)) return false;
        const DWORD e = GetLastError();
        return e == ERROR_PRINTER_DELETED || e == ERROR_INVALID_PRINTER_NAME;
    }
    // Without a handle, the name itself is tried: only ERROR_INVALID_PRINTER_NAME from the open
    // means no printer has it any more.
    HANDLE probe = nullptr;
    if (OpenPrinterW(name.c_str(), &probe, nullptr)) {
        ClosePrinter(probe);
        return false;
    }
    return GetLastError() == ERROR_INVALID_PRINTER_NAME;
}

bool WatchedPrinters::HandleLost(const std::u16string& name) const {
    auto it = m_printers.find(name);
    if (it == m_printers.end()) return false;
    if (!it->second.printer) return true;
    DWORD needed = 0;
    return !GetPrinterW(it->second.printer, 2, nullptr, 0, &needed) && GetLastError() == ERROR_INVALID_HANDLE;
}

void WatchedPrinters::AddWaitHandles(std::vector<HANDLE>& handles, std::vector<WaitTarget>& targets,
                                     size_t limit) const {
    for (const auto& [name, printer] : m_printers) {
        // Notifications are added before ended-events, so they are kept first. With limit 3, two
        // notifications and two ending printers, both notifications and one ended-event go in.
        if (!printer.change || handles.size() >= limit) continue;
        handles.push_back(printer.change);
        targets.push_back({WaitTarget::Kind::eNotification, name});
    }
    for (const EndingPrinter& e : m_ending) {
        if (!e.ended || handles.size() >= limit) continue;
        handles.push_back(e.ended);
        targets.push_back({WaitTarget::Kind::eThreadEnded, {}});
    }
}

HANDLE WatchedPrinters::Notification(const std::u16string& name) const {
    auto it = m_printers.find(name);
    return it == m_printers.end() ? nullptr : it->second.change;
}

void WatchedPrinters::DropNotification(const std::u16string& name) {
    auto it = m_printers.find(name);
    if (it == m_printers.end() || !it->second.change) return;
    FindClosePrinterChangeNotification(it->second.change);
    it->second.change = nullptr;
}

void WatchedPrinters::CloseEnded() {
    std::erase_if(m_ending, [](EndingPrinter& e) {
        // An unset event keeps the entry for a later call. An entry with a null event is closed at
        // once.
        if (e.ended && WaitForSingleObject(e.ended, 0) != WAIT_OBJECT_0) return false;
        Close(e);
        return true;
    });
}

void WatchedPrinters::Close(EndingPrinter& ending) {
    if (ending.printer) ClosePrinter(ending.printer);
    if (ending.ended) CloseHandle(ending.ended);
    // Clearing the record to null makes a second Close on it do nothing.
    ending = {};
}
