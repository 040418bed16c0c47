// A device interface's detail read the usual way: one call for the size the
// detail needs, a second into a buffer of that size.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Platform/devices/SetupApi.h"

enum class InterfaceDetailStep { eSize, eDetail };

// The detail's bytes (an SP_DEVICE_INTERFACE_DETAIL_DATA_W and its path),
// `device` filled when given. nullopt when a call fails, with the last error
// that call set and, in `failed`, which call it was.
std::optional<std::vector<BYTE>> ReadInterfaceDetail(HDEVINFO set, SP_DEVICE_INTERFACE_DATA data,
                                                     SP_DEVINFO_DATA* device = nullptr,
                                                     InterfaceDetailStep* failed = nullptr);

// The device path the detail holds, up to its terminator or the buffer's end.
std::u16string InterfaceDetailPath(std::span<const BYTE> detail);
