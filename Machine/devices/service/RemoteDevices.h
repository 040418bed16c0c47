// The machine's controls of its simulated devices, over the device service's
// socket or any other transport; the devices themselves and the tree are
// reached through Platform/devices/DeviceServiceClient.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Machine/devices/service/DeviceProtocol.h"
#include "Platform/devices/DeviceServiceClient.h"
#include "Platform/ipc/IpcTransport.h"

// The printer's controls and state, for the machine tool and tests.
DWORD RemotePrinterControl(IpcTransport& transport, PrinterAction action, uint32_t arg);
DWORD RemotePrinterShow(IpcTransport& transport, PrinterShowReply& reply);

// The camera's controls and state, for the machine tool and tests.
DWORD RemoteCameraControl(IpcTransport& transport, const CameraControlRequest& request);
DWORD RemoteCameraShow(IpcTransport& transport, CameraShowReply& reply);

// The card readers' controls and state, for the machine tool and tests.
DWORD RemoteCardControl(IpcTransport& transport, const CardControlRequest& request);
DWORD RemoteCardShow(IpcTransport& transport, CardShowReply& reply);
