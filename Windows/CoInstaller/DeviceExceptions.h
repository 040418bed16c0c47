// The co-installer's device classes throw the shared device exceptions.
#pragma once

#include "Common/Headers/DeviceExceptions.h"

namespace CoInstaller {

using DeviceErrors::CR_Exception;
using DeviceErrors::Exception;
using DeviceErrors::WindowsException;

}  // namespace CoInstaller
