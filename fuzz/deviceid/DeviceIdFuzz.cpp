// Feeds arbitrary bytes from the printer's side to the device-ID parser and
// reads every getter, checking what each one promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Common/Headers/DeviceId.h"

namespace {

using TextGetter = bool (DeviceId::*)(char*, size_t) const;
using NumberGetter = bool (DeviceId::*)(int16_t*) const;

constexpr TextGetter kTextGetters[] = {
    &DeviceId::GetManufacturer, &DeviceId::GetModel,     &DeviceId::GetCommandSet,
    &DeviceId::GetClass,        &DeviceId::GetDescription, &DeviceId::GetFirmwareVersion,
    &DeviceId::GetPrintHead,    &DeviceId::GetTSZText,   &DeviceId::GetSerialNumber,
};
constexpr NumberGetter kNumberGetters[] = {
    &DeviceId::GetPrintsRemaining, &DeviceId::GetTSZ,      &DeviceId::GetCSZ,
    &DeviceId::GetCapacity,        &DeviceId::GetBusy,
};

void Check(bool condition) {
    if (!condition) std::abort();
}

void ReadAll(const DeviceId& id, bool valid) {
    for (const TextGetter getter : kTextGetters) {
        char buffer[DeviceId::kMaxValueLength + 2];
        std::memset(buffer, 'U', sizeof buffer);
        const bool got = (id.*getter)(buffer, sizeof buffer);
        Check(!got || valid);
        if (got) {
            const size_t length = std::strlen(buffer);
            Check(length <= DeviceId::kMaxValueLength);
            // No blank at either end, no run of blanks, no separator.
            Check(length == 0 || (buffer[0] != ' ' && buffer[length - 1] != ' '));
            Check(std::strstr(buffer, "  ") == nullptr && std::strchr(buffer, ';') == nullptr);
            // A buffer exactly the value's length is refused and left alone.
            char tight[DeviceId::kMaxValueLength + 1];
            std::memset(tight, 'T', sizeof tight);
            Check(!(id.*getter)(tight, length));
            Check(tight[0] == 'T');
        } else {
            Check(buffer[0] == 'U');
        }
        Check(!(id.*getter)(nullptr, sizeof buffer));
    }
    for (const NumberGetter getter : kNumberGetters) {
        int16_t value = 0;
        const bool got = (id.*getter)(&value);
        Check(!got || valid);
        Check(!(id.*getter)(nullptr));
    }
    int16_t capacity = -7;
    if (id.GetCapacity(&capacity)) Check(capacity == 0 || capacity == 10 || capacity == 20 || capacity == 40);
    bool slc = false;
    Check(!id.GetSLC(nullptr));
    Check(!id.GetSLC(&slc) || valid);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The parser reads a terminated text; an embedded zero ends it, as it
    // does in the driver-data buffer the text normally comes from.
    const std::string text(reinterpret_cast<const char*>(data), size);
    DeviceId id;
    const bool valid = id.Parse(text.c_str());
    ReadAll(id, valid);

    // Copies own their values, and parsing again starts afresh.
    const DeviceId copy(id);
    ReadAll(copy, valid);
    const bool again = id.Parse(text.c_str());
    Check(again == valid);
    id.Free();
    ReadAll(id, false);
    return 0;
}
