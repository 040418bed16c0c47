// PTP::Transport.
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_transport.h"

#include "Windows/ptp/src/ptpTransport.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_device.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_exception.h"

namespace PTP {

Transport::Transport(const WCHAR* path, uint32_t byteLength) {
    const int16_t rc = ptpInitTransportWithDevice(path, byteLength);
    if (rc != 0) throw PTPException(rc, "ptpInitTransportWithDevice failed in Transport::Transport");
    m_position = ptpTransportFindDevice(path, byteLength);
}

std::shared_ptr<Device> Transport::OpenDevice(uint16_t index) {
    // Index 0, or one past the list's 16-bit positions, names no device; the
    // Device then fails to open as the layer answers for such an index.
    const uint32_t position = index == 0 || m_position == 0 ? 0 : uint32_t(m_position) + index - 1;
    return std::make_shared<Device>(position > UINT16_MAX ? uint16_t(0) : static_cast<uint16_t>(position));
}

}  // namespace PTP
