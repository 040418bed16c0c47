// The printer's driver package as setup registers it: a key under the
// printer class's key naming the device it matches, the driver (and print
// queue) name, and the co-installers the device installer loads for it.
#pragma once

#include <string_view>

// Under HKEY_LOCAL_MACHINE.
inline constexpr std::u16string_view kPrinterClassKey =
    u"SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E979-E325-11CE-BFC1-08002BE10318}";
inline constexpr std::u16string_view kDriverPackageSubkey = u"0000";
// REG_SZ: the hardware id of the devices the package installs.
inline constexpr std::u16string_view kMatchingDeviceIdValue = u"MatchingDeviceId";
// REG_SZ: the driver's name, which is also the name of the queue it gets.
inline constexpr std::u16string_view kDriverDescValue = u"DriverDesc";
// REG_MULTI_SZ: "<dll>,<entry point>" for each co-installer, in calling order.
inline constexpr std::u16string_view kCoInstallersValue = u"CoInstallers32";

inline constexpr std::u16string_view kPrinterHardwareId = u"USBPRINT\\VarnelPhoto_Printer_770";
inline constexpr std::u16string_view kPrinterDriverName = u"Varnel Photo Printer 770";
inline constexpr std::u16string_view kPrinterCoInstallers = u"QRNCoIns.dll,CoDeviceInstall";
