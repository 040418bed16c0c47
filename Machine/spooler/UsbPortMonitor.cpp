// USB ports over device pipes.
#include "Machine/spooler/UsbPortMonitor.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "Machine/devices/printer/PrinterUsb.h"
#include "Platform/base/KernelObject.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/devices/DeviceEndpoint.h"
#include "Platform/devices/PipeControl.h"
#include "Platform/fs/FileApi.h"

namespace UsbPortMonitor {

namespace {

// Process-wide state that every port shares: the port bindings, the time-outs and the pending
// injected write faults, all guarded by `mutex`. A port copies what it needs while holding the
// lock, then works without it.
struct Settings {
    std::mutex mutex;
    std::map<std::u16string, std::u16string> bindings;  // folded port name -> device path
    Timeouts timeouts;
    // Writes still to fail. Any port's write decrements it, so a count of 2 fails the next two
    // writes, whichever ports make them.
    int faults = 0;
    DWORD faultAccept = 0;
    DWORD faultError = 0;
};

// A function-local static: it is built on first use, and C++ makes that first construction
// thread-safe.
Settings& TheSettings() {
    static Settings settings;
    return settings;
}

// Port names match without regard to case because each code unit is folded with FoldUpper. Binding
// "usb001" and opening "USB001" therefore find the same entry.
std::u16string Folded(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out) c = FoldUpper(c);
    return out;
}

// One open port: its device handle, opened on demand, shared by the
// threads that write, read status and query the device ID at once.
class UsbPort final : public KernelObject {
public:
    // The name is kept as given and folded at each lookup, so a rebind is seen the next time the
    // device opens.
    explicit UsbPort(std::u16string name) : m_name(std::move(name)) {}
    // Destruction closes any device still open, so dropping the last reference to the port
    // releases its handle.
    ~UsbPort() override { CloseDevice(nullptr); }

    // The device handle, opening it when there is none; null with the last error set.
    HANDLE Device() {
        // m_mutex serialises the threads that open at once, so only one CreateFileW runs and all
        // of them share the same handle.
        std::lock_guard lock(m_mutex);
        if (m_device) return m_device;
        std::u16string path;
        Timeouts timeouts;
        {
            auto& s = TheSettings();
            std::lock_guard settings(s.mutex);
            auto it = s.bindings.find(Folded(m_name));
            // A port unbound after OpenPort fails here, on its next open, rather than at OpenPort.
            if (it == s.bindings.end()) {
                SetLastError(ERROR_UNKNOWN_PORT);
                return nullptr;
            }
            path = it->second;
            timeouts = s.timeouts;
        }
        // Opened with share mode 0. On failure, CreateFileW's own last error is what the caller
        // sees.
        HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return nullptr;
        PIPE_TIMEOUTS t{timeouts.readMs, timeouts.writeMs};
        DWORD n = 0;
        // Time-outs are applied once per open, so a later SetTimeouts reaches an open port only
        // after it reopens.
        DeviceIoControl(h, IOCTL_PIPE_SET_TIMEOUTS, &t, sizeof t, nullptr, 0, &n, nullptr);
        m_device = h;
        return h;
    }

    // After a transfer failed: a device that is gone is closed, so the next
    // use opens it again once it is back. `h` null closes whatever is open.
    void CloseDevice(HANDLE h) {
        std::lock_guard lock(m_mutex);
        // With a non-null `h`, only that exact handle is closed. Example: thread A fails on handle
        // 1, and another thread has since reopened the device as handle 2; A's CloseDevice(1)
        // leaves handle 2 open.
        if (m_device && (!h || h == m_device)) {
            CloseHandle(m_device);
            m_device = nullptr;
        }
    }

    // Only a gone device or an invalid handle drops the handle; other errors, such as time-outs,
    // keep it. The error is set again because CloseHandle may overwrite the last error.
    void AfterFailure(HANDLE h) {
        const DWORD e = GetLastError();
        if (e == kPipeErrorGone || e == ERROR_INVALID_HANDLE) {
            CloseDevice(h);
            SetLastError(e);
        }
    }

private:
    const std::u16string m_name;
    std::mutex m_mutex;
    HANDLE m_device = nullptr;
};

// Null when the handle is not a registered UsbPort.
std::shared_ptr<UsbPort> Port(HANDLE h) { return LookupHandleAs<UsbPort>(h); }

BOOL WINAPI OpenPort(LPWSTR name, PHANDLE handle) {
    if (!name || !handle) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        auto& s = TheSettings();
        std::lock_guard lock(s.mutex);
        // This only checks that the name is bound. The device opens later, at StartDocPort or the
        // first transfer.
        if (!s.bindings.contains(Folded(WideView(name)))) {
            SetLastError(ERROR_UNKNOWN_PORT);
            return FALSE;
        }
    }
    *handle = RegisterHandle(std::make_shared<UsbPort>(std::u16string(WideView(name))));
    return TRUE;
}

BOOL WINAPI StartDocPort(HANDLE port, LPWSTR, DWORD, DWORD, LPBYTE) {
    auto p = Port(port);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Opens the device now, so a missing or unbound printer fails the document at its start. The
    // document name, level and info are not used.
    return p->Device() ? TRUE : FALSE;
}

BOOL WINAPI WritePort(HANDLE port, LPBYTE buffer, DWORD count, LPDWORD written) {
    if (!written) return FALSE;
    *written = 0;
    auto p = Port(port);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    bool fault = false;
    DWORD faultAccept = 0, faultError = 0;
    {
        auto& s = TheSettings();
        std::lock_guard lock(s.mutex);
        // A fault goes to whichever write takes the lock first, on any port.
        if (s.faults > 0) {
            --s.faults;
            fault = true;
            // Example: faultAccept 100 and a 40-byte write send 40 bytes to the device and report
            // 40 written, yet the call still fails with faultError.
            faultAccept = std::min(count, s.faultAccept);
            faultError = s.faultError;
        }
    }
    if (fault) {
        HANDLE h = p->Device();
        DWORD put = 0;
        // The accepted part really reaches the device, so the printer sees a partial write. `put`
        // stays 0 when no device opened.
        if (h && faultAccept) WriteFile(h, buffer, faultAccept, &put, nullptr);
        *written = put;
        SetLastError(faultError);
        return FALSE;
    }
    HANDLE h = p->Device();
    if (!h) return FALSE;
    // WriteFile fills *written directly. After a failure, AfterFailure decides whether the handle
    // is dropped.
    if (WriteFile(h, buffer, count, written, nullptr)) return TRUE;
    p->AfterFailure(h);
    return FALSE;
}

BOOL WINAPI ReadPort(HANDLE port, LPBYTE buffer, DWORD count, LPDWORD read) {
    if (!read) return FALSE;
    *read = 0;
    auto p = Port(port);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    HANDLE h = p->Device();
    if (!h) return FALSE;
    // Reads run under the read time-out that was set when the device opened.
    if (ReadFile(h, buffer, count, read, nullptr)) return TRUE;
    p->AfterFailure(h);
    return FALSE;
}

BOOL WINAPI EndDocPort(HANDLE port) {
    if (!Port(port)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Nothing is flushed or closed here, so the device stays open for the port's next document.
    return TRUE;
}

BOOL WINAPI ClosePort(HANDLE port) {
    auto p = Port(port);
    // `p` keeps the port object alive across CloseHandle(port), which lets the device handle be
    // released here explicitly.
    if (!p || !CloseHandle(port)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    p->CloseDevice(nullptr);
    return TRUE;
}

BOOL WINAPI GetPrinterDataFromPort(HANDLE port, DWORD controlId, LPWSTR valueName, LPWSTR, DWORD, LPWSTR out,
                                   DWORD outSize, LPDWORD returned) {
    if (!returned) return FALSE;
    *returned = 0;
    auto p = Port(port);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Only the device ID passes to the device: this is no general control
    // channel to the printer.
    if (valueName || controlId != IOCTL_PAR_QUERY_DEVICE_ID) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    // Checked only after the control code passes, so a wrong code reports ERROR_INVALID_FUNCTION
    // even when `out` is null.
    if (!out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HANDLE h = p->Device();
    if (!h) return FALSE;
    uint8_t reply[Printer::kMaxDeviceIdBytes];
    DWORD n = 0;
    if (!DeviceIoControl(h, Printer::IOCTL_USBPRINT_GET_1284_ID, nullptr, 0, reply, sizeof reply, &n, nullptr)) {
        p->AfterFailure(h);
        return FALSE;
    }
    // Fewer than two bytes cannot hold the length prefix.
    if (n < 2) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    // The length prefix counts itself; the reply may be shorter than it says.
    const size_t length = std::min<size_t>(size_t(reply[0]) << 8 | reply[1], n);
    // Example: a prefix of 16 with n = 20 gives length 16 and 14 text bytes. A prefix of 256 with
    // n = 30 is capped at 30, giving 28. A prefix of 0 or 1 gives no text.
    const size_t text = length >= 2 ? length - 2 : 0;
    // outSize counts bytes. The copied ID gets no terminator; *returned is its byte length.
    const size_t copy = std::min<size_t>(text, outSize);
    std::memcpy(out, reply + 2, copy);
    *returned = static_cast<DWORD>(copy);
    return TRUE;
}

// Seven entries are offered: OpenPort, StartDocPort, WritePort, ReadPort, EndDocPort, ClosePort
// and GetPrinterDataFromPort.
const MONITOR kTable = {
    nullptr,  // EnumPorts
    &OpenPort,
    nullptr,  // OpenPortEx
    &StartDocPort,
    &WritePort,
    &ReadPort,
    &EndDocPort,
    &ClosePort,
    nullptr,  // AddPort
    nullptr,  // AddPortEx
    nullptr,  // ConfigurePort
    nullptr,  // DeletePort
    &GetPrinterDataFromPort,
    nullptr,  // SetPortTimeOuts
    nullptr,  // XcvOpenPort
    nullptr,  // XcvDataPort
    nullptr,  // XcvClosePort
};

}  // namespace

const MONITOR& Table() { return kTable; }

void BindPort(std::u16string_view port, std::u16string_view devicePath) {
    auto& s = TheSettings();
    std::lock_guard lock(s.mutex);
    // Rebinding replaces the path. A port whose device is already open keeps that device until it
    // is closed.
    s.bindings[Folded(port)] = std::u16string(devicePath);
}

void UnbindPort(std::u16string_view port) {
    auto& s = TheSettings();
    std::lock_guard lock(s.mutex);
    // Erasing an absent name does nothing. An open port keeps its device, but its next reopen
    // fails with ERROR_UNKNOWN_PORT.
    s.bindings.erase(Folded(port));
}

void SetTimeouts(Timeouts timeouts) {
    auto& s = TheSettings();
    std::lock_guard lock(s.mutex);
    s.timeouts = timeouts;
}

void InjectWriteFaults(int count, DWORD accept, DWORD error) {
    auto& s = TheSettings();
    std::lock_guard lock(s.mutex);
    // The count replaces any faults still pending instead of adding to them; a count of 0 or less
    // injects none.
    s.faults = count;
    s.faultAccept = accept;
    s.faultError = error;
}

}  // namespace UsbPortMonitor
