// The device installer of the simulated machine: what the platform does
// when a new device turns up. For a print-class device without a print
// queue it selects the driver package registered for the device's hardware
// ids, loads the package's co-installers, and runs the install functions in
// the platform's order, each through every co-installer (and again for
// those that ask for post-processing) around the class installer's own
// work: at DIF_INSTALLDEVICE the print queue is created on the device's USB
// port with the device's instance id in its PnP data. The new-device
// wizard ends with DIF_NEWDEVICEWIZARD_FINISHINSTALL. Installations run one
// at a time across the machine's processes, as the platform runs them.
#pragma once

#include <string>
#include <vector>

#include "Platform/base/WinTypes.h"

struct DeviceInstallStep {
    UINT installFunction = 0;
    DWORD result = 0;  // the install function's, co-installers included
};

struct DeviceInstallReport {
    std::u16string deviceId;
    DWORD error = 0;           // ERROR_SUCCESS when the device is installed
    std::string message;       // what failed
    std::u16string queue;      // the print queue created
    std::vector<DeviceInstallStep> steps;
    std::vector<std::u16string> coInstallers;  // "QRNCoIns.dll,CoDeviceInstall"
};

// Installs one print-class device of the process's device tree.
DeviceInstallReport InstallPrinterDevice(const std::u16string& deviceId);

// The present print-class devices that no local print queue names in its
// PnP data, each installed in tree order.
std::vector<DeviceInstallReport> InstallNewPrinterDevices();

// Whether a local print queue names the device in its PnP data.
bool DeviceHasPrintQueue(const std::u16string& deviceId);
