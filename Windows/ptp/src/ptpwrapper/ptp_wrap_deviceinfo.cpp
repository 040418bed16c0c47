// PTP::Device::GetDeviceInfo, apart from the rest of Device so that a
// program that never asks for it does not carry it.
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_deviceinfo.h"

#include "Windows/ptp/src/ptpDeviceInfo.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_device.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_exception.h"

namespace PTP {

namespace {

std::u16string Text(const PTPString& s) { return s.value_or(std::u16string()); }

}  // namespace

DeviceInfo Device::GetDeviceInfo() {
    PTPDeviceInfo record;
    const int16_t rc = ptpGetDeviceInfo(m_context.get(), &record);
    if (rc < 0) throw PTPException(rc, "ptpGetDeviceInfo failed in Device::GetDeviceInfo");
    // Any other answer is no exception: a refusal gives an empty value, a
    // dataset cut inside its strings or arrays the numbers before the cut.
    DeviceInfo info;
    info.StandardVersion = record.StandardVersion;
    info.VendorExtensionID = record.VendorExtensionID;
    info.VendorExtensionVersion = record.VendorExtensionVersion;
    info.VendorExtensionDesc = Text(record.VendorExtensionDesc);
    info.FunctionalMode = record.FunctionalMode;
    info.OperationsSupported = record.OperationsSupported.items;
    info.EventsSupported = record.EventsSupported.items;
    info.DevicePropertiesSupported = record.DevicePropertiesSupported.items;
    info.CaptureFormats = record.CaptureFormats.items;
    info.ImageFormats = record.ImageFormats.items;
    info.Manufacturer = Text(record.Manufacturer);
    info.Model = Text(record.Model);
    info.DeviceVersion = Text(record.DeviceVersion);
    info.SerialNumber = Text(record.SerialNumber);
    ptpFreeDeviceInfo(&record);
    return info;
}

}  // namespace PTP
