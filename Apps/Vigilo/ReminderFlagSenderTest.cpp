// Which printers the reminder flag reaches: the printer-class interfaces the
// device tree lists, each with a simulated printer behind it (or none), and
// the flag each printer then reports in its device ID.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Apps/Vigilo/ReminderFlagSender.h"
#include "Machine/devices/printer/SimPrinter.h"
#include "Platform/base/DebugOutput.h"
#include "Platform/base/Utf.h"
#include "Platform/devices/DeviceInterfacePath.h"
#include "Platform/devices/DeviceTree.h"
#include "Platform/devices/UsbPrint.h"
#include "Platform/fs/ScopedMachineRoot.h"

namespace {

constexpr char16_t kUsbPrintClass[] = u"{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";

// One printer-class interface: its path, and whether a printer answers there.
struct Interface {
    std::u16string path;
    bool plugged = true;
};

std::u16string ModelPath(const std::u16string& instance) {
    return MakeDeviceInterfacePath(0x7A51, 0x6C02, instance, kUsbPrintClass);
}

// `count` interfaces of the model, instances "P<first>" on.
std::vector<Interface> ModelInterfaces(int count, int first = 1) {
    std::vector<Interface> interfaces;
    for (int i = first; i < first + count; ++i) interfaces.push_back({ModelPath(u"P" + Utf8ToUtf16(std::to_string(i)))});
    return interfaces;
}

std::vector<Interface> Join(std::vector<Interface> a, const std::vector<Interface>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ReminderFlagSender, TheFlagGoesToEachOpenablePrinterOfTheModelAmongTheFirstTenInterfaces) {
    ScopedMachineRoot root;
    // A path with an instance long enough to take it past `chars` characters.
    const auto pathOf = [](size_t chars) {
        const std::u16string shortest = ModelPath(u"L");
        return ModelPath(u"L" + std::u16string(chars - shortest.size(), u'x'));
    };
    const struct {
        const char* what;
        std::vector<Interface> interfaces;
        std::vector<bool> told;  // per interface
    } cases[] = {
        {"another maker's printer, and the model's own product id under another vendor",
         {{MakeDeviceInterfacePath(0x04B8, 0x6C02, u"O1", kUsbPrintClass)},
          {MakeDeviceInterfacePath(0x7A51, 0x0005, u"O2", kUsbPrintClass)},
          {ModelPath(u"P1")}},
         {false, false, true}},
        {"a printer that cannot be opened, between two that can",
         {{ModelPath(u"P1")}, {ModelPath(u"GONE"), false}, {ModelPath(u"P2")}},
         {true, false, true}},
        {"more than ten interfaces: the first ten are looked at",
         Join(ModelInterfaces(10), ModelInterfaces(2, 11)),
         {true, true, true, true, true, true, true, true, true, true, false, false}},
        {"a path of 259 characters is kept, a longer one left out, never cut",
         {{pathOf(259)}, {pathOf(260)}, {ModelPath(u"P1")}},
         {true, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.interfaces.size(), c.told.size());
        std::vector<DeviceNodeRecord> nodes(1);
        nodes[0].instanceId = u"USB\\ROOT_HUB\\4&1";
        std::vector<std::shared_ptr<Printer::SimPrinter>> printers;
        for (const auto& i : c.interfaces) {
            DeviceNodeRecord node;
            node.instanceId = u"USB\\PRINTER\\" + Utf8ToUtf16(std::to_string(nodes.size()));
            node.parentId = nodes[0].instanceId;
            node.classGuid = GUID_DEVCLASS_USB;
            node.interfaces.push_back({GUID_DEVINTERFACE_USBPRINT, i.path});
            nodes.push_back(node);
            printers.push_back(Printer::SimPrinter::Create());
            if (i.plugged) printers.back()->Plug(i.path);
        }
        SetDeviceTreeSource([&nodes](std::vector<DeviceNodeRecord>& tree) {
            tree = nodes;
            return DWORD{ERROR_SUCCESS};
        });
        ClearDebugOutput();
        SendReminderFlag(true);
        for (size_t i = 0; i < printers.size(); ++i) {
            const bool told = printers[i]->DeviceId().find("SLC:1;") != std::string::npos;
            EXPECT_EQ(told, c.told[i]) << "interface " << i << ": " << Utf16ToUtf8(c.interfaces[i].path.substr(0, 60));
        }
        // Every interface listed is written to the debugger output, those left out too.
        std::vector<std::u16string> listed;
        for (const auto& i : c.interfaces) listed.push_back(i.path);
        EXPECT_EQ(DebugOutput(), listed);
        for (auto& p : printers)
            if (p->Plugged()) p->Unplug();
        SetDeviceTreeSource(nullptr);
    }
}

}  // namespace
