// The simulated devices' controls as calls to the device service.
#include "Machine/devices/service/RemoteDevices.h"

// Each wrapper returns the transport's failure when the call itself fails, otherwise the error the
// service put in its reply, so ERROR_SUCCESS means both the call and the action succeeded.
DWORD RemotePrinterControl(IpcTransport& transport, PrinterAction action, uint32_t arg) {
    ErrorOnlyReply reply;
    if (DWORD e = CallDeviceService(transport, DeviceMessage::ePrinterControl, PrinterControlRequest{action, arg}, reply))
        return e;
    return reply.error;
}

DWORD RemotePrinterShow(IpcTransport& transport, PrinterShowReply& reply) {
    // The call fills the caller's reply, and its error field becomes the result.
    if (DWORD e = CallDeviceService(transport, DeviceMessage::ePrinterShow, EmptyRequest{}, reply)) return e;
    return reply.error;
}

// The caller's request is sent unchanged; RemoteCardControl does the same for cards.
DWORD RemoteCameraControl(IpcTransport& transport, const CameraControlRequest& request) {
    ErrorOnlyReply reply;
    if (DWORD e = CallDeviceService(transport, DeviceMessage::eCameraControl, request, reply)) return e;
    return reply.error;
}

DWORD RemoteCameraShow(IpcTransport& transport, CameraShowReply& reply) {
    if (DWORD e = CallDeviceService(transport, DeviceMessage::eCameraShow, EmptyRequest{}, reply)) return e;
    return reply.error;
}

DWORD RemoteCardControl(IpcTransport& transport, const CardControlRequest& request) {
    ErrorOnlyReply reply;
    if (DWORD e = CallDeviceService(transport, DeviceMessage::eCardControl, request, reply)) return e;
    return reply.error;
}

DWORD RemoteCardShow(IpcTransport& transport, CardShowReply& reply) {
    if (DWORD e = CallDeviceService(transport, DeviceMessage::eCardShow, EmptyRequest{}, reply)) return e;
    return reply.error;
}
