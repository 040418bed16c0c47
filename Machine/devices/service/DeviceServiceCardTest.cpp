// The card readers and the camera in the device service's tree, as a client
// sees them: each reader's volume with its drive letter under its reader's
// USB device, a card's folder mounted at that letter while it is in, and
// the camera's USB device on the printer's hub.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Machine/devices/camera/CameraUsb.h"
#include "Machine/devices/service/DeviceServer.h"
#include "Machine/devices/service/DeviceService.h"
#include "Machine/devices/service/RemoteDevices.h"
#include "Platform/base/WideString.h"
#include "Platform/devices/ConfigManager.h"
#include "Platform/devices/ObjectNamespace.h"
#include "Platform/devices/SetupApi.h"
#include "Platform/fs/DriveMounts.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/ipc/IpcInProcessTransport.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh machine root, service and in-process transport, so cards, mounts and the
// tree start empty; members are built in declaration order, so the server is made after the
// service it serves and the transport after the server.
struct DeviceServiceCardTest : ::testing::Test {
    ScopedMachineRoot root;
    DeviceService service;
    DeviceServer server{service};
    std::shared_ptr<IpcInProcessTransport> transport = std::make_shared<IpcInProcessTransport>(server);
    std::shared_ptr<Printer::SimPrinter> printer = Printer::SimPrinter::Create();
    // The host folder that Card's default folder "C:\Card" names under the machine root's drive;
    // the show reply's folder is checked against it below.
    fs::path card = root.drive() / "Card";

    // DCIM is made before any insert so a mounted card shows it at E:\DCIM or F:\DCIM; the printer
    // is plugged before the service gets it, and the remote tree is chosen last so this process's
    // SetupAPI and configuration manager calls reach this service.
    void SetUp() override {
        fs::create_directories(card / "DCIM");
        printer->Plug();
        service.SetPrinter(printer);
        UseRemoteDeviceTree(transport);
    }
    void TearDown() override {
        // A camera left plugged by a test is taken out first, and the tree source is reset before
        // the printer goes, so no later query in the process reaches this fixture's transport.
        if (auto camera = service.camera(); camera && camera->Plugged()) camera->Unplug();
        SetDeviceTreeSource({});
        printer->Unplug();
    }
    // Returns the transport's failure if the call fails, else the service's reply error.
    DWORD Card(CardAction action, CardReader reader, std::u16string folder = u"C:\\Card") {
        return RemoteCardControl(*transport, CardControlRequest{action, reader, std::move(folder)});
    }
    // The instance ids from a node up to the root.
    static std::vector<std::u16string> Ancestors(const std::u16string& id) {
        // chain[0] is the node's parent and the last entry the root; an id that cannot be located
        // gives an empty chain.
        std::vector<std::u16string> chain;
        DEVINST node = 0;
        if (CM_Locate_DevNodeW(&node, id.c_str(), 0) != CR_SUCCESS) return chain;
        for (DEVINST parent = 0; CM_Get_Parent(&parent, node, 0) == CR_SUCCESS; node = parent) {
            ULONG length = 0;
            // The size leaves out the terminating NUL, so one more character is passed to the call
            // and then trimmed.
            CM_Get_Device_ID_Size(&length, parent, 0);
            std::u16string text(length + 1, u'\0');
            CM_Get_Device_IDW(parent, text.data(), length + 1, 0);
            text.resize(length);
            chain.push_back(text);
        }
        return chain;
    }
    // The device paths of the present interfaces of a class.
    static std::vector<std::u16string> Paths(const GUID& interfaceClass) {
        std::vector<std::u16string> paths;
        // Only present devices are listed, so an unplugged printer's interfaces drop out of the
        // result.
        HDEVINFO set = SetupDiGetClassDevsW(&interfaceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        SP_DEVICE_INTERFACE_DATA data{sizeof data, {}, 0, 0};
        for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &interfaceClass, i, &data); ++i) {
            std::vector<BYTE> buffer(1024);
            auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
            // cbSize holds the fixed structure's size, not the buffer's; the call may fill up to
            // the 1024 bytes passed.
            detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
            // An interface whose detail cannot be read is left out of the result.
            if (SetupDiGetDeviceInterfaceDetailW(set, &data, detail, 1024, nullptr, nullptr))
                paths.emplace_back(detail->DevicePath);
        }
        SetupDiDestroyDeviceInfoList(set);
        return paths;
    }
    static std::u16string DosTarget(const std::u16string& name) {
        WCHAR buffer[520] = {};
        return QueryDosDeviceW(name.c_str(), buffer, 520) ? std::u16string(buffer) : u"<none>";
    }
    static std::u16string IdOf(std::u16string path) {
        path.erase(0, 4);
        path.resize(path.rfind(u'#'));
        for (auto& c : path)
            if (c == u'#') c = u'\\';
        return path;
    }
};

TEST_F(DeviceServiceCardTest, EachReadersVolumeHasItsLetterAndLiesBelowItsReader) {
    const auto volumes = Paths(GUID_DEVINTERFACE_VOLUME);
    // One volume for each reader while the printer is plugged.
    ASSERT_EQ(volumes.size(), 2u);
    // The other reader stands on the root hub, the printer's behind its hub.
    const struct {
        size_t index;
        const char16_t* letter;
        const char16_t* hub;
    } cases[] = {{0, u"F:", u"USB\\ROOT_HUB\\"}, {1, u"E:", u"USB\\VID_058F&PID_9254\\"}};
    for (const auto& c : cases) {
        // Dropping "\\?\" leaves the volume's link name, which QueryDosDevice resolves as it does
        // a drive letter.
        const std::u16string link = volumes[c.index].substr(4);
        EXPECT_EQ(DosTarget(link), DosTarget(c.letter));
        EXPECT_NE(DosTarget(c.letter), u"<none>");
        const auto chain = Ancestors(IdOf(volumes[c.index]));
        // The root-hub reader's chain is disk, reader, root hub, host controller, root: five; the
        // printer's reader has the printer's hub between reader and root hub, making six.
        ASSERT_EQ(chain.size(), 5u + (c.index == 1 ? 1u : 0u));
        // chain[0] is the disk below the volume and chain[2] the hub its reader is on.
        EXPECT_EQ(chain[0].rfind(u"USBSTOR\\DISK", 0), 0u);
        EXPECT_EQ(chain[2].rfind(c.hub, 0), 0u);
    }
    // Without the printer its reader and letter are gone.
    printer->Unplug();
    // Only the root-hub reader's volume is left.
    EXPECT_EQ(Paths(GUID_DEVINTERFACE_VOLUME).size(), 1u);
    EXPECT_EQ(DosTarget(u"E:"), u"<none>");
    // Inserting into a reader that is gone is refused.
    EXPECT_EQ(Card(CardAction::eInsert, CardReader::ePrinter), ERROR_DEV_NOT_EXIST);
}

TEST_F(DeviceServiceCardTest, ACardIsItsFolderAtTheReadersDriveWhileItIsIn) {
    EXPECT_EQ(GetFileAttributesW(u"E:\\DCIM"), INVALID_FILE_ATTRIBUTES);
    ASSERT_EQ(Card(CardAction::eInsert, CardReader::ePrinter), ERROR_SUCCESS);
    EXPECT_NE(GetFileAttributesW(u"E:\\DCIM"), INVALID_FILE_ATTRIBUTES);
    // A second insert into a reader that holds a card is refused.
    EXPECT_EQ(Card(CardAction::eInsert, CardReader::ePrinter), ERROR_ALREADY_EXISTS);
    ASSERT_EQ(Card(CardAction::eInsert, CardReader::eOther), ERROR_SUCCESS);
    EXPECT_NE(GetFileAttributesW(u"F:\\DCIM"), INVALID_FILE_ATTRIBUTES);

    CardShowReply show;
    ASSERT_EQ(RemoteCardShow(*transport, show), ERROR_SUCCESS);
    // readers[0] is the printer's reader, at E:.
    ASSERT_EQ(show.readers.size(), 2u);
    EXPECT_TRUE(show.readers[0].inserted);
    EXPECT_EQ(show.readers[0].driveLetter, u"E:");
    EXPECT_EQ(fs::path(show.readers[0].folder), card);

    // Removing unmounts E: but leaves the host folder and its contents in place.
    ASSERT_EQ(Card(CardAction::eRemove, CardReader::ePrinter), ERROR_SUCCESS);
    EXPECT_EQ(GetFileAttributesW(u"E:\\DCIM"), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(fs::is_directory(card / "DCIM"));
    // Removing from an empty reader gives ERROR_NOT_READY.
    EXPECT_EQ(Card(CardAction::eRemove, CardReader::ePrinter), ERROR_NOT_READY);
    // Each refused insert names its reason: a missing folder, a relative path, and a reader value
    // outside the enumeration.
    const struct {
        CardReader reader;
        std::u16string folder;
        DWORD error;
    } refused[] = {
        {CardReader::ePrinter, u"C:\\NoSuchCard", ERROR_PATH_NOT_FOUND},
        {CardReader::ePrinter, u"relative", ERROR_INVALID_NAME},
        {static_cast<CardReader>(7), u"C:\\Card", ERROR_INVALID_PARAMETER},
    };
    for (const auto& r : refused) EXPECT_EQ(Card(CardAction::eInsert, r.reader, r.folder), r.error);
    // None of the refused inserts mounted a folder at E.
    EXPECT_FALSE(MountedFolder(u'E'));
}

TEST_F(DeviceServiceCardTest, ACameraIsAUsbDeviceOnThePrintersHub) {
    CameraControlRequest plug;
    plug.action = CameraAction::ePlug;
    plug.folder = u"C:\\Card";
    ASSERT_EQ(RemoteCameraControl(*transport, plug), ERROR_SUCCESS);
    const auto usb = Paths(GUID_DEVINTERFACE_USB_DEVICE);
    const std::u16string cameraId = u"USB\\VID_7A51&PID_7C01\\SIM0001";
    // Ids taken from paths keep the paths' case while cameraId is upper case, hence the case-blind
    // match.
    const auto camera = std::find_if(usb.begin(), usb.end(), [&](const auto& p) { return EqualsNoCase(IdOf(p), cameraId); });
    ASSERT_NE(camera, usb.end());
    // Entry 0 is the camera's parent, the printer's hub while the printer is plugged.
    EXPECT_EQ(Ancestors(cameraId).at(0).rfind(u"USB\\VID_058F&PID_9254\\", 0), 0u);
    EXPECT_EQ(Paths(GUID_DEVCLASS_IMAGE), std::vector<std::u16string>{Camera::CameraDevicePath(u"SIM0001")});
    // Without the printer the camera is on the root hub.
    printer->Unplug();
    // DeviceTree picks the camera's parent from the printer's state, so unplugging the printer
    // moves it to the root hub.
    EXPECT_EQ(Ancestors(cameraId).at(0).rfind(u"USB\\ROOT_HUB\\", 0), 0u);
}

// Cards still in when the service ends are taken out.
TEST(DeviceServiceCards, TheServiceTakesItsCardsOutWhenItEnds) {
    // No printer and no transport: ControlCard is called on the service directly, with the
    // root-hub reader at drive F.
    ScopedMachineRoot root;
    fs::create_directories(root.drive() / "Card");
    {
        // The service lives only in this block so its destructor has run before the last check.
        DeviceService service;
        ASSERT_EQ(service.ControlCard({CardAction::eInsert, CardReader::eOther, u"C:\\Card"}), ERROR_SUCCESS);
        EXPECT_TRUE(MountedFolder(u'F'));
    }
    EXPECT_FALSE(MountedFolder(u'F'));
}

}  // namespace
