// Test devices for the co-installer's tests: printer endpoints that record
// the vendor commands they are handed, and a device tree with two printers
// of the model and one of another maker, each at its own path.
#pragma once

#include <string>
#include <vector>

#include "Platform/devices/DeviceEndpoint.h"
#include "Platform/devices/DeviceInterfacePath.h"
#include "Platform/devices/DeviceTable.h"
#include "Platform/devices/DeviceTree.h"
#include "Platform/devices/UsbPrint.h"

namespace CoInstaller::test {

class RecordingPrinter final : public DeviceEndpoint {
public:
    DWORD Open(DWORD) override {
        if (open) return ERROR_SHARING_VIOLATION;
        open = true;
        ++opens;
        return ERROR_SUCCESS;
    }
    void Close(DWORD) override { open = false; }
    DWORD BulkOut(const uint8_t*, DWORD, DWORD, DWORD& put) override { return put = 0, ERROR_NOT_SUPPORTED; }
    DWORD BulkIn(uint8_t*, DWORD, DWORD, DWORD& got) override { return got = 0, ERROR_NOT_SUPPORTED; }
    DWORD Control(DWORD code, const void* in, DWORD inSize, void*, DWORD outSize, DWORD& returned) override {
        returned = 0;
        if (code != IOCTL_USBPRINT_VENDOR_SET_COMMAND) return ERROR_INVALID_FUNCTION;
        const auto* bytes = static_cast<const uint8_t*>(in);
        commands.emplace_back(bytes, bytes + inSize);
        outSizes.push_back(outSize);
        return refuse ? ERROR_GEN_FAILURE : ERROR_SUCCESS;
    }
    bool open = false;
    bool refuse = false;
    int opens = 0;
    std::vector<std::vector<uint8_t>> commands;  // the input of each request, as long as handed over
    std::vector<DWORD> outSizes;
};

struct TreePrinter {
    std::u16string usbId;       // "USB\VID_7A51&PID_6C02\A1"
    std::u16string functionId;  // the print-class device below it
    std::u16string path;        // its printing interface
    std::shared_ptr<RecordingPrinter> endpoint = std::make_shared<RecordingPrinter>();
};

inline TreePrinter MakeTreePrinter(uint16_t vendor, uint16_t product, const std::u16string& serial, int port) {
    TreePrinter p;
    p.path = MakeDeviceInterfacePath(vendor, product, serial, u"{28d78fad-5a12-11d1-ae5b-0000f803a8c2}");
    const auto parsed = ParseDeviceInterfacePath(p.path);
    constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string ids = u"USB\\VID_";
    for (uint16_t v : {vendor, product}) {
        for (int s = 12; s >= 0; s -= 4) ids += kHex[(v >> s) & 0xF];
        if (v == vendor) ids += u"&PID_";
    }
    p.usbId = ids + u"\\" + parsed->instance;
    p.functionId = u"USBPRINT\\PRINTER\\7&1&0&USB00" + std::u16string(1, char16_t(u'0' + port));
    return p;
}

// Root, a hub, and the printers below it in the order given, each with its
// print-class device; their endpoints are registered at their paths.
inline std::vector<DeviceNodeRecord> TreeOf(const std::vector<TreePrinter>& printers) {
    std::vector<DeviceNodeRecord> tree(2);
    tree[0].instanceId = u"HTREE\\ROOT\\0";
    tree[1].instanceId = u"USB\\ROOT_HUB\\4&1";
    tree[1].parentId = tree[0].instanceId;
    tree[1].classGuid = GUID_DEVCLASS_USB;
    for (const auto& p : printers) {
        DeviceNodeRecord usb;
        usb.instanceId = p.usbId;
        usb.parentId = tree[1].instanceId;
        usb.classGuid = GUID_DEVCLASS_USB;
        usb.interfaces.push_back({GUID_DEVINTERFACE_USBPRINT, p.path});
        tree.push_back(usb);
        DeviceNodeRecord function;
        function.instanceId = p.functionId;
        function.parentId = p.usbId;
        function.classGuid = GUID_DEVCLASS_PRINTER;
        tree.push_back(function);
        RegisterDeviceEndpoint(p.path, p.endpoint);
    }
    return tree;
}

}  // namespace CoInstaller::test
