// PTP::Transport: registers a camera's device interface path for the
// process and opens the device behind it.
#pragma once

#include <cstdint>
#include <memory>

#include "Platform/base/WinTypes.h"

namespace PTP {

class Device;

class Transport {
public:
    // Registers the first byteLength / 2 characters of `path`; throws
    // PTPException when that fails. The path stays registered after the
    // Transport is gone.
    Transport(const WCHAR* path, uint32_t byteLength);
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // 'OpenDevice()' - a new Device; `index` counts from this Transport's own
    // path (1 is that path) along the process's registration order, so a
    // process that registered other paths before still opens the device at
    // the path it gave.
    std::shared_ptr<Device> OpenDevice(uint16_t index);

private:
    uint16_t m_position = 0;  // the path's 1-based position in the process's list
};

}  // namespace PTP
