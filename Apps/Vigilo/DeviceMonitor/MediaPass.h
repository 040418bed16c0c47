// One look at the picture sources behind the watched devices, and what is
// new in it against the look before.
#pragma once

#include <string>
#include <vector>

#include "Apps/Vigilo/DeviceMonitor/DeviceInterface.h"

namespace DeviceMonitor {

// Equal interface data (size, class, flags), paths, NT device names, drive
// letters and usable flags; the set and the reserved word do not count.
bool SameInterface(const DeviceInterface& a, const DeviceInterface& b);

// Appends, in the order of `current`, each record that `previous` lacks.
void GetNewInterfaces(const std::vector<DeviceInterface>& previous, const std::vector<DeviceInterface>& current,
                      std::vector<DeviceInterface>& added);

// The usable volumes, then USB devices, below a watched device. The set they
// were read from is gone when this returns. `earlier` / `answers` carry the
// camera probes from one look to the next.
std::vector<DeviceInterface> FindPictureSources(const std::vector<std::u16string>& watchedIds,
                                                const ProbeAnswers& earlier, ProbeAnswers& answers);

}  // namespace DeviceMonitor
