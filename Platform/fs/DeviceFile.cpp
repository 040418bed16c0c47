// The registered device opener.
#include "Platform/fs/DeviceFile.h"

#include <mutex>

#include "Platform/base/WinError.h"

namespace {

struct OpenerSlot {
    std::mutex mutex;
    DeviceOpener opener;
};

OpenerSlot& Slot() {
    static OpenerSlot slot;
    return slot;
}

}  // namespace

void RegisterDeviceOpener(DeviceOpener opener) {
    auto& slot = Slot();
    std::lock_guard lock(slot.mutex);
    slot.opener = std::move(opener);
}

std::shared_ptr<DeviceFile> OpenDeviceFile(std::u16string_view path, DWORD access, DWORD& error) {
    DeviceOpener opener;
    {
        auto& slot = Slot();
        std::lock_guard lock(slot.mutex);
        opener = slot.opener;
    }
    error = ERROR_FILE_NOT_FOUND;
    if (!opener) return nullptr;
    // The opener runs outside the lock: it may reach a device service.
    auto device = opener(path, access, error);
    if (!device && error == ERROR_SUCCESS) error = ERROR_FILE_NOT_FOUND;
    return device;
}
