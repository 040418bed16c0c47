// The device monitor throws the shared device exceptions.
#pragma once

#include "Common/Headers/DeviceExceptions.h"

namespace DeviceMonitor {

using DeviceErrors::CR_Exception;
using DeviceErrors::Exception;
using DeviceErrors::WindowsException;

}  // namespace DeviceMonitor
