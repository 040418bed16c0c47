// Device interface paths as they arrive from outside (the wizard's command
// line, the device service's lists) through the path parser. Checks: a
// parsed path has an instance without '#', a braced GUID, and builds back
// to the same path (letter case aside) and to the same parts.
//
// Input: UTF-16 code units; a NUL ends the text as it would in a buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzText.h"
#include "Platform/base/WideString.h"
#include "Platform/devices/DeviceInterfacePath.h"

using FuzzText::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text = FuzzText::WideText(data, size);
    const auto parts = ParseDeviceInterfacePath(text);
    if (!parts) return 0;
    Check(!parts->instance.empty() && parts->instance.find(u'#') == std::u16string::npos);
    Check(parts->interfaceGuid.size() == 38 && parts->interfaceGuid.front() == u'{' &&
          parts->interfaceGuid.back() == u'}');
    const std::u16string built =
        MakeDeviceInterfacePath(parts->vendorId, parts->productId, parts->instance, parts->interfaceGuid);
    Check(EqualsNoCase(built, text));
    const auto again = ParseDeviceInterfacePath(built);
    Check(again && again->vendorId == parts->vendorId && again->productId == parts->productId &&
          again->instance == parts->instance && again->interfaceGuid == parts->interfaceGuid);
    return 0;
}
