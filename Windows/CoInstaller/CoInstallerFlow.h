// What the co-installer does for the device installer: nothing but at the
// end of the new-device wizard, where it finds the system's install folder
// through the status monitor's Run value, sends the ordering phone list to
// the printer once per machine, and starts the test print program on the
// print queue of the new device.
#pragma once

#include <string>

#include "Common/Headers/ProductKeys.h"
#include "Platform/base/WinTypes.h"
#include "Platform/devices/SetupApi.h"

namespace CoInstaller {

inline constexpr char16_t kUserPromptedValueName[] = u"User Prompted";

// 'HandleDeviceInstall()' - 0 for every install function but
// DIF_NEWDEVICEWIZARD_FINISHINSTALL, without device data, and whenever the
// finish-install runs (a non-zero InstallResult of the context is answered
// unchanged). Without an install folder (a Run value that is missing, not
// text or naming no full path of the machine) nothing is done. The phone list is
// sent once per machine: at the first finish-install that can try it on a
// printer of the model (the phone file read, the printer open), and never
// again, even when that try failed. Whatever happens to it does not fail
// the install function nor keep the test print from starting on the new
// device's queue. An exception nobody expected answers
// ERROR_GEN_FAILURE (or a WindowsException's code).
DWORD HandleDeviceInstall(DI_FUNCTION installFunction, HDEVINFO deviceInfoSet, PSP_DEVINFO_DATA deviceInfoData,
                          PCOINSTALLER_CONTEXT_DATA context);

// 'GetInstallPath()' - the folder of the status monitor's program as the Run
// value names it (FolderOfCommand: without quotes; empty when the value
// names no full path). Throws WindowsException: the open's or read's error
// (ERROR_MORE_DATA for a value of more than 126 characters), or 13 for a
// value that is not REG_SZ.
std::u16string GetInstallPath();

// 'TestAndSetUserPrompted()' - 1 when this call found "User Prompted" unset
// (or 0) and set it to 1, else 0 (also when the product key cannot be
// opened). One step for the whole machine: of callers at once, one gets 1.
int TestAndSetUserPrompted();

// 'FindPrintQueue()' - 1 with the name (at most 1,023 characters) of the
// first local queue whose PnP device instance id is the device's, else 0.
int FindPrintQueue(HDEVINFO deviceInfoSet, PSP_DEVINFO_DATA deviceInfoData, WCHAR (&queueName)[1024]);

// 'LaunchTestPrint()' - starts the program with the queue name as its one
// argument, from an argument vector: no shell reads either. True when it started.
bool LaunchTestPrint(const std::u16string& program, const std::u16string& queueName);

}  // namespace CoInstaller
