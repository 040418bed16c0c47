// The client side of the device service: each device the service serves
// appears in this process's device table at its device interface path, so
// CreateFileW / ReadFile / WriteFile / DeviceIoControl on that path reach the
// device in the service's process.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Machine/devices/service/DeviceProtocol.h"
#include "Platform/ipc/IpcTransport.h"

// Registers every device the service lists now; answers their paths.
// Devices plugged in later need another call. Win32 errors of the transport.
DWORD ConnectRemoteDevices(std::shared_ptr<IpcTransport> transport, std::vector<std::u16string>& paths);

// The service's device tree, read anew by every SetupAPI and configuration
// manager call of this process from now on.
void UseRemoteDeviceTree(std::shared_ptr<IpcTransport> transport);

// The printer's controls and state, for the machine tool and tests.
DWORD RemotePrinterControl(IpcTransport& transport, PrinterAction action, uint32_t arg);
DWORD RemotePrinterShow(IpcTransport& transport, PrinterShowReply& reply);

// The camera's controls and state, for the machine tool and tests. A camera
// plugged in after ConnectRemoteDevices needs another call of it.
DWORD RemoteCameraControl(IpcTransport& transport, const CameraControlRequest& request);
DWORD RemoteCameraShow(IpcTransport& transport, CameraShowReply& reply);
