// The process's view of the device tree and its device instance handles.
#include "Platform/devices/DeviceTree.h"

#include <map>
#include <mutex>

#include "Platform/base/NoDestructor.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/devices/DeviceServiceClient.h"

namespace {

// The tree of the process's device service, over whichever transport the
// process uses at the time of the call.
DWORD ReadProcessServiceTree(std::vector<DeviceNodeRecord>& nodes) {
    return ReadServiceDeviceTree(*ProcessDeviceTransport(), nodes);
}

struct TreeState {
    std::mutex mutex;
    DeviceTreeSource source = &ReadProcessServiceTree;
    // Upper-cased instance id <-> handle; handles are never reused.
    std::map<std::u16string, DWORD> handles;
    std::vector<std::u16string> ids;  // ids[handle - 1]
};

TreeState& State() {
    static NoDestructor<TreeState> state;
    return *state;
}

std::u16string Upper(std::u16string_view text) {
    std::u16string out(text);
    for (auto& c : out) c = FoldUpper(c);
    return out;
}

}  // namespace

void SetDeviceTreeSource(DeviceTreeSource source) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.source = std::move(source);
}

void UseProcessDeviceService() { SetDeviceTreeSource(&ReadProcessServiceTree); }

DWORD ReadDeviceTree(std::vector<DeviceNodeRecord>& nodes) {
    nodes.clear();
    DeviceTreeSource source;
    {
        auto& s = State();
        std::lock_guard lock(s.mutex);
        source = s.source;
    }
    // Called without the lock: the source may take its time (a service call).
    if (!source) return ERROR_SUCCESS;
    const DWORD error = source(nodes);
    if (error) nodes.clear();
    return error;
}

const DeviceNodeRecord* FindDeviceNode(const std::vector<DeviceNodeRecord>& nodes, std::u16string_view instanceId) {
    for (const auto& node : nodes)
        if (EqualsNoCase(node.instanceId, instanceId)) return &node;
    return nullptr;
}

DWORD DevInstForId(std::u16string_view instanceId) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    auto key = Upper(instanceId);
    if (auto it = s.handles.find(key); it != s.handles.end()) return it->second;
    s.ids.emplace_back(instanceId);
    const DWORD handle = static_cast<DWORD>(s.ids.size());
    s.handles.emplace(std::move(key), handle);
    return handle;
}

std::optional<std::u16string> IdForDevInst(DWORD devInst) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (devInst == 0 || devInst > s.ids.size()) return std::nullopt;
    return s.ids[devInst - 1];
}
