// The media watcher's pass over the present device interfaces.
#include "Apps/Vigilo/DeviceMonitor/MediaPass.h"

#include <algorithm>
#include <memory>

#include "Apps/Vigilo/DeviceMonitor/DeviceMonitorException.h"
#include "Platform/base/LastError.h"
#include "Platform/devices/DeviceTree.h"

namespace DeviceMonitor {

// All seven comparisons must hold, so a record whose drive letter or usable flag changes between
// two passes counts as a different interface and is reported as new.
bool SameInterface(const DeviceInterface& a, const DeviceInterface& b) {
    const auto& x = a.GetInterfaceData();
    const auto& y = b.GetInterfaceData();
    return x.cbSize == y.cbSize && x.InterfaceClassGuid == y.InterfaceClassGuid && x.Flags == y.Flags &&
           a.GetDevicePath() == b.GetDevicePath() && a.GetNtDeviceName() == b.GetNtDeviceName() &&
           a.GetDriveLetter() == b.GetDriveLetter() && a.IsUsable() == b.IsUsable();
}

void GetNewInterfaces(const std::vector<DeviceInterface>& previous, const std::vector<DeviceInterface>& current,
                      std::vector<DeviceInterface>& added) {
    // Each record of `current` is checked against every record of `previous`, so the cost grows as
    // their product; with an empty `previous` every record is added, and two equal records that
    // `previous` lacks are both appended.
    for (const auto& record : current) {
        const bool known = std::any_of(previous.begin(), previous.end(),
                                       [&](const DeviceInterface& p) { return SameInterface(p, record); });
        if (!known) added.push_back(record);
    }
}

std::vector<DeviceInterface> FindPictureSources(const std::vector<std::u16string>& watchedIds,
                                                const ProbeAnswers& earlier, ProbeAnswers& answers) {
    HDEVINFO set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) throw WindowsException(GetLastError(), "Unable to get class devices.");
    // The set is destroyed on return and also if a later call throws.
    std::unique_ptr<void, BOOL (*)(HDEVINFO)> owner(set, [](HDEVINFO s) { return SetupDiDestroyDeviceInfoList(s); });
    std::vector<DeviceInterface> candidates;
    // Both calls append to the same vector, so volumes come before USB devices in `candidates`.
    EnumerateInterfaces(set, GUID_DEVINTERFACE_VOLUME, candidates);
    EnumerateInterfaces(set, GUID_DEVINTERFACE_USB_DEVICE, candidates);
    std::vector<DeviceInterface> sources;
    FilterBelowWatchedDevices(candidates, watchedIds, sources, &earlier, &answers);
    return sources;
}

}  // namespace DeviceMonitor
