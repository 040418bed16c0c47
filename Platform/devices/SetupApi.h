// The device installation functions over the process's device tree
// (DeviceTree.h): device information sets, their devices and device
// interfaces, interface details and registry properties, and the device
// installer's call contract for co-installers.
//
// A set keeps the devices it was made with; an SP_DEVINFO_DATA or
// SP_DEVICE_INTERFACE_DATA it hands out is valid in that set only, and any
// other set refuses it with ERROR_INVALID_PARAMETER, as the platform does.
#pragma once

#include "Platform/base/WinTypes.h"
#include "Platform/com/Guid.h"

using HWND = struct HWND__*;
using HDEVINFO = HANDLE;

// SetupDiGetClassDevsW flags.
constexpr DWORD DIGCF_DEFAULT = 0x00000001;
constexpr DWORD DIGCF_PRESENT = 0x00000002;
constexpr DWORD DIGCF_ALLCLASSES = 0x00000004;
constexpr DWORD DIGCF_PROFILE = 0x00000008;
constexpr DWORD DIGCF_DEVICEINTERFACE = 0x00000010;

// SP_DEVICE_INTERFACE_DATA flags.
constexpr DWORD SPINT_ACTIVE = 0x00000001;
constexpr DWORD SPINT_DEFAULT = 0x00000002;
constexpr DWORD SPINT_REMOVED = 0x00000004;

// Registry properties of a device.
constexpr DWORD SPDRP_DEVICEDESC = 0x00000000;
constexpr DWORD SPDRP_HARDWAREID = 0x00000001;
constexpr DWORD SPDRP_COMPATIBLEIDS = 0x00000002;
constexpr DWORD SPDRP_SERVICE = 0x00000004;
constexpr DWORD SPDRP_CLASS = 0x00000007;
constexpr DWORD SPDRP_CLASSGUID = 0x00000008;
constexpr DWORD SPDRP_MFG = 0x0000000B;
constexpr DWORD SPDRP_FRIENDLYNAME = 0x0000000C;

// Errors of the device installation functions.
constexpr DWORD ERROR_INVALID_USER_BUFFER = 1784;
constexpr DWORD ERROR_INVALID_DEVINST_NAME = 0xE0000205;
constexpr DWORD ERROR_INVALID_REG_PROPERTY = 0xE0000209;
constexpr DWORD ERROR_NO_SUCH_DEVINST = 0xE000020B;
constexpr DWORD ERROR_DI_DO_DEFAULT = 0xE000020E;
constexpr DWORD ERROR_DI_POSTPROCESSING_REQUIRED = 0xE0000226;

struct SP_DEVINFO_DATA {
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    ULONG_PTR Reserved;
};
using PSP_DEVINFO_DATA = SP_DEVINFO_DATA*;

struct SP_DEVICE_INTERFACE_DATA {
    DWORD cbSize;
    GUID InterfaceClassGuid;
    DWORD Flags;
    ULONG_PTR Reserved;
};
using PSP_DEVICE_INTERFACE_DATA = SP_DEVICE_INTERFACE_DATA*;

// Byte-packed, as the platform lays it out: the path begins right behind
// the 4-byte size field, and cbSize must be set to sizeof (6).
#pragma pack(push, 1)
struct SP_DEVICE_INTERFACE_DETAIL_DATA_W {
    DWORD cbSize;
    WCHAR DevicePath[1];
};
#pragma pack(pop)
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) == 6);
using PSP_DEVICE_INTERFACE_DETAIL_DATA_W = SP_DEVICE_INTERFACE_DETAIL_DATA_W*;

// The set of present devices of a setup class, or with DIGCF_DEVICEINTERFACE
// of the devices exposing an interface of an interface class; every device
// with DIGCF_ALLCLASSES (ClassGuid may then be null). An enumerator limits it
// to the devices whose instance id starts with it ("USB"). INVALID_HANDLE_VALUE
// and the last error on failure.
HDEVINFO WINAPI SetupDiGetClassDevsW(const GUID* ClassGuid, LPCWSTR Enumerator, HWND hwndParent, DWORD Flags);
// An empty set, for SetupDiOpenDeviceInfoW to fill.
HDEVINFO WINAPI SetupDiCreateDeviceInfoList(const GUID* ClassGuid, HWND hwndParent);
BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet);

// The set's devices by index; ERROR_NO_MORE_ITEMS behind the last one.
BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex, PSP_DEVINFO_DATA DeviceInfoData);
// Adds the device with that instance id to the set (when it is not in it
// yet) and describes it; ERROR_NO_SUCH_DEVINST when the tree has none.
BOOL WINAPI SetupDiOpenDeviceInfoW(HDEVINFO DeviceInfoSet, LPCWSTR DeviceInstanceId, HWND hwndParent, DWORD OpenFlags,
                                   PSP_DEVINFO_DATA DeviceInfoData);
// The interfaces of class InterfaceClassGuid of the set's devices (of one
// device when DeviceInfoData is given) by index; ERROR_NO_MORE_ITEMS behind
// the last one.
BOOL WINAPI SetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                        const GUID* InterfaceClassGuid, DWORD MemberIndex,
                                        PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData);
// The interface's device path. Without a buffer (size 0) it fails with
// ERROR_INSUFFICIENT_BUFFER and gives the size needed; a buffer's cbSize
// must be sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W). DeviceInfoData, when
// given, receives the interface's device.
BOOL WINAPI SetupDiGetDeviceInterfaceDetailW(HDEVINFO DeviceInfoSet, PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                                             PSP_DEVICE_INTERFACE_DETAIL_DATA_W DeviceInterfaceDetailData,
                                             DWORD DeviceInterfaceDetailDataSize, PDWORD RequiredSize,
                                             PSP_DEVINFO_DATA DeviceInfoData);
// Sizes in characters, terminator included.
BOOL WINAPI SetupDiGetDeviceInstanceIdW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                        LPWSTR DeviceInstanceId, DWORD DeviceInstanceIdSize, PDWORD RequiredSize);
// A property as REG_SZ (REG_MULTI_SZ for the id lists); sizes in bytes.
// ERROR_INVALID_DATA when the device has no such value,
// ERROR_INVALID_REG_PROPERTY for a property this layer does not know.
BOOL WINAPI SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Property,
                                              PDWORD PropertyRegDataType, PBYTE PropertyBuffer,
                                              DWORD PropertyBufferSize, PDWORD RequiredSize);

// The device installer's install functions and the co-installer's call.
using DI_FUNCTION = UINT;
constexpr DI_FUNCTION DIF_SELECTDEVICE = 0x01;
constexpr DI_FUNCTION DIF_INSTALLDEVICE = 0x02;
constexpr DI_FUNCTION DIF_DESTROYPRIVATEDATA = 0x0C;
constexpr DI_FUNCTION DIF_INSTALLDEVICEFILES = 0x15;
constexpr DI_FUNCTION DIF_SELECTBESTCOMPATDRV = 0x17;
constexpr DI_FUNCTION DIF_ALLOW_INSTALL = 0x18;
constexpr DI_FUNCTION DIF_REGISTERDEVICE = 0x19;
constexpr DI_FUNCTION DIF_NEWDEVICEWIZARD_PRESELECT = 0x1A;
constexpr DI_FUNCTION DIF_NEWDEVICEWIZARD_SELECT = 0x1B;
constexpr DI_FUNCTION DIF_NEWDEVICEWIZARD_PREANALYZE = 0x1C;
constexpr DI_FUNCTION DIF_NEWDEVICEWIZARD_POSTANALYZE = 0x1D;
constexpr DI_FUNCTION DIF_NEWDEVICEWIZARD_FINISHINSTALL = 0x1E;
constexpr DI_FUNCTION DIF_INSTALLINTERFACES = 0x20;
constexpr DI_FUNCTION DIF_REGISTER_COINSTALLERS = 0x22;

struct COINSTALLER_CONTEXT_DATA {
    BOOL PostProcessing;
    DWORD InstallResult;
    PVOID PrivateData;
};
using PCOINSTALLER_CONTEXT_DATA = COINSTALLER_CONTEXT_DATA*;

// A co-installer's entry point: NO_ERROR, ERROR_DI_POSTPROCESSING_REQUIRED
// to be called again once the install function has run, or an error that
// fails the install function.
using COINSTALLER_PROC = DWORD(WINAPI*)(DI_FUNCTION InstallFunction, HDEVINFO DeviceInfoSet,
                                        PSP_DEVINFO_DATA DeviceInfoData, PCOINSTALLER_CONTEXT_DATA Context);
