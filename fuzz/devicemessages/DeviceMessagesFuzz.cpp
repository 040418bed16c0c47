// Feeds arbitrary payloads, as a peer of the device service could send
// them, to every device message decoder: whatever a decoder accepts encodes
// back to exactly the bytes it came from. The bytes read as UTF-16 also make
// a device path for the device monitor's instance-id rule, which must give
// an id or the exception the rule names, never anything else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "Apps/Vigilo/DeviceMonitor/DeviceInterface.h"
#include "Apps/Vigilo/DeviceMonitor/DeviceMonitorException.h"
#include "Machine/devices/service/DeviceProtocol.h"
#include "PayloadRoundTrip.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void InstanceIdOf(std::span<const uint8_t> bytes) {
    std::u16string path(bytes.size() / 2, u'\0');
    if (!path.empty()) std::memcpy(path.data(), bytes.data(), path.size() * 2);
    try {
        const std::u16string id = DeviceMonitor::DeviceInstanceIdFromPath(path);
        Check(id.size() <= path.size());
        Check(id.find(u'#') == std::u16string::npos);
    } catch (const DeviceMonitor::WindowsException& e) {
        Check(path.empty() && e.Code() == 87);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> payload(data, size);
    CheckRoundTrip<DeviceListReply>(payload);
    CheckRoundTrip<DeviceTreeReply>(payload);
    CheckRoundTrip<OpenDeviceRequest>(payload);
    CheckRoundTrip<OpenDeviceReply>(payload);
    CheckRoundTrip<DeviceHandleRequest>(payload);
    CheckRoundTrip<BulkOutRequest>(payload);
    CheckRoundTrip<BulkInRequest>(payload);
    CheckRoundTrip<ControlRequest>(payload);
    CheckRoundTrip<TransferReply>(payload);
    CheckRoundTrip<PrinterControlRequest>(payload);
    CheckRoundTrip<PrinterShowReply>(payload);
    CheckRoundTrip<CameraControlRequest>(payload);
    CheckRoundTrip<CameraShowReply>(payload);
    CheckRoundTrip<CardControlRequest>(payload);
    CheckRoundTrip<CardShowReply>(payload);
    InstanceIdOf(payload);
    return 0;
}
