// The printers the status monitor watches, by name as the spooler reported
// it (exact, case-sensitive match): each one's printer handle, its own
// change notification when the wait has room for it, and the DialogThread
// that shows its status. A printer that is let go has its thread ended at
// once; its printer handle, which the thread reads until it ends, is closed
// once the thread says it has ended.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Platform/base/WinTypes.h"

class WatchedPrinters {
public:
    // At most `maxNotifications` printers get a change notification of their
    // own; the others are watched through the print server's.
    explicit WatchedPrinters(size_t maxNotifications);
    // Ends every thread and closes every handle.
    ~WatchedPrinters();
    WatchedPrinters(const WatchedPrinters&) = delete;
    WatchedPrinters& operator=(const WatchedPrinters&) = delete;

    bool Contains(const std::u16string& name) const { return m_printers.contains(name); }
    std::vector<std::u16string> Names() const;
    size_t Notifications() const;

    // Opens the printer, sets up its notification and starts its thread. A
    // printer that cannot be opened still gets its thread, which then finds
    // it unavailable.
    void Watch(const std::u16string& name);
    // Ends the printer's thread (a WM_QUIT to its queue) and closes its
    // notification; its printer handle follows once the thread has ended.
    void Release(const std::u16string& name);
    // Ends every thread and waits for them, then closes every handle.
    void ReleaseAll();

    // Whether the watched printer is gone from the spooler: its handle says
    // it was deleted or, without a handle, no printer has the name any more.
    bool IsDeleted(const std::u16string& name) const;
    // Whether the watched printer has no handle that reaches the spooler:
    // none could be opened, or its connection went with the spooler.
    bool HandleLost(const std::u16string& name) const;

    // What a handle of the wait stands for.
    struct WaitTarget {
        enum class Kind { eServerNotification, eNotification, eThreadEnded } kind;
        std::u16string name;  // the printer of a notification
    };
    // Appends the printers' notifications, then the ended-events of let-go
    // threads, while `handles` has fewer than `limit` entries.
    void AddWaitHandles(std::vector<HANDLE>& handles, std::vector<WaitTarget>& targets, size_t limit) const;
    // The notification of `name`, or null.
    HANDLE Notification(const std::u16string& name) const;
    // A notification that can no longer be read is closed; the printer stays watched.
    void DropNotification(const std::u16string& name);
    // Closes the printer handles of let-go printers whose threads have ended.
    void CloseEnded();
    // Let-go printers whose threads have not ended yet.
    size_t Ending() const { return m_ending.size(); }

private:
    struct Printer {
        HANDLE printer = nullptr;
        HANDLE change = nullptr;  // null: none of its own
        DWORD thread = 0;
        HANDLE ended = nullptr;   // set by the thread when it has ended
    };
    struct EndingPrinter {
        HANDLE printer = nullptr;
        HANDLE ended = nullptr;
    };

    static void Close(EndingPrinter& ending);

    const size_t m_maxNotifications;
    std::map<std::u16string, Printer> m_printers;
    std::vector<EndingPrinter> m_ending;
};
