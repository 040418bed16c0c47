// The process's device table: device interface path -> the endpoint behind
// it. CreateFileW on a registered path opens a DevicePipe on its endpoint;
// any other device path fails with ERROR_FILE_NOT_FOUND, so nothing but a
// registered device is ever opened through a device path.
#pragma once

#include <memory>
#include <string_view>

#include "Platform/devices/DeviceEndpoint.h"

// Registers (or replaces) the endpoint at `path`, matched without regard to
// letter case as Windows matches device paths. Installs the device opener of
// Platform/fs the first time, and again should another opener have replaced it.
void RegisterDeviceEndpoint(std::u16string_view path, std::shared_ptr<DeviceEndpoint> endpoint);

// Removes the path: later opens fail; handles already open keep their
// endpoint, which decides what their transfers do (an unplugged device fails them).
void UnregisterDeviceEndpoint(std::u16string_view path);

// The endpoint at `path`, or null.
std::shared_ptr<DeviceEndpoint> FindDeviceEndpoint(std::u16string_view path);

// Installs this table's opener as the process's device opener.
void InstallDeviceOpener();
