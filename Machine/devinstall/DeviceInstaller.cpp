// The device installer's run for a new print-class device.
#include "Machine/devinstall/DeviceInstaller.h"

#include <optional>

#include "Machine/devinstall/DriverPackage.h"
#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/devices/DeviceTree.h"
#include "Platform/devices/SetupApi.h"
#include "Platform/module/Module.h"
#include "Platform/registry/Registry.h"
#include "Platform/spooler/DeviceQueue.h"
#include "Platform/spooler/PrinterHandle.h"
#include "Platform/spooler/Winspool.h"
#include "Platform/sync/Mutex.h"
#include "Platform/sync/Wait.h"

namespace {

// The install functions of a new device, in the platform's order.
constexpr DI_FUNCTION kInstallFunctions[] = {
    DIF_SELECTBESTCOMPATDRV, DIF_ALLOW_INSTALL, DIF_INSTALLDEVICEFILES, DIF_REGISTER_COINSTALLERS,
    DIF_INSTALLINTERFACES,   DIF_INSTALLDEVICE, DIF_NEWDEVICEWIZARD_FINISHINSTALL, DIF_DESTROYPRIVATEDATA,
};

// The platform installs one device at a time, whichever process found it:
// an installation holds this machine-wide mutex from its look for a print
// queue to its last install function. A process that dies holding it
// abandons it, and the next installation takes it then.
constexpr char16_t kInstallationMutexName[] = u"Global\\DeviceInstallation";

// Holds the machine-wide installation mutex for as long as the object lives. The constructor
// blocks until the turn is taken, and the destructor releases the mutex only if it was taken.
// Copying is deleted so that one turn is never released twice.
class InstallationTurn {
public:
    // Initial ownership is FALSE, so this handle alone owns nothing. When another process already
    // made the named mutex, this only opens it, and the turn is taken by the wait below.
    InstallationTurn() : m_mutex(CreateMutexW(nullptr, FALSE, kInstallationMutexName)) {
        if (!m_mutex) {
            m_error = GetLastError();
            return;
        }
        // An abandoned mutex is still handed to this thread, so WAIT_ABANDONED_0 counts as a taken
        // turn. Any other result leaves m_owned false and keeps GetLastError for error().
        const DWORD wait = WaitForSingleObject(m_mutex, INFINITE);
        if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED_0) m_owned = true;
        else m_error = GetLastError();
    }
    // ReleaseMutex is called only when owned, because a thread that does not own the mutex cannot
    // release it.
    ~InstallationTurn() {
        if (m_owned) ReleaseMutex(m_mutex);
        if (m_mutex) CloseHandle(m_mutex);
    }
    InstallationTurn(const InstallationTurn&) = delete;
    InstallationTurn& operator=(const InstallationTurn&) = delete;

    // ERROR_SUCCESS once this installation has its turn.
    DWORD error() const { return m_owned ? ERROR_SUCCESS : (m_error ? m_error : ERROR_GEN_FAILURE); }

private:
    HANDLE m_mutex;
    bool m_owned = false;
    DWORD m_error = ERROR_SUCCESS;
};

// The report for an installation that never got the mutex: the device id, the error and a message,
// with no steps, no co-installers and no queue.
DeviceInstallReport NoTurn(const std::u16string& deviceId, DWORD error) {
    DeviceInstallReport report;
    report.deviceId = deviceId;
    report.error = error;
    report.message = "the device installer cannot take its turn to install";
    return report;
}

// driverName comes from DriverDesc and is empty when that value is missing. coInstallers keeps the
// registry's order, which is also the calling order.
struct DriverPackage {
    std::u16string driverName;
    std::vector<std::u16string> coInstallers;
};

// The entry is kept verbatim for the report. module and proc stay null when LoadLibraryW or
// GetProcAddress fails, and a loaded module is freed by the installer's cleanUp.
struct CoInstallerModule {
    std::u16string entry;  // as registered
    HMODULE module = nullptr;
    COINSTALLER_PROC proc = nullptr;
};

// Splits at each NUL and stops at the first empty string, which ends a multi-string. For example,
// u"a\0b\0\0" gives {a, b}, and u"ab" with no NUL still gives {ab} through the npos case.
std::vector<std::u16string> SplitMultiSz(const std::u16string& text) {
    std::vector<std::u16string> parts;
    size_t at = 0;
    while (at < text.size() && text[at] != u'\0') {
        const size_t end = text.find(u'\0', at);
        parts.push_back(text.substr(at, end - at));
        if (end == std::u16string::npos) break;
        at = end + 1;
    }
    return parts;
}

// Two queries: the first learns only the type and byte size, and a value of another type gives
// nullopt. The text keeps any NULs stored with the value, so callers cut it with UpToNul.
std::optional<std::u16string> ReadText(HKEY key, std::u16string_view name, DWORD wantedType) {
    const std::u16string valueName(name);
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != wantedType)
        return std::nullopt;
    // Dividing by sizeof(WCHAR) drops an odd trailing byte.
    std::u16string text(size / sizeof(WCHAR), u'\0');
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // The second query can return fewer bytes than the first reported, so the string shrinks to
    // what was actually read.
    text.resize(size / sizeof(WCHAR));
    return text;
}

std::u16string UpToNul(const std::u16string& text) { return std::u16string(WideView(text.c_str())); }

// The registered package whose matching id is one of the device's hardware ids.
std::optional<DriverPackage> SelectDriver(const std::vector<std::u16string>& hardwareIds) {
    // Walks the class key's subkeys in index order and stops at the first one whose
    // MatchingDeviceId equals, ignoring case, any of the hardware ids. A missing class key, or no
    // match at all, gives nullopt.
    HKEY classKey = nullptr;
    const std::u16string classPath(kPrinterClassKey);
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, classPath.c_str(), 0, KEY_READ, &classKey) != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<DriverPackage> found;
    WCHAR name[256];
    // The name buffer holds 256 WCHARs. Any RegEnumKeyW failure, including running past the last
    // subkey, ends the walk, and so does a found package.
    for (DWORD i = 0; !found && RegEnumKeyW(classKey, i, name, 256) == ERROR_SUCCESS; ++i) {
        HKEY package = nullptr;
        if (RegOpenKeyExW(classKey, name, 0, KEY_READ, &package) != ERROR_SUCCESS) continue;
        const auto matching = ReadText(package, kMatchingDeviceIdValue, REG_SZ);
        bool matches = false;
        // A package without a REG_SZ MatchingDeviceId never matches, whatever the ids are.
        for (const auto& id : hardwareIds) matches = matches || (matching && EqualsNoCase(UpToNul(*matching), id));
        if (matches) {
            DriverPackage p;
            p.driverName = UpToNul(ReadText(package, kDriverDescValue, REG_SZ).value_or(u""));
            // A missing or wrongly typed CoInstallers32 leaves the list empty, so the device is
            // installed by the class installer alone.
            if (auto list = ReadText(package, kCoInstallersValue, REG_MULTI_SZ)) p.coInstallers = SplitMultiSz(*list);
            found = std::move(p);
        }
        RegCloseKey(package);
    }
    RegCloseKey(classKey);
    return found;
}

// The first call only learns the byte size, and its failure is expected and ignored. If the second
// call fails, no ids are returned, so SelectDriver finds no package.
std::vector<std::u16string> HardwareIds(HDEVINFO set, SP_DEVINFO_DATA& device) {
    DWORD type = 0, size = 0;
    SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_HARDWAREID, &type, nullptr, 0, &size);
    std::u16string text(size / sizeof(WCHAR), u'\0');
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_HARDWAREID, &type, reinterpret_cast<BYTE*>(text.data()),
                                           size, &size))
        return {};
    return SplitMultiSz(text);
}

// The USB port of a printer device: the last part of its instance id
// ("...&USB001"), which the printing class driver gives by port.
std::u16string PortOf(const std::u16string& deviceId) {
    // For an id ending "&0&usb001", the text after the last '&' is "usb001": six characters
    // starting with "USB" in any case, which gives "USB001". An id with no '&', or with another
    // tail, gives an empty port.
    const size_t amp = deviceId.rfind(u'&');
    std::u16string port = amp == std::u16string::npos ? std::u16string() : deviceId.substr(amp + 1);
    if (port.size() != 6 || !EqualsNoCase(port.substr(0, 3), u"USB")) return {};
    for (auto& c : port) c = FoldUpper(c);
    return port;
}

// A queue counts as existing when it can be opened for use under that name.
bool QueueExists(const std::u16string& name) {
    PrinterHandle h(name.c_str(), PRINTER_ACCESS_USE);
    return h.get() != nullptr;
}

// The class installer's DIF_INSTALLDEVICE: the queue, named after the
// driver (with " (Copy n)" when that name is taken), on the device's port.
DWORD CreatePrintQueue(const DriverPackage& driver, const std::u16string& deviceId, DeviceInstallReport& report) {
    std::u16string port = PortOf(deviceId);
    if (port.empty()) {
        report.message = "the printer device names no USB port";
        return ERROR_INVALID_DATA;
    }
    std::u16string name = driver.driverName;
    // Tries the bare driver name, then " (Copy 2)", " (Copy 3)" and so on, until a name does not
    // open. The probe runs while the installation mutex is held, so concurrent installers cannot
    // settle on the same free name.
    for (int copy = 2; QueueExists(name); ++copy) name = driver.driverName + u" (Copy " + Utf8ToUtf16(std::to_string(copy)) + u")";
    // A copy is made because PRINTER_INFO_2W takes non-const pointers and the driver package is
    // const.
    std::u16string driverName = driver.driverName;
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pPortName = port.data();
    info.pDriverName = driverName.data();
    // Level 2 on the local spooler (null server). Every field other than name, port and driver
    // stays zero.
    PrinterHandle printer(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
    if (!printer.get()) {
        report.message = "the spooler refused the print queue";
        return GetLastError();
    }
    // The instance id is stored with its NUL terminator and sized in bytes. A nonzero return from
    // SetPrinterDataExW is the error itself, not something to read through GetLastError.
    if (DWORD e = SetPrinterDataExW(printer.get(), kPnPDataKey, kDeviceInstanceIdValue, REG_SZ,
                                    reinterpret_cast<const BYTE*>(deviceId.c_str()),
                                    static_cast<DWORD>((deviceId.size() + 1) * sizeof(WCHAR)))) {
        report.message = "the spooler refused the queue's PnP data";
        return e;
    }
    // report.queue is set only after both the queue and its PnP data were stored.
    report.queue = name;
    return ERROR_SUCCESS;
}

// One install function: every co-installer first, then the class
// installer, then the co-installers that asked to be called again.
DWORD RunInstallFunction(DI_FUNCTION function, HDEVINFO set, SP_DEVINFO_DATA& device,
                         std::vector<CoInstallerModule>& coInstallers, const DriverPackage& driver,
                         const std::u16string& deviceId, DeviceInstallReport& report) {
    // Holds the indices of co-installers that returned ERROR_DI_POSTPROCESSING_REQUIRED. They are
    // called back in the same forward order, after the class installer.
    std::vector<size_t> again;
    DWORD result = NO_ERROR;
    // The first co-installer error ends this pass and skips the class installer. Co-installers
    // that already asked for post-processing are still called back, and they see that error as
    // InstallResult.
    for (size_t i = 0; i < coInstallers.size() && result == NO_ERROR; ++i) {
        COINSTALLER_CONTEXT_DATA context{FALSE, NO_ERROR, nullptr};
        const DWORD r = coInstallers[i].proc(function, set, &device, &context);
        if (r == ERROR_DI_POSTPROCESSING_REQUIRED) again.push_back(i);
        else if (r != NO_ERROR) result = r;
    }
    // The class installer has work only at DIF_INSTALLDEVICE. At every other function it adds
    // nothing, so the result stays the co-installers'.
    if (result == NO_ERROR && function == DIF_INSTALLDEVICE) result = CreatePrintQueue(driver, deviceId, report);
    for (const size_t i : again) {
        COINSTALLER_CONTEXT_DATA context{TRUE, result, nullptr};
        // Each post-processing call sees the result so far and replaces it, so the last one to run
        // decides the function's result.
        result = coInstallers[i].proc(function, set, &device, &context);
    }
    return result;
}

}  // namespace

// Takes the turn, opens the device in a new printer-class info set, picks the package from the
// device's hardware ids, loads each co-installer, and then runs the install functions in order.
// Every return after the info set is made goes through cleanUp, which frees loaded modules and
// destroys the set.
DeviceInstallReport InstallPrinterDevice(const std::u16string& deviceId) {
    const InstallationTurn turn;
    if (DWORD e = turn.error()) return NoTurn(deviceId, e);
    DeviceInstallReport report;
    report.deviceId = deviceId;
    // fail keeps a message that CreatePrintQueue already set and returns a copy of the report,
    // with the error filled in.
    auto fail = [&](DWORD error, std::string message) {
        report.error = error;
        if (report.message.empty()) report.message = std::move(message);
        return report;
    };
    HDEVINFO set = SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_PRINTER, nullptr);
    // cbSize must be set before SetupDiOpenDeviceInfoW fills in the structure.
    SP_DEVINFO_DATA device{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
    std::vector<CoInstallerModule> coInstallers;
    const auto cleanUp = [&] {
        for (auto& c : coInstallers)
            if (c.module) FreeLibrary(c.module);
        SetupDiDestroyDeviceInfoList(set);
    };
    // An instance id that is not in the device tree ends here, before any package or co-installer
    // is looked at.
    if (!SetupDiOpenDeviceInfoW(set, deviceId.c_str(), nullptr, 0, &device)) {
        const DWORD e = GetLastError();
        cleanUp();
        return fail(e, "the device is not in the device tree");
    }
    const auto driver = SelectDriver(HardwareIds(set, device));
    if (!driver) {
        cleanUp();
        return fail(ERROR_NOT_FOUND, "no driver package matches the device");
    }
    for (const auto& entry : driver->coInstallers) {
        // An entry splits at its first comma into DLL and entry point. Without a comma the whole
        // entry is the DLL, and the entry point is CoDeviceInstall.
        const size_t comma = entry.find(u',');
        CoInstallerModule c{entry};
        const std::u16string dll = entry.substr(0, comma);
        const std::string proc = comma == std::u16string::npos ? "CoDeviceInstall" : Utf16ToUtf8(entry.substr(comma + 1));
        c.module = LoadLibraryW(dll.c_str());
        if (c.module) c.proc = reinterpret_cast<COINSTALLER_PROC>(GetProcAddress(c.module, proc.c_str()));
        // This is the error of whichever call failed, read before push_back can disturb it. If it
        // is zero while proc is null, ERROR_PROC_NOT_FOUND is reported.
        const DWORD e = GetLastError();
        // The entry is added even on failure, so cleanUp frees a module that loaded but lacks the
        // entry point.
        coInstallers.push_back(c);
        // One co-installer that cannot be loaded ends the installation before any install function
        // runs, so no queue is made.
        if (!c.proc) {
            cleanUp();
            return fail(e ? e : ERROR_PROC_NOT_FOUND, "cannot load the co-installer " + Utf16ToUtf8(entry));
        }
        // Only entries that loaded appear in the report.
        report.coInstallers.push_back(entry);
    }
    for (const DI_FUNCTION function : kInstallFunctions) {
        const DWORD result = RunInstallFunction(function, set, device, coInstallers, *driver, deviceId, report);
        // Each step is recorded before its result is checked, so a failed step is the last entry
        // in steps.
        report.steps.push_back({function, result});
        // Until the device is installed a failure ends the installation; the
        // wizard's finish and clean-up report theirs, the device stays installed.
        if (result != NO_ERROR && function != DIF_NEWDEVICEWIZARD_FINISHINSTALL && function != DIF_DESTROYPRIVATEDATA) {
            cleanUp();
            return fail(result, "install function " + std::to_string(function) + " failed");
        }
    }
    cleanUp();
    return report;
}

bool DeviceHasPrintQueue(const std::u16string& deviceId) {
    return FindPrintQueueOfDevice(deviceId, PRINTER_ACCESS_USE).has_value();
}

std::vector<DeviceInstallReport> InstallNewPrinterDevices() {
    // The turn covers the look for each device's queue, so that a device
    // another process is installing is found with its queue, not installed twice.
    const InstallationTurn turn;
    // With no turn, the caller gets one report with an empty device id that carries the error.
    if (DWORD e = turn.error()) return {NoTurn(u"", e)};
    std::vector<std::u16string> ids;
    // DIGCF_PRESENT lists only attached devices. The ids are collected and the set destroyed
    // before anything is installed.
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PRINTER, nullptr, nullptr, DIGCF_PRESENT);
    if (set != INVALID_HANDLE_VALUE) {
        SP_DEVINFO_DATA device{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
        for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
            WCHAR id[1024];
            // An id that does not fit in 1024 WCHARs makes this call fail, and that device is
            // skipped.
            if (SetupDiGetDeviceInstanceIdW(set, &device, id, 1024, nullptr)) ids.emplace_back(id);
        }
        SetupDiDestroyDeviceInfoList(set);
    }
    std::vector<DeviceInstallReport> reports;
    // InstallPrinterDevice waits on the same named mutex while this thread already owns it. Mutex
    // ownership is recursive, so the wait returns at once, and its release is balanced against
    // this turn's own.
    for (const auto& id : ids)
        if (!DeviceHasPrintQueue(id)) reports.push_back(InstallPrinterDevice(id));
    return reports;
}
