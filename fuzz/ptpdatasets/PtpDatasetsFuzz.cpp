// Runs every dataset unpacker of the PTP library over the same bytes, as a
// camera could send them (strings, dates, arrays, ObjectInfo, DeviceInfo),
// and checks what each promises: it consumes no more than it was given, a
// string holds no NUL and no more characters than its count, a failure
// leaves no string or array behind.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <span>
#include <vector>

#include "Windows/ptp/src/ptpDeviceInfo.h"
#include "Windows/ptp/src/ptpPack.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckString(const PTPString& s, size_t count) {
    if (!s) return;
    Check(s->size() <= count);
    for (const char16_t c : *s) Check(c != 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool zone = [] {
        setenv("TZ", "UTC0", 1);
        tzset();
        return true;
    }();
    (void)zone;
    const std::span<const uint8_t> bytes(data, size);

    PTPString text = u"before";
    int64_t rc = unpackString(bytes, &text);
    Check(rc <= static_cast<int64_t>(size));
    if (rc > 0) CheckString(text, data[0]);
    if (rc < 0) Check(text == u"before");

    time_t when = 7;
    rc = unpackDateTime(bytes, &when);
    Check(rc <= static_cast<int64_t>(size));
    if (rc > 0 && data[0] < 7) Check(when == 7);

    std::vector<uint16_t> codes;
    uint32_t count = 0;
    rc = unpackArray<uint16_t>(bytes, &codes, &count);
    Check(rc <= static_cast<int64_t>(size));
    if (rc >= 0) Check(codes.size() == count && rc == 4 + 2 * int64_t(count));

    std::vector<uint32_t> ids;
    rc = unpackArray<uint32_t>(bytes, &ids, &count);
    Check(rc <= static_cast<int64_t>(size));
    if (rc >= 0) Check(ids.size() == count && rc == 4 + 4 * int64_t(count));

    PTPObjectInfo info;
    rc = unpackObjectInfo(bytes, &info);
    Check(rc == kPtpErrArgument || rc == kPtpErrShortDataset || rc == static_cast<int64_t>(size));
    if (rc < 0) {
        Check(!info.Filename && !info.Keywords);
    } else {
        CheckString(info.Filename, 255);
        CheckString(info.Keywords, 255);
        PTPObjectInfo copy = info;
        Check(ptpFreeObjectInfo(&info) == 0 && !info.Filename && !info.Keywords);
        (void)copy;
    }

    // The DeviceInfo dataset: all of it or, on failure, no string and no code.
    PTPDeviceInfo device;
    device.Model = u"before";
    rc = unpackDeviceInfo(bytes, &device);
    Check(rc == kPtpErrArgument || rc == kPtpErrShortDataset || rc == static_cast<int64_t>(size));
    const PTPString* strings[] = {&device.VendorExtensionDesc, &device.Manufacturer, &device.Model,
                                  &device.DeviceVersion, &device.SerialNumber};
    const PTPCodeArray* arrays[] = {&device.OperationsSupported, &device.EventsSupported,
                                    &device.DevicePropertiesSupported, &device.CaptureFormats, &device.ImageFormats};
    for (const PTPString* s : strings) rc < 0 ? Check(!*s) : CheckString(*s, 255);
    for (const PTPCodeArray* a : arrays) {
        Check(a->items.size() == a->count);
        if (rc < 0) Check(a->count == 0);
    }
    Check(ptpFreeDeviceInfo(&device) == 0);
    for (const PTPString* s : strings) Check(!*s);
    for (const PTPCodeArray* a : arrays) Check(a->count == 0 && a->items.empty());
    return 0;
}
