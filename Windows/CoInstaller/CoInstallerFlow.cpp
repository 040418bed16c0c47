// The co-installer's finish-install: phone list once, test print each time.
#include "Windows/CoInstaller/CoInstallerFlow.h"

#include <algorithm>
#include <span>
#include <vector>

#include "Common/Headers/InstallPaths.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/registry/Registry.h"
#include "Platform/shell/CommandLine.h"
#include "Platform/shell/Process.h"
#include "Platform/spooler/DeviceQueue.h"
#include "Platform/spooler/Winspool.h"
#include "Platform/ui/UiTypes.h"
#include "Windows/CoInstaller/DeviceExceptions.h"
#include "Windows/CoInstaller/PhoneListSender.h"

namespace CoInstaller {

namespace {

constexpr DWORD kRunValueBytes = 255;

class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey() {
        if (m_key) RegCloseKey(m_key);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    HKEY* out() { return &m_key; }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// "User Prompted" as a 4-byte value that is not 0.
bool IsPrompted(const RegStoredValue* value) {
    if (!value || value->data.size() > sizeof(DWORD)) return false;
    return std::any_of(value->data.begin(), value->data.end(), [](BYTE b) { return b != 0; });
}

bool UserPrompted() {
    RegistryKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, key.out()) != ERROR_SUCCESS) return false;
    BYTE value[sizeof(DWORD)] = {};
    DWORD type = 0, size = sizeof value;
    if (RegQueryValueExW(key.get(), kUserPromptedValueName, nullptr, &type, value, &size) != ERROR_SUCCESS) return false;
    const RegStoredValue stored{type, std::span<const BYTE>(value, size)};
    return IsPrompted(&stored);
}

// The list goes to the first printer of the model that a finish-install
// can try it on; "User Prompted" is spent at that try, whatever its outcome.
void OfferPhoneList(PSP_DEVINFO_DATA deviceInfoData, const std::u16string& folder) {
    if (UserPrompted()) return;
    // The list is a courtesy to the user: whatever keeps it from the printer
    // (no phone file, no printer interface, a refused command) leaves the
    // installation and the test print alone.
    try {
        SendPhoneListToPrinter(InstalledDevice(*deviceInfoData), folder + u"\\PhoneNum.txt",
                               [] { return TestAndSetUserPrompted() == 1; });
    } catch (...) {
    }
}

}  // namespace

std::u16string GetInstallPath() {
    RegistryKey key;
    LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kInstallPathRegKey, 0, KEY_READ, key.out());
    if (rc != ERROR_SUCCESS) throw WindowsException(rc, "Unable to open registry key kInstallPathRegKey.");
    // One character more than the value may fill, so the text always ends in
    // a terminator, even when the value was stored without one.
    WCHAR value[kRunValueBytes / sizeof(WCHAR) + 1] = {};
    DWORD type = 0, size = (kRunValueBytes / sizeof(WCHAR)) * sizeof(WCHAR);
    rc = RegQueryValueExW(key.get(), kInstallPathRegValueName, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    if (rc != ERROR_SUCCESS) throw WindowsException(rc, "Unable to query registry key value kInstallPathRegValueName.");
    if (type != REG_SZ) throw WindowsException(ERROR_INVALID_DATA, "Unexpected data type returned from RegQueryValueEx.");
    return FolderOfCommand(WideView(value));
}

int TestAndSetUserPrompted() {
    RegistryKey key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                        nullptr, key.out(), nullptr) != ERROR_SUCCESS)
        return 0;
    // The look and the write are one step: of installations at once, one sets it.
    const DWORD one = 1;
    BOOL written = FALSE;
    const LSTATUS rc = RegSetValueIfW(
        key.get(), kUserPromptedValueName, [](const RegStoredValue* v) { return !IsPrompted(v); }, REG_DWORD,
        reinterpret_cast<const BYTE*>(&one), sizeof one, &written);
    // A flag that cannot be written does not keep the list from the printer.
    return rc != ERROR_SUCCESS || written ? 1 : 0;
}

int FindPrintQueue(HDEVINFO deviceInfoSet, PSP_DEVINFO_DATA deviceInfoData, WCHAR (&queueName)[1024]) {
    WCHAR instanceId[1024] = {};
    if (!SetupDiGetDeviceInstanceIdW(deviceInfoSet, deviceInfoData, instanceId, 1024, nullptr)) return 0;
    const auto queue = FindPrintQueueOfDevice(WideView(instanceId), PRINTER_ACCESS_ADMINISTER);
    if (!queue) return 0;
    CopyWide(queueName, 1024, *queue);
    return 1;
}

bool LaunchTestPrint(const std::u16string& program, const std::u16string& queueName) {
    std::u16string commandLine = JoinCommandLine({program, queueName});
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

DWORD HandleDeviceInstall(DI_FUNCTION installFunction, HDEVINFO deviceInfoSet, PSP_DEVINFO_DATA deviceInfoData,
                          PCOINSTALLER_CONTEXT_DATA context) {
    if (installFunction != DIF_NEWDEVICEWIZARD_FINISHINSTALL) return NO_ERROR;
    if (!deviceInfoData) return NO_ERROR;
    if (context && context->InstallResult != NO_ERROR) return context->InstallResult;
    try {
        std::u16string folder;
        try {
            folder = GetInstallPath();
        } catch (const WindowsException&) {
        }
        if (folder.empty()) return NO_ERROR;
        OfferPhoneList(deviceInfoData, folder);
        WCHAR queueName[1024] = {};
        if (FindPrintQueue(deviceInfoSet, deviceInfoData, queueName)) LaunchTestPrint(folder + u"\\QRNTPA.exe", queueName);
        return NO_ERROR;
    } catch (const WindowsException& e) {
        return e.Code();
    } catch (...) {
        return ERROR_GEN_FAILURE;
    }
}

}  // namespace CoInstaller
