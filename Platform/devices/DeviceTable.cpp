// The process's table of device endpoints and the opener behind CreateFileW.
#include "Platform/devices/DeviceTable.h"

#include <mutex>
#include <string>
#include <vector>

#include "Platform/base/WideString.h"
#include "Platform/devices/DevicePipe.h"
#include "Platform/devices/DeviceServiceClient.h"
#include "Platform/fs/DeviceFile.h"

namespace {

struct Entry {
    std::u16string path;
    std::shared_ptr<DeviceEndpoint> endpoint;
};

struct Table {
    std::mutex mutex;
    std::vector<Entry> entries;  // a handful of devices: a list is enough
};

Table& Devices() {
    static Table table;
    return table;
}

// A path the process registered opens its own endpoint; any other is the
// device service's to open (a device plugged in after the process started).
std::shared_ptr<DeviceFile> OpenDevicePath(std::u16string_view path, DWORD access, DWORD& error) {
    auto endpoint = FindDeviceEndpoint(path);
    if (!endpoint) {
        endpoint = OpenServiceDevice(ProcessDeviceTransport(), path, access, error);
        if (!endpoint) return nullptr;
        return std::make_shared<DevicePipe>(std::move(endpoint), access);
    }
    error = endpoint->Open(access);
    if (error != ERROR_SUCCESS) return nullptr;
    return std::make_shared<DevicePipe>(std::move(endpoint), access);
}

// Every process opens device paths through the table from the moment the
// library is loaded.
[[maybe_unused]] const bool kOpenerInstalled = (InstallDeviceOpener(), true);

}  // namespace

void InstallDeviceOpener() { RegisterDeviceOpener(&OpenDevicePath); }

void RegisterDeviceEndpoint(std::u16string_view path, std::shared_ptr<DeviceEndpoint> endpoint) {
    {
        auto& t = Devices();
        std::lock_guard lock(t.mutex);
        bool replaced = false;
        for (auto& e : t.entries) {
            if (EqualsNoCase(e.path, path)) {
                e.endpoint = endpoint;
                replaced = true;
            }
        }
        if (!replaced) t.entries.push_back({std::u16string(path), std::move(endpoint)});
    }
    InstallDeviceOpener();
}

void UnregisterDeviceEndpoint(std::u16string_view path) {
    auto& t = Devices();
    std::lock_guard lock(t.mutex);
    std::erase_if(t.entries, [&](const Entry& e) { return EqualsNoCase(e.path, path); });
}

std::shared_ptr<DeviceEndpoint> FindDeviceEndpoint(std::u16string_view path) {
    auto& t = Devices();
    std::lock_guard lock(t.mutex);
    for (const auto& e : t.entries) {
        if (EqualsNoCase(e.path, path)) return e.endpoint;
    }
    return nullptr;
}
