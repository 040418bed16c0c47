// The local print queue the spooler keeps for a Plug and Play device: the
// one whose printer data "DeviceInstanceId" under the key "PnPData" names
// the device's instance id, which the device installer writes when it
// creates the queue.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/base/WinTypes.h"

inline constexpr char16_t kPnPDataKey[] = u"PnPData";
inline constexpr char16_t kDeviceInstanceIdValue[] = u"DeviceInstanceId";

// The name of the first local queue, in enumeration order, whose PnP data
// names `instanceId` (compared without regard to case, as instance ids
// are); each queue is opened with `access` to read it, and one that cannot
// be opened is passed over. Nullopt when none names it or the queues cannot
// be listed.
std::optional<std::u16string> FindPrintQueueOfDevice(std::u16string_view instanceId, DWORD access);
