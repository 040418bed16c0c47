// QRNCoIns.dll: the printer's co-installer. The device installer calls its
// one export, CoDeviceInstall, for every install function of the device.
#include "Platform/module/Module.h"
#include "Windows/CoInstaller/CoInstallerFlow.h"

extern "C" QRN_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

extern "C" QRN_EXPORT DWORD WINAPI CoDeviceInstall(DI_FUNCTION installFunction, HDEVINFO deviceInfoSet,
                                                   PSP_DEVINFO_DATA deviceInfoData, PCOINSTALLER_CONTEXT_DATA context) {
    return CoInstaller::HandleDeviceInstall(installFunction, deviceInfoSet, deviceInfoData, context);
}
