// The device service's camera through its wire protocol: plugged in by its
// controls with a card folder, reached by a client's device path beside the
// printer, its faults and unplugging as the client sees them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Machine/devices/camera/CameraCodes.h"
#include "Machine/devices/camera/CameraUsb.h"
#include "Machine/devices/camera/PtpPacker.h"
#include "Machine/devices/service/DeviceServer.h"
#include "Machine/devices/service/DeviceService.h"
#include "Machine/devices/service/RemoteDevices.h"
#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/devices/DeviceTable.h"
#include "Platform/devices/PipeControl.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/ipc/IpcInProcessTransport.h"

namespace {

namespace fs = std::filesystem;
using Camera::FaultKind;

// A machine with a card folder C:\Card\DCIM\100SIMUL of two files named
// as photos, and the device service behind an in-process transport.
struct DeviceServiceCameraTest : ::testing::Test {
    ScopedMachineRoot root;
    DeviceService service;
    DeviceServer server{service};
    std::shared_ptr<IpcInProcessTransport> transport = std::make_shared<IpcInProcessTransport>(server);
    std::shared_ptr<Printer::SimPrinter> printer = Printer::SimPrinter::Create();
    fs::path card = root.drive() / "Card";
    const std::u16string cameraPath = Camera::CameraDevicePath(u"SIM0001");

    void SetUp() override {
        fs::create_directories(card / "DCIM" / "100SIMUL");
        Write("IMG_0001.JPG", std::vector<uint8_t>(3000, 0x11));
        Write("IMG_0002.JPG", std::vector<uint8_t>(700, 0x22));
        printer->Plug();
        service.SetPrinter(printer);
    }
    // In one process the service's devices and the client's remote ones share
    // the device table: the remote endpoints (which hold the transport) go
    // while the server they call is still there.
    void TearDown() override {
        if (auto camera = service.camera(); camera && camera->Plugged()) camera->Unplug();
        UnregisterDeviceEndpoint(cameraPath);
        printer->Unplug();
    }

    void Write(const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream(card / "DCIM" / "100SIMUL" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    DWORD Plug(std::u16string folder, uint32_t packetSize = 0, bool readOnly = false) {
        CameraControlRequest r;
        r.action = CameraAction::ePlug;
        r.folder = std::move(folder);
        r.packetSize = packetSize;
        r.readOnly = readOnly;
        return RemoteCameraControl(*transport, r);
    }
    DWORD Control(CameraAction action, CameraFaultSpec fault = {}) {
        CameraControlRequest r;
        r.action = action;
        r.fault = std::move(fault);
        return RemoteCameraControl(*transport, r);
    }
    CameraShowReply Show() {
        CameraShowReply show;
        EXPECT_EQ(RemoteCameraShow(*transport, show), ERROR_SUCCESS);
        return show;
    }
    std::vector<std::u16string> Connect() {
        std::vector<std::u16string> paths;
        EXPECT_EQ(ConnectRemoteDevices(transport, paths), ERROR_SUCCESS);
        return paths;
    }
    HANDLE Open() {
        return CreateFileW(cameraPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    }
};

CameraFaultSpec Fault(FaultKind kind, uint16_t operation = 0, uint32_t at = 0, uint16_t code = 0, uint32_t times = 1) {
    CameraFaultSpec f;
    f.kind = static_cast<uint32_t>(kind);
    f.operation = operation;
    f.at = at;
    f.code = code;
    f.times = times;
    return f;
}

// One PTP transaction by hand over the handle: the command out, then every
// container the camera answers, read 512 bytes at a time, until the response.
struct Answer {
    DWORD error = ERROR_SUCCESS;        // of the first read that failed
    std::vector<uint8_t> data;          // the data container's payload
    uint16_t response = 0;
};
Answer Transact(HANDLE h, uint16_t code, uint32_t transactionId, std::vector<uint32_t> params = {}) {
    Answer a;
    const auto command =
        Camera::MakeContainer(Camera::kCommandBlock, code, transactionId, std::span<const uint32_t>(params));
    DWORD put = 0;
    if (!WriteFile(h, command.data(), static_cast<DWORD>(command.size()), &put, nullptr)) {
        a.error = GetLastError();
        return a;
    }
    std::vector<uint8_t> container;
    for (int reads = 0; reads < 10000; ++reads) {
        uint8_t buffer[512];
        DWORD got = 0;
        if (!ReadFile(h, buffer, sizeof buffer, &got, nullptr)) {
            a.error = GetLastError();
            return a;
        }
        container.insert(container.end(), buffer, buffer + got);
        if (container.size() < 12) continue;
        const uint32_t length = container[0] | container[1] << 8 | container[2] << 16 | uint32_t(container[3]) << 24;
        if (container.size() < length) continue;
        const uint16_t type = static_cast<uint16_t>(container[4] | container[5] << 8);
        if (type == Camera::kResponseBlock) {
            a.response = static_cast<uint16_t>(container[6] | container[7] << 8);
            return a;
        }
        a.data.assign(container.begin() + 12, container.begin() + length);
        container.erase(container.begin(), container.begin() + length);
    }
    a.error = ERROR_GEN_FAILURE;
    return a;
}

TEST_F(DeviceServiceCameraTest, PluggedCameraServesItsCardBesideThePrinter) {
    EXPECT_FALSE(Show().plugged);
    EXPECT_TRUE(Show().path.empty());
    ASSERT_EQ(Plug(Utf8ToUtf16(card.string())), ERROR_SUCCESS);
    // The printer keeps the first place: the spooler numbers its USB ports by it.
    EXPECT_EQ(Connect(), (std::vector<std::u16string>{printer->DefaultPath(), cameraPath}));

    HANDLE h = Open();
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(Transact(h, Camera::kOpenSession, 0, {0x39}).response, Camera::kOk);
    Answer handles = Transact(h, Camera::kGetObjectHandles, 1, {0xFFFFFFFF, 0, 0});
    ASSERT_EQ(handles.response, Camera::kOk);
    // The folders DCIM and 100SIMUL, then the two photos.
    ASSERT_EQ(handles.data.size(), 4u + 4 * 4);
    EXPECT_EQ(handles.data[0], 4u);
    const uint32_t second = handles.data[16];
    Answer photo = Transact(h, Camera::kGetObject, 2, {second});
    EXPECT_EQ(photo.error, ERROR_SUCCESS);
    EXPECT_EQ(photo.response, Camera::kOk);
    EXPECT_EQ(photo.data, std::vector<uint8_t>(700, 0x22));

    const CameraShowReply show = Show();
    EXPECT_TRUE(show.plugged);
    EXPECT_EQ(show.path, cameraPath);
    EXPECT_EQ(show.folder, Utf8ToUtf16(card.string()));
    EXPECT_EQ(show.objects, 4u);
    EXPECT_EQ(show.sessionId, 0x39u);
    EXPECT_EQ(show.packetSize, 512u);
    ASSERT_EQ(show.commandCount, 3u);
    ASSERT_EQ(show.lastCommands.size(), 3u);
    EXPECT_EQ(show.lastCommands[2].code, Camera::kGetObject);
    EXPECT_EQ(show.lastCommands[2].transactionId, 2u);
    EXPECT_EQ(show.lastCommands[2].response, Camera::kOk);
    EXPECT_TRUE(show.violations.empty());

    // The camera keeps its session when the handle closes, until
    // CloseSession or power-off.
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(Show().sessionId, 0x39u);
    EXPECT_EQ(service.OpenHandles(), 0u);
}

// The behaviours a camera may show are chosen at plug-in and shown; the
// packet size reaches the client's handle.
TEST_F(DeviceServiceCameraTest, QuirksAndPacketSizeChosenAtPlugIn) {
    CameraControlRequest r;
    r.action = CameraAction::ePlug;
    r.folder = Utf8ToUtf16(card.string());
    r.quirks = 1u << 7;
    EXPECT_EQ(RemoteCameraControl(*transport, r), ERROR_INVALID_PARAMETER);
    r.quirks = kCameraQuirkRefuseAllImagesFormat | kCameraQuirkSessionEndsWithHandle;
    r.packetSize = 1024;
    ASSERT_EQ(RemoteCameraControl(*transport, r), ERROR_SUCCESS);
    EXPECT_EQ(Show().quirks, r.quirks);
    EXPECT_EQ(Show().packetSize, 1024u);
    Connect();
    HANDLE h = Open();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD packetSize = 0, returned = 0;
    EXPECT_TRUE(DeviceIoControl(h, IOCTL_PIPE_GET_PACKET_SIZE, nullptr, 0, &packetSize, sizeof packetSize, &returned,
                                nullptr));
    EXPECT_EQ(packetSize, 1024u);
    ASSERT_EQ(Transact(h, Camera::kOpenSession, 0, {0x39}).response, Camera::kOk);
    EXPECT_EQ(Transact(h, Camera::kGetObjectHandles, 1, {0x00010001, 0xFFFFFFFF}).response,
              Camera::kSpecificationByFormatUnsupported);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(Show().sessionId, 0u);  // this one ends its session with the handle
}

TEST_F(DeviceServiceCameraTest, PlugRequestsThatNameNoUsableFolder) {
    std::ofstream(root.drive() / "file.txt") << "x";
    struct Case {
        std::u16string folder;
        uint32_t packetSize;
        DWORD error;
    };
    const std::u16string host = Utf8ToUtf16(card.string());
    const Case kCases[] = {
        {u"", 0, ERROR_INVALID_PARAMETER},
        {u"Card", 0, ERROR_INVALID_NAME},                 // relative: the service's directory is not the client's
        {host + u"/missing", 0, ERROR_PATH_NOT_FOUND},
        {Utf8ToUtf16((root.drive() / "file.txt").string()), 0, ERROR_DIRECTORY},
        {host + std::u16string(1, u'\0') + u"x", 0, ERROR_INVALID_NAME},
        {u"C:\\..\\..", 0, ERROR_INVALID_NAME},           // climbs out of the machine
        {u"C:\\Nowhere", 0, ERROR_PATH_NOT_FOUND},
        {host, 100, ERROR_INVALID_PARAMETER},
        {host, 2048, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : kCases) EXPECT_EQ(Plug(c.folder, c.packetSize), c.error) << Utf16ToUtf8(c.folder);
    EXPECT_FALSE(Show().plugged);
    EXPECT_EQ(Connect(), std::vector<std::u16string>{printer->DefaultPath()});

    // A machine path, in any letter case, is the folder under the service's root.
    ASSERT_EQ(Plug(u"c:\\card", 64), ERROR_SUCCESS);
    EXPECT_EQ(Show().folder, host);
    EXPECT_EQ(Show().packetSize, 64u);
    EXPECT_EQ(Show().objects, 4u);
}

TEST_F(DeviceServiceCameraTest, OneCameraAtATimeAndANewOneAfterEachPlug) {
    EXPECT_EQ(Control(CameraAction::eUnplug), ERROR_DEV_NOT_EXIST);
    EXPECT_EQ(Control(CameraAction::eFault, Fault(FaultKind::eStall)), ERROR_DEV_NOT_EXIST);
    EXPECT_EQ(Control(CameraAction::eClearFaults), ERROR_DEV_NOT_EXIST);

    ASSERT_EQ(Plug(Utf8ToUtf16(card.string())), ERROR_SUCCESS);
    EXPECT_EQ(Plug(Utf8ToUtf16(card.string())), ERROR_ALREADY_EXISTS);
    Connect();
    HANDLE h = Open();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The camera takes one writer at a time.
    EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    ASSERT_EQ(Transact(h, Camera::kOpenSession, 0, {7}).response, Camera::kOk);

    ASSERT_EQ(Control(CameraAction::eUnplug), ERROR_SUCCESS);
    EXPECT_FALSE(Show().plugged);
    EXPECT_EQ(Show().path, cameraPath);  // what it was
    EXPECT_EQ(Transact(h, Camera::kGetStorageIDs, 1).error, kPipeErrorGone);
    EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Control(CameraAction::eUnplug), ERROR_DEV_NOT_EXIST);

    // Plugged in again it is another camera: the old handle stays dead, and
    // a new one finds no session open.
    const auto before = service.camera();
    ASSERT_EQ(Plug(Utf8ToUtf16(card.string())), ERROR_SUCCESS);
    EXPECT_NE(service.camera(), before);
    Connect();
    EXPECT_EQ(Transact(h, Camera::kGetStorageIDs, 1).error, kPipeErrorGone);
    HANDLE again = Open();
    ASSERT_NE(again, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(Transact(again, Camera::kGetStorageIDs, 1).response, Camera::kSessionNotOpen);
    CloseHandle(again);
    CloseHandle(h);
}

TEST_F(DeviceServiceCameraTest, FaultsReachTheCameraThroughTheControls) {
    ASSERT_EQ(Plug(Utf8ToUtf16(card.string())), ERROR_SUCCESS);
    Connect();
    HANDLE h = Open();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_EQ(Transact(h, Camera::kOpenSession, 0, {1}).response, Camera::kOk);

    // Refused faults leave nothing behind.
    const auto past = static_cast<FaultKind>(static_cast<uint32_t>(FaultKind::eResponseCode) + 1);
    EXPECT_EQ(Control(CameraAction::eFault, Fault(past)), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Control(CameraAction::eFault, Fault(FaultKind::eStall, 0, 0, 0, 0)), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Control(CameraAction::eFault, Fault(FaultKind::eStall, 0, 0, 0, 1001)), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Show().faultsPending, 0u);

    // An answer code of the fault's choosing, twice, then the camera's own.
    const CameraFaultSpec busy = Fault(FaultKind::eResponseCode, Camera::kGetStorageIDs, 0, Camera::kDeviceBusy, 2);
    ASSERT_EQ(Control(CameraAction::eFault, busy), ERROR_SUCCESS);
    EXPECT_EQ(Show().faultsPending, 1u);
    EXPECT_EQ(Transact(h, Camera::kGetStorageIDs, 1).response, Camera::kDeviceBusy);
    EXPECT_EQ(Transact(h, Camera::kGetStorageIDs, 2).response, Camera::kDeviceBusy);
    EXPECT_EQ(Transact(h, Camera::kGetStorageIDs, 3).response, Camera::kOk);
    EXPECT_EQ(Show().faultsPending, 0u);

    // A data phase cut short: the container announces more than comes, so a
    // host reading by the announced length waits and fails.
    const CameraFaultSpec shortData = Fault(FaultKind::eShortData, Camera::kGetObject, 100);
    ASSERT_EQ(Control(CameraAction::eFault, shortData), ERROR_SUCCESS);
    const Answer cut = Transact(h, Camera::kGetObject, 4, {3});
    EXPECT_EQ(cut.error, kPipeErrorTimeout);
    EXPECT_TRUE(cut.data.empty());

    // A cleared fault never fires.
    ASSERT_EQ(Control(CameraAction::eFault, Fault(FaultKind::eStall, Camera::kGetObject)), ERROR_SUCCESS);
    ASSERT_EQ(Control(CameraAction::eClearFaults), ERROR_SUCCESS);
    const Answer whole = Transact(h, Camera::kGetObject, 5, {3});
    EXPECT_EQ(whole.response, Camera::kOk);
    EXPECT_EQ(whole.data, std::vector<uint8_t>(3000, 0x11));

    // Unplugged by the camera itself inside the data: the handle fails, and
    // the device is gone from the service's list.
    ASSERT_EQ(Control(CameraAction::eFault, Fault(FaultKind::eUnplug, Camera::kGetObject, 1024)), ERROR_SUCCESS);
    const Answer gone = Transact(h, Camera::kGetObject, 6, {3});
    EXPECT_EQ(gone.error, kPipeErrorGone);
    EXPECT_FALSE(Show().plugged);
    EXPECT_EQ(Connect(), std::vector<std::u16string>{printer->DefaultPath()});
    CloseHandle(h);
}

TEST_F(DeviceServiceCameraTest, AClientThatGoesReleasesTheCamera) {
    ASSERT_EQ(Plug(Utf8ToUtf16(card.string())), ERROR_SUCCESS);
    uint64_t first = 0, second = 0;
    ASSERT_EQ(service.Open(1, cameraPath, GENERIC_READ | GENERIC_WRITE, first), ERROR_SUCCESS);
    EXPECT_EQ(service.Open(2, cameraPath, GENERIC_READ | GENERIC_WRITE, second), ERROR_SHARING_VIOLATION);
    // Path matching ignores letter case, as Windows matches device paths.
    std::u16string upper = cameraPath;
    for (auto& c : upper) c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    service.CloseSession(1);
    EXPECT_EQ(service.Open(2, upper, GENERIC_READ | GENERIC_WRITE, second), ERROR_SUCCESS);
    service.CloseSession(2);
    EXPECT_EQ(service.OpenHandles(), 0u);
}

TEST_F(DeviceServiceCameraTest, ControlsAreForTheServicesOwnUserShowIsForAll) {
    ASSERT_EQ(Plug(Utf8ToUtf16(card.string())), ERROR_SUCCESS);
    const uint32_t other = geteuid() == 12345 ? 12346 : 12345;
    IpcPeer stranger{NewIpcConnectionId(), other, 1, false};
    CameraControlRequest unplug;
    unplug.action = CameraAction::eUnplug;
    auto reply = server.HandleRequest(stranger, static_cast<uint16_t>(DeviceMessage::eCameraControl),
                                      EncodePayload(unplug));
    ASSERT_TRUE(reply);
    ErrorOnlyReply refused;
    ASSERT_TRUE(DecodePayload(*reply, refused));
    EXPECT_EQ(refused.error, ERROR_ACCESS_DENIED);
    EXPECT_TRUE(Show().plugged);

    reply = server.HandleRequest(stranger, static_cast<uint16_t>(DeviceMessage::eCameraShow), {});
    ASSERT_TRUE(reply);
    CameraShowReply show;
    ASSERT_TRUE(DecodePayload(*reply, show));
    EXPECT_TRUE(show.plugged);
}

TEST_F(DeviceServiceCameraTest, ShowCarriesTheLatestCommandsOnly) {
    ASSERT_EQ(Plug(Utf8ToUtf16(card.string())), ERROR_SUCCESS);
    Connect();
    HANDLE h = Open();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_EQ(Transact(h, Camera::kOpenSession, 0, {1}).response, Camera::kOk);
    for (uint32_t t = 1; t <= 40; ++t) ASSERT_EQ(Transact(h, Camera::kGetStorageIDs, t).response, Camera::kOk);
    // A transaction id that goes back is refused and recorded.
    EXPECT_EQ(Transact(h, Camera::kGetStorageIDs, 3).response, Camera::kInvalidTransactionID);
    const CameraShowReply show = Show();
    EXPECT_EQ(show.commandCount, 42u);
    ASSERT_EQ(show.lastCommands.size(), kCameraShowCommands);
    EXPECT_EQ(show.lastCommands.front().transactionId, 42u - kCameraShowCommands);
    EXPECT_EQ(show.lastCommands.back().response, Camera::kInvalidTransactionID);
    ASSERT_EQ(show.violations.size(), 1u);
    EXPECT_NE(show.violations[0].find(u"transaction id 3"), std::u16string::npos);
    CloseHandle(h);
}

TEST_F(DeviceServiceCameraTest, MalformedCameraMessages) {
    CameraControlRequest plug;
    plug.action = CameraAction::ePlug;
    plug.folder = u"C:\\Card";
    plug.fault.dataset = {1, 2, 3};
    const auto bytes = EncodePayload(plug);
    CameraControlRequest back;
    ASSERT_TRUE(DecodePayload(bytes, back));
    EXPECT_EQ(back.folder, plug.folder);
    EXPECT_EQ(back.fault.dataset, plug.fault.dataset);
    // Cut anywhere, or with a byte too many, the request does not decode and
    // the service drops the connection unanswered.
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(DecodePayload(cut, back)) << n;
    }
    auto longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(DecodePayload(longer, back));
    std::vector<uint8_t> reply;
    EXPECT_EQ(transport->Call(static_cast<uint16_t>(DeviceMessage::eCameraControl), longer, reply), RPC_S_CALL_FAILED);
    EXPECT_FALSE(Show().plugged);

    // A show reply whose record count is more than it carries.
    CameraShowReply show;
    show.lastCommands = {{Camera::kGetObject, 1, Camera::kOk}};
    auto shown = EncodePayload(show);
    CameraShowReply read;
    ASSERT_TRUE(DecodePayload(shown, read));
    ASSERT_EQ(read.lastCommands.size(), 1u);
    EXPECT_EQ(read.lastCommands[0].code, Camera::kGetObject);
    const size_t countAt = 4 + 1 + 4 + 4 + 1 + 7 * 4;  // the seven numbers end with the faults pending
    shown[countAt] = 0xFF;
    EXPECT_FALSE(DecodePayload(shown, read));
}

}  // namespace
