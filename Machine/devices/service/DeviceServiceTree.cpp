// The device tree the device service reports for its devices.
#include "Machine/devices/service/DeviceService.h"

#include "Platform/base/Format.h"
#include "Platform/base/WideString.h"
#include "Platform/devices/DeviceInterfacePath.h"
#include "Platform/devices/UsbPrint.h"

namespace {

// Nodes name their parents by these exact strings, so an id changed here must change in every node
// that hangs from it.
constexpr char16_t kRoot[] = u"HTREE\\ROOT\\0";
constexpr char16_t kHostController[] = u"PCI\\VEN_8086&DEV_24C2&SUBSYS_00000000&REV_02\\3&267A616A&0&E8";
constexpr char16_t kRootHub[] = u"USB\\ROOT_HUB\\4&2B1C3D4E&0";
// The printer's own hub, on the first port of the root hub. Cards and
// cameras plugged into the printer appear below it.
constexpr uint16_t kHubVendorId = 0x058F;
constexpr uint16_t kHubProductId = 0x9254;
// kHubId must stay equal to UsbIds(kHubVendorId, kHubProductId) + "\" + kHubInstance, since the
// hub node's id comes from kHubId and its interface path from the parts.
constexpr char16_t kHubInstance[] = u"5&1F2E3D4C&0&1";
constexpr char16_t kHubId[] = u"USB\\VID_058F&PID_9254\\5&1F2E3D4C&0&1";
// The printer device of the print class, on the port the spooler gives the
// printer's queue.
constexpr char16_t kPrinterHardwareId[] = u"USBPRINT\\VarnelPhoto_Printer_770";
constexpr char16_t kPrinterFunctionInstance[] = u"7&2A3B4C5D&0&USB001";

// Folds each character with FoldUpper, so ids built from lower-case interface paths match the
// upper-case ids clients look up.
std::u16string Upper(std::u16string text) {
    for (auto& c : text) c = FoldUpper(c);
    return text;
}

// %.4X pads each id to four upper-case hex digits: vendor 0x58F and product 0x9254 give
// "USB\VID_058F&PID_9254".
std::u16string UsbIds(uint16_t vendor, uint16_t product) {
    return FormatW(u"USB\\VID_%.4X&PID_%.4X", {unsigned(vendor), unsigned(product)});
}

// A node's interface path on the USB bus: "\\?\usb#vid_...#instance#{guid}".
std::u16string UsbPath(uint16_t vendor, uint16_t product, std::u16string_view instance, const GUID& guid) {
    // The narrow text is widened character by character, which is exact for ASCII text.
    const std::string text = GuidToString(guid);
    return MakeDeviceInterfacePath(vendor, product, instance, std::u16string(text.begin(), text.end()));
}

// Sets the fields every node here has; the caller adds hardware ids, interfaces and device
// objects.
DeviceNodeRecord Node(std::u16string id, std::u16string parent, const GUID& setupClass, std::u16string className,
                      std::u16string description, std::u16string service) {
    DeviceNodeRecord n;
    n.instanceId = std::move(id);
    n.parentId = std::move(parent);
    n.classGuid = setupClass;
    n.className = std::move(className);
    n.description = std::move(description);
    n.service = std::move(service);
    return n;
}

// Adds the root, the host controller and the root hub, each before its child; every other node
// hangs below the root hub.
void AddBus(std::vector<DeviceNodeRecord>& tree) {
    DeviceNodeRecord root;
    // The root has only an instance id: no parent, class or service.
    root.instanceId = kRoot;
    tree.push_back(root);
    auto controller = Node(kHostController, kRoot, GUID_DEVCLASS_USB, u"USB", u"Standard Enhanced PCI to USB Host Controller",
                           u"usbehci");
    controller.interfaces.push_back(
        {GUID_DEVINTERFACE_USB_HOST_CONTROLLER,
         u"\\\\?\\pci#ven_8086&dev_24c2&subsys_00000000&rev_02#3&267a616a&0&e8#{3abf6f2d-71c4-462a-8a92-1e6861e6af27}"});
    tree.push_back(controller);
    auto rootHub = Node(kRootHub, kHostController, GUID_DEVCLASS_USB, u"USB", u"USB Root Hub", u"usbhub");
    rootHub.hardwareIds = {u"USB\\ROOT_HUB20"};
    rootHub.deviceObject = u"\\Device\\USBPDO-0";
    tree.push_back(rootHub);
}

// Adds the printer's hub under the root hub, the printer's USB device under that hub, and the
// printer function under the USB device; a path that does not parse adds none of them.
void AddPrinter(std::vector<DeviceNodeRecord>& tree, const std::u16string& path) {
    const auto parsed = ParseDeviceInterfacePath(path);
    if (!parsed) return;
    const std::u16string hubIds = UsbIds(kHubVendorId, kHubProductId);
    const std::u16string hubId = kHubId;
    auto hub = Node(hubId, kRootHub, GUID_DEVCLASS_USB, u"USB", u"Generic USB Hub", u"usbhub");
    hub.hardwareIds = {hubIds + u"&REV_0100", hubIds};
    hub.compatibleIds = {u"USB\\Class_09&SubClass_00&Prot_00", u"USB\\Class_09&SubClass_00", u"USB\\Class_09"};
    hub.interfaces.push_back({GUID_DEVINTERFACE_USB_HUB, UsbPath(kHubVendorId, kHubProductId, kHubInstance,
                                                                 GUID_DEVINTERFACE_USB_HUB)});
    hub.deviceObject = u"\\Device\\USBPDO-1";
    tree.push_back(hub);

    const std::u16string ids = UsbIds(parsed->vendorId, parsed->productId);
    // Uppercasing makes the id match the form clients look up whatever the case of the path's
    // instance, e.g. "USB\VID_7A51&PID_6C02\VPP7700001234".
    const std::u16string usbId = Upper(ids + u"\\" + parsed->instance);
    auto usb = Node(usbId, hubId, GUID_DEVCLASS_USB, u"USB", u"USB Printing Support", u"usbprint");
    usb.hardwareIds = {ids + u"&REV_0102", ids};
    usb.compatibleIds = {u"USB\\Class_07&SubClass_01&Prot_02", u"USB\\Class_07&SubClass_01", u"USB\\Class_07"};
    // The USB device carries the printer's own path as its print interface, so SetupAPI reports
    // the path the printer opens under.
    usb.interfaces.push_back({GUID_DEVINTERFACE_USBPRINT, path});
    usb.deviceObject = u"\\Device\\USBPDO-2";
    tree.push_back(usb);

    auto printer = Node(Upper(std::u16string(kPrinterHardwareId) + u"\\" + kPrinterFunctionInstance), usbId,
                        GUID_DEVCLASS_PRINTER, u"Printer", u"Varnel Photo Printer 770", {});
    // substr(9) drops the nine characters of "USBPRINT\", leaving the bare model id as the second
    // hardware id.
    printer.hardwareIds = {kPrinterHardwareId, std::u16string(kPrinterHardwareId).substr(9)};
    printer.manufacturer = u"Varnel";
    tree.push_back(printer);
}

}  // namespace

// Builds the tree afresh on each call from current state; the printer's hub, printer and reader
// appear only while a printer is set and plugged, and the camera's parent is that hub then, else
// the root hub.
std::vector<DeviceNodeRecord> DeviceService::DeviceTree() const {
    std::vector<DeviceNodeRecord> tree;
    AddBus(tree);
    AddCardReader(tree, CardReader::eOther, kRootHub);
    const auto p = printer();
    const bool printerPlugged = p && p->Plugged();
    if (printerPlugged) {
        AddPrinter(tree, p->Path());
        AddCardReader(tree, CardReader::ePrinter, kHubId);
    }
    AddCameraNode(tree, printerPlugged ? kHubId : kRootHub);
    return tree;
}
