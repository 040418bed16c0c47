// Configuration manager calls over the process's device tree.
#include "Platform/devices/ConfigManager.h"

#include <cstring>
#include <vector>

#include "Platform/base/WideString.h"
#include "Platform/devices/DeviceTree.h"


namespace {

// The present node behind a handle, read from a fresh tree.
struct Located {
    // Holds every node read for this call; node points into it, so the vector must not change
    // while node is used.
    std::vector<DeviceNodeRecord> nodes;
    const DeviceNodeRecord* node = nullptr;
};

// Maps the handle to an instance id, rereads the whole tree and finds the node. An unknown handle
// or a node no longer present gives CR_INVALID_DEVNODE, and a failed read gives CR_FAILURE.
CONFIGRET Locate(DEVINST devInst, Located& out) {
    const auto id = IdForDevInst(devInst);
    if (!id) return CR_INVALID_DEVNODE;
    if (ReadDeviceTree(out.nodes)) return CR_FAILURE;
    out.node = FindDeviceNode(out.nodes, *id);
    return out.node ? CR_SUCCESS : CR_INVALID_DEVNODE;
}

// A missing node gives CR_NO_SUCH_DEVNODE; otherwise the handle is made from the node's instance
// id.
CONFIGRET Answer(PDEVINST out, const DeviceNodeRecord* node) {
    if (!node) return CR_NO_SUCH_DEVNODE;
    *out = DevInstForId(node->instanceId);
    return CR_SUCCESS;
}

}  // namespace

CONFIGRET WINAPI CM_Locate_DevNodeW(PDEVINST pdnDevInst, LPCWSTR pDeviceID, ULONG ulFlags) {
    if (!pdnDevInst) return CR_INVALID_POINTER;
    *pdnDevInst = 0;
    // CM_LOCATE_DEVNODE_PHANTOM is the one flag accepted; any other bit fails.
    if (ulFlags & ~CM_LOCATE_DEVNODE_PHANTOM) return CR_INVALID_FLAG;
    std::vector<DeviceNodeRecord> nodes;
    if (ReadDeviceTree(nodes)) return CR_FAILURE;
    const std::u16string_view id = WideView(pDeviceID);
    // A null or empty id asks for the root: the first node without a parent.
    if (id.empty()) {
        for (const auto& node : nodes)
            if (node.parentId.empty()) return Answer(pdnDevInst, &node);
        return CR_NO_SUCH_DEVNODE;
    }
    return Answer(pdnDevInst, FindDeviceNode(nodes, id));
}

CONFIGRET WINAPI CM_Get_Parent(PDEVINST pdnDevInst, DEVINST dnDevInst, ULONG ulFlags) {
    if (!pdnDevInst) return CR_INVALID_POINTER;
    *pdnDevInst = 0;
    if (ulFlags) return CR_INVALID_FLAG;
    Located at;
    if (CONFIGRET r = Locate(dnDevInst, at)) return r;
    // A root node has no parent to answer.
    if (at.node->parentId.empty()) return CR_NO_SUCH_DEVNODE;
    return Answer(pdnDevInst, FindDeviceNode(at.nodes, at.node->parentId));
}

CONFIGRET WINAPI CM_Get_Child(PDEVINST pdnDevInst, DEVINST dnDevInst, ULONG ulFlags) {
    if (!pdnDevInst) return CR_INVALID_POINTER;
    *pdnDevInst = 0;
    if (ulFlags) return CR_INVALID_FLAG;
    Located at;
    if (CONFIGRET r = Locate(dnDevInst, at)) return r;
    // The first node in tree order whose parent id matches, ignoring case, is the child.
    for (const auto& node : at.nodes)
        if (!node.parentId.empty() && EqualsNoCase(node.parentId, at.node->instanceId)) return Answer(pdnDevInst, &node);
    return CR_NO_SUCH_DEVNODE;
}

CONFIGRET WINAPI CM_Get_Sibling(PDEVINST pdnDevInst, DEVINST dnDevInst, ULONG ulFlags) {
    if (!pdnDevInst) return CR_INVALID_POINTER;
    *pdnDevInst = 0;
    if (ulFlags) return CR_INVALID_FLAG;
    Located at;
    if (CONFIGRET r = Locate(dnDevInst, at)) return r;
    // The root has no siblings.
    if (at.node->parentId.empty()) return CR_NO_SUCH_DEVNODE;
    // Siblings come in the tree's order; the next one after this node.
    bool passed = false;
    for (const auto& node : at.nodes) {
        // Compared by address, since at.node points into at.nodes; an equal-looking record
        // elsewhere is not this node.
        if (&node == at.node) {
            passed = true;
            continue;
        }
        if (passed && EqualsNoCase(node.parentId, at.node->parentId)) return Answer(pdnDevInst, &node);
    }
    return CR_NO_SUCH_DEVNODE;
}

CONFIGRET WINAPI CM_Get_Device_ID_Size(PULONG pulLen, DEVINST dnDevInst, ULONG ulFlags) {
    if (!pulLen) return CR_INVALID_POINTER;
    *pulLen = 0;
    if (ulFlags) return CR_INVALID_FLAG;
    Located at;
    // The size reported counts characters without a terminator.
    if (CONFIGRET r = Locate(dnDevInst, at)) return r;
    *pulLen = static_cast<ULONG>(at.node->instanceId.size());
    return CR_SUCCESS;
}

CONFIGRET WINAPI CM_Get_Device_IDW(DEVINST dnDevInst, LPWSTR Buffer, ULONG BufferLen, ULONG ulFlags) {
    if (!Buffer) return CR_INVALID_POINTER;
    if (ulFlags) return CR_INVALID_FLAG;
    Located at;
    if (CONFIGRET r = Locate(dnDevInst, at)) return r;
    const std::u16string& id = at.node->instanceId;
    // When the buffer is too small, the first BufferLen characters are copied unterminated, e.g. 5
    // of a 10-character id.
    if (BufferLen < id.size()) {
        std::memcpy(Buffer, id.data(), BufferLen * sizeof(WCHAR));
        return CR_BUFFER_SMALL;
    }
    std::memcpy(Buffer, id.data(), id.size() * sizeof(WCHAR));
    // A terminator is written only when there is room: BufferLen 10 for a 10-character id succeeds
    // unterminated, and 11 adds it.
    if (BufferLen > id.size()) Buffer[id.size()] = u'\0';
    return CR_SUCCESS;
}
