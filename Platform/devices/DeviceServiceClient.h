// The client side of the device service. Every process of the machine
// reaches the service at the machine's device socket
// (<MachineRoot()>/run/devices.sock) unless a transport was set: its device
// tree is read from the service at each SetupAPI and configuration-manager
// call, and CreateFileW on a device interface path that the process has not
// registered itself opens the service's device at that path, so a camera
// plugged in while a program runs is found without a restart.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/devices/DeviceEndpoint.h"
#include "Platform/devices/DeviceProtocol.h"
#include "Platform/ipc/IpcTransport.h"

// One request and its checked reply. Win32 errors of the transport, or
// RPC_S_CALL_FAILED for a reply that does not decode.
template <class Request, class Reply>
DWORD CallDeviceService(IpcTransport& transport, DeviceMessage type, const Request& request, Reply& reply,
                        IpcConnectionId connection = 0, IpcConnectionId* used = nullptr) {
    std::vector<uint8_t> answer;
    if (DWORD e = transport.Call(static_cast<uint16_t>(type), EncodePayload(request), answer, connection, used))
        return e;
    // The reply is checked like any input.
    if (!DecodePayload(answer, reply)) return RPC_S_CALL_FAILED;
    return ERROR_SUCCESS;
}

// The transport of this process's device service: the machine's socket
// unless SetDeviceServiceTransport gave another.
std::shared_ptr<IpcTransport> ProcessDeviceTransport();
// Points the process's device tree and unregistered device paths at the
// service behind `transport` (a test's in-process service); null restores
// the machine's socket. Handles opened before keep their old transport.
void SetDeviceServiceTransport(std::shared_ptr<IpcTransport> transport);

// The service's device tree as it stands. Win32 errors of the transport.
DWORD ReadServiceDeviceTree(IpcTransport& transport, std::vector<DeviceNodeRecord>& nodes);

// Opens the service's device at `path` with the CreateFileW `access`: the
// endpoint of the open handle, or null and `error` (ERROR_FILE_NOT_FOUND
// when the service has no such device or cannot be reached).
std::shared_ptr<DeviceEndpoint> OpenServiceDevice(std::shared_ptr<IpcTransport> transport, std::u16string_view path,
                                                  DWORD access, DWORD& error);

// Registers every device the service lists now in the process's device
// table; answers their paths. Win32 errors of the transport.
DWORD ConnectRemoteDevices(std::shared_ptr<IpcTransport> transport, std::vector<std::u16string>& paths);

// The service's device tree, read anew by every SetupAPI and configuration
// manager call of this process from now on.
void UseRemoteDeviceTree(std::shared_ptr<IpcTransport> transport);
