// The PTP wrapper classes of this process against a camera of devicesd,
// started as a child process on a fresh machine: the camera is plugged in
// with a card of photos through the service's controls, and this process
// reaches it as the system reaches a camera, CreateFileW / ReadFile /
// WriteFile on its device interface path, every transfer across the socket.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>

#include "Machine/devices/camera/CameraCodes.h"
#include "Machine/devices/camera/CameraFault.h"
#include "Machine/devices/camera/CameraUsb.h"
#include "Machine/devices/printer/SimPrinter.h"
#include "Machine/devices/service/RemoteDevices.h"
#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/UnixSocketAddress.h"
#include "Windows/ptp/src/ptpCodes.h"
#include "Windows/ptp/src/ptpTransport.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap.h"
#include "TestPhotos.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Camera::FaultKind;

constexpr uint32_t kCard = 0x00010001;
constexpr uint16_t kSessionId = 0x39;

// devicesd on the machine at `root`, started and stopped by the test.
class Daemon {
public:
    explicit Daemon(fs::path root) : m_root(std::move(root)) {}
    ~Daemon() { Stop(); }

    // Starts the daemon and waits until it listens.
    bool Start() {
        int ready[2];
        if (pipe(ready) != 0) return false;
        fcntl(ready[0], F_SETFD, FD_CLOEXEC);
        std::vector<std::string> env{"QRN_MACHINE_ROOT=" + m_root.string()};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "QRN_", 4) != 0) env.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string path = DEVICESD_PATH, flag = "--notify-fd", fd = std::to_string(ready[1]);
        char* argv[] = {path.data(), flag.data(), fd.data(), nullptr};
        const int rc = posix_spawn(&m_pid, path.c_str(), nullptr, nullptr, argv, envp.data());
        close(ready[1]);
        char line[16] = {};
        // The daemon closes its end once it listens, or dies: either ends the read.
        const ssize_t n = rc == 0 ? read(ready[0], line, sizeof line - 1) : -1;
        close(ready[0]);
        if (rc != 0) m_pid = -1;
        return n > 0 && std::string(line) == "ready\n";
    }

    // SIGTERM, then the daemon's exit status (-1 when it was not running).
    int Stop() {
        if (m_pid <= 0) return -1;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    fs::path m_root;
    pid_t m_pid = -1;
};

CameraFaultSpec Fault(FaultKind kind, uint16_t operation, uint32_t at = 0, uint16_t code = 0,
                      std::vector<uint8_t> dataset = {}) {
    CameraFaultSpec f;
    f.kind = static_cast<uint32_t>(kind);
    f.operation = operation;
    f.at = at;
    f.code = code;
    f.dataset = std::move(dataset);
    return f;
}

bool Same(const std::vector<uint8_t>& expected, const std::shared_ptr<uint8_t[]>& data, uint32_t size) {
    return size == expected.size() && (size == 0 || std::equal(expected.begin(), expected.end(), data.get()));
}

// A machine whose card folder C:\Card holds DCIM\100SIMUL, devicesd serving
// it, and this process's chain of wrapper objects on the camera.
class PtpRemoteTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_photos);
        ASSERT_TRUE(m_daemon.Start());
    }
    void TearDown() override {
        Disconnect();
        m_transport.reset();
        // The daemon ends cleanly on SIGTERM, whatever the camera went through.
        EXPECT_EQ(m_daemon.Stop(), 0);
    }

    fs::path WritePhoto(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path p = m_photos / name;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p;
    }

    // Objects of these sizes, OBJ_0000.JPG ..., each of its own bytes.
    std::vector<std::vector<uint8_t>> WriteObjects(std::initializer_list<uint32_t> sizes) {
        std::vector<std::vector<uint8_t>> objects;
        for (const uint32_t n : sizes) {
            std::vector<uint8_t> bytes(n);
            for (uint32_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + n);
            char name[32];
            std::snprintf(name, sizeof name, "OBJ_%04zu.JPG", objects.size());
            WritePhoto(name, bytes);
            objects.push_back(std::move(bytes));
        }
        return objects;
    }

    DWORD Control(CameraControlRequest request) { return RemoteCameraControl(*m_transport, request); }
    DWORD Plug(uint32_t packetSize = 0, bool readOnly = false, uint32_t quirks = 0) {
        CameraControlRequest r;
        r.action = CameraAction::ePlug;
        r.folder = u"C:\\Card";
        r.packetSize = packetSize;
        r.readOnly = readOnly;
        r.quirks = quirks;
        return Control(r);
    }
    DWORD Inject(CameraFaultSpec fault) {
        CameraControlRequest r;
        r.action = CameraAction::eFault;
        r.fault = std::move(fault);
        return Control(r);
    }
    CameraShowReply Show() {
        CameraShowReply show;
        EXPECT_EQ(RemoteCameraShow(*m_transport, show), ERROR_SUCCESS);
        return show;
    }
    // The service's devices, registered in this process's device table.
    std::vector<std::u16string> Devices() {
        std::vector<std::u16string> paths;
        EXPECT_EQ(ConnectRemoteDevices(m_transport, paths), ERROR_SUCCESS);
        return paths;
    }

    // Plugs the camera in and opens a session on it from this process.
    void Connect(uint32_t packetSize = 0, bool readOnly = false, uint32_t quirks = 0) {
        ASSERT_EQ(Plug(packetSize, readOnly, quirks), ERROR_SUCCESS);
        const auto paths = Devices();
        ASSERT_NE(std::find(paths.begin(), paths.end(), m_cameraPath), paths.end());
        OpenSession();
    }
    void OpenSession() {
        m_ptp = std::make_unique<PTP::Transport>(m_cameraPath.c_str(), static_cast<uint32_t>(m_cameraPath.size() * 2));
        m_device = m_ptp->OpenDevice(1);
        m_session = m_device->OpenSession(kSessionId);
    }
    void Disconnect() {
        m_session.reset();
        m_device.reset();
        m_ptp.reset();
    }
    std::vector<PTP::Image> Images() {
        auto storages = m_session->GetStorages();
        EXPECT_EQ(storages.size(), 1u);
        return storages.empty() ? std::vector<PTP::Image>{} : storages[0].GetImages();
    }

    ScopedMachineRoot m_root;
    fs::path m_photos = m_root.drive() / "Card" / "DCIM" / "100SIMUL";
    Daemon m_daemon{m_root.path()};
    std::shared_ptr<IpcSocketClient> m_transport =
        std::make_shared<IpcSocketClient>([] { return ServiceSocketPath(kDeviceServiceName); });
    const std::u16string m_cameraPath = Camera::CameraDevicePath(u"SIM0001");
    std::unique_ptr<PTP::Transport> m_ptp;
    std::shared_ptr<PTP::Device> m_device;
    std::shared_ptr<PTP::Session> m_session;
};

TEST_F(PtpRemoteTest, ListsReadsAndDeletesPhotosOfTheServicesCamera) {
    struct Photo {
        const char* name;
        unsigned width, height;
        fs::path path;
        std::vector<uint8_t> bytes;
    };
    std::vector<Photo> photos = {{"IMG_0001.JPG", 320, 240, {}, {}},
                                 {"IMG_0002.JPG", 90, 120, {}, {}},
                                 {"IMG_0003.JPG", 40, 30, {}, {}}};
    for (size_t i = 0; i < photos.size(); ++i) {
        photos[i].bytes = PtpRemote::MakeNoiseJpeg(photos[i].width, photos[i].height, static_cast<unsigned>(i + 1));
        ASSERT_GT(photos[i].bytes.size(), 100u);
        photos[i].path = WritePhoto(photos[i].name, photos[i].bytes);
    }
    std::ofstream(m_photos / "NOTES.TXT") << "not a photo";

    // Before its plug the camera is not among the service's devices.
    EXPECT_EQ(Devices(), std::vector<std::u16string>{Printer::SimPrinter::Create()->DefaultPath()});
    Connect();
    EXPECT_EQ(Devices().size(), 2u);  // the printer, then the camera

    auto storages = m_session->GetStorages();
    ASSERT_EQ(storages.size(), 1u);
    EXPECT_EQ(storages[0].GetStorageID(), kCard);
    auto images = storages[0].GetImages();
    ASSERT_EQ(images.size(), photos.size());  // photos in every folder; no folders, no other files
    for (size_t i = 0; i < photos.size(); ++i) {
        const Photo& photo = photos[i];
        SCOPED_TRACE(photo.name);
        EXPECT_EQ(images[i].GetFilename(), Utf8ToUtf16(photo.name));
        const PTPObjectInfo& info = images[i].GetImageInfo();
        EXPECT_EQ(info.StorageID, kCard);
        EXPECT_EQ(info.ObjectFormat, kOfExifJpeg);
        EXPECT_EQ(info.ObjectCompressedSize, photo.bytes.size());
        EXPECT_EQ(info.ImagePixWidth, photo.width);
        EXPECT_EQ(info.ImagePixHeight, photo.height);
        EXPECT_EQ(info.ThumbFormat, kOfJfif);

        uint32_t size = 0;
        auto data = images[i].GetData(size);
        EXPECT_TRUE(Same(photo.bytes, data, size)) << size;

        auto thumb = images[i].GetThumbnail(size);
        EXPECT_EQ(size, info.ThumbCompressedSize);
        const auto decoded = PtpRemote::DecodeJpeg({thumb.get(), size});
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, info.ThumbPixWidth);
        EXPECT_EQ(decoded->height, info.ThumbPixHeight);
        // No side longer than a thumbnail's, in the photo's proportions.
        EXPECT_LE(std::max(decoded->width, decoded->height), 160u);
        EXPECT_GT(decoded->width, 0u);
        const long skew = long(decoded->width) * photo.height - long(decoded->height) * photo.width;
        EXPECT_LE(std::labs(skew), long(std::max(photo.width, photo.height))) << decoded->width << "x" << decoded->height;
    }

    // The service's camera deletes the file of the card folder.
    images[1].Delete();
    EXPECT_FALSE(fs::exists(photos[1].path));
    EXPECT_TRUE(fs::exists(photos[0].path));
    auto left = storages[0].GetImages();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[1].GetFilename(), u"IMG_0003.JPG");
    left.clear();

    CameraShowReply show = Show();
    EXPECT_TRUE(show.plugged);
    EXPECT_EQ(show.sessionId, kSessionId);
    EXPECT_EQ(show.objects, 5u);  // DCIM, 100SIMUL and NOTES.TXT beside the two photos
    EXPECT_TRUE(show.violations.empty());
    images.clear();
    storages.clear();
    Disconnect();
    // The session ended with the Session object, across the socket.
    show = Show();
    EXPECT_EQ(show.sessionId, 0u);
    EXPECT_EQ(show.lastCommands.back().code, Camera::kCloseSession);
    EXPECT_TRUE(show.violations.empty());
}

// Every fault of a transfer gives the wrapper's exception and never a photo;
// the camera serves the whole photo again at the next request.
TEST_F(PtpRemoteTest, InjectedFaultsGiveTheErrorAndNoPhoto) {
    const auto photo = PtpRemote::MakeNoiseJpeg(200, 150, 7);
    ASSERT_GT(photo.size(), 5000u);
    WritePhoto("IMG_0001.JPG", photo);
    Connect();
    auto images = Images();
    ASSERT_EQ(images.size(), 1u);
    images[0].GetImageInfo();

    struct Case {
        const char* what;
        CameraFaultSpec fault;
        int result;
    };
    const Case kCases[] = {
        {"a short data phase", Fault(FaultKind::eShortData, Camera::kGetObject, 3000), kPtpErrRead},
        {"the data header alone", Fault(FaultKind::eShortData, Camera::kGetObject, 0), kPtpErrRead},
        {"a data phase short on a packet boundary", Fault(FaultKind::eShortData, Camera::kGetObject, 1012),
         kPtpErrRead},
        {"no data phase, then OK", Fault(FaultKind::eEmptyData, Camera::kGetObject, 0, Camera::kOk),
         kRcIncompleteTransfer},
        {"refused in place of the data", Fault(FaultKind::eEmptyData, Camera::kGetObject, 0, Camera::kDeviceBusy),
         kRcDeviceBusy},
        {"an error after the whole data",
         Fault(FaultKind::eErrorAfterData, Camera::kGetObject, 0, Camera::kIncompleteTransfer),
         kRcIncompleteTransfer},
        {"fewer bytes than the object's size, said OK",
         Fault(FaultKind::eReplaceDataset, Camera::kGetObject, 0, 0, std::vector<uint8_t>(100, 1)),
         kRcIncompleteTransfer},
        {"a zero-length packet inside the data", Fault(FaultKind::eZeroLengthPacketInData, Camera::kGetObject, 2048),
         kPtpErrRead},
        {"a stall inside the data", Fault(FaultKind::eStall, Camera::kGetObject, 2048), kPtpErrRead},
        {"a length far past the data", Fault(FaultKind::eContainerLength, Camera::kGetObject, 0x7FFFFFF0),
         kPtpErrRead},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Inject(c.fault), ERROR_SUCCESS);
        uint32_t size = 77;
        try {
            auto data = images[0].GetData(size);
            ADD_FAILURE() << "a photo of " << size << " bytes";
        } catch (const PTP::PTPException& e) {
            EXPECT_EQ(e.result, c.result);
            EXPECT_STREQ(e.what(), "ptpGetObject failed in Image::GetData");
        }
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(Show().faultsPending, 0u);
        auto data = images[0].GetData(size);
        EXPECT_TRUE(Same(photo, data, size)) << size;
    }

    // The thumbnail and the object information fail the same way.
    ASSERT_EQ(Inject(Fault(FaultKind::eShortData, Camera::kGetThumb, 10)), ERROR_SUCCESS);
    uint32_t size = 77;
    try {
        images[0].GetThumbnail(size);
        ADD_FAILURE() << "a thumbnail";
    } catch (const PTP::PTPException& e) {
        EXPECT_EQ(e.result, kPtpErrRead);
        EXPECT_STREQ(e.what(), "ptpGetThumb failed in Image::GetThumbnail");
    }
    EXPECT_EQ(size, 0u);
    PTP::Image fresh = Images().at(0);
    ASSERT_EQ(Inject(Fault(FaultKind::eStall, Camera::kGetObjectInfo, 0)), ERROR_SUCCESS);
    try {
        fresh.GetImageInfo();
        ADD_FAILURE() << "object information";
    } catch (const PTP::PTPException& e) {
        EXPECT_EQ(e.result, kPtpErrRead);
        EXPECT_STREQ(e.what(), "ptpGetObjectInfo failed in Image::GetImageInfo");
    }
    EXPECT_EQ(fresh.GetFilename(), u"IMG_0001.JPG");
}

TEST_F(PtpRemoteTest, UnpluggedInTheMiddleOfAPhotoTheCameraIsGone) {
    const auto photo = PtpRemote::MakeNoiseJpeg(200, 150, 3);
    WritePhoto("IMG_0001.JPG", photo);
    Connect();
    auto images = Images();
    ASSERT_EQ(images.size(), 1u);
    images[0].GetImageInfo();
    ASSERT_EQ(Inject(Fault(FaultKind::eUnplug, Camera::kGetObject, 2048)), ERROR_SUCCESS);
    uint32_t size = 77;
    try {
        images[0].GetData(size);
        ADD_FAILURE() << "a photo of " << size << " bytes";
    } catch (const PTP::PTPException& e) {
        EXPECT_EQ(e.result, kPtpErrRead);
    }
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(Show().plugged);
    EXPECT_EQ(Devices().size(), 1u);  // the printer alone
    EXPECT_THROW(images[0].GetData(size), PTP::PTPException);
    images.clear();
    Disconnect();
    try {
        OpenSession();
        ADD_FAILURE() << "a gone camera opened";
    } catch (const PTP::PTPException& e) {
        EXPECT_STREQ(e.what(), "ptpTransportOpenDevice failed in Device::Device");
    }
    Disconnect();

    // Plugged in again, the camera serves the card from the start.
    Connect();
    images = Images();
    ASSERT_EQ(images.size(), 1u);
    auto data = images[0].GetData(size);
    EXPECT_TRUE(Same(photo, data, size));
}

TEST_F(PtpRemoteTest, UnplugThroughTheControlsFailsTheOpenDevice) {
    WritePhoto("IMG_0001.JPG", PtpRemote::MakeNoiseJpeg(64, 48, 1));
    Connect();
    auto images = Images();
    ASSERT_EQ(images.size(), 1u);
    CameraControlRequest unplug;
    unplug.action = CameraAction::eUnplug;
    ASSERT_EQ(Control(unplug), ERROR_SUCCESS);
    uint32_t size = 0;
    try {
        images[0].GetData(size);
        ADD_FAILURE() << "a photo from an unplugged camera";
    } catch (const PTP::PTPException& e) {
        EXPECT_LT(e.result, 0);
    }
    EXPECT_THROW(m_session->GetStorages(), PTP::PTPException);
    EXPECT_FALSE(Show().plugged);
    EXPECT_EQ(Control(unplug), ERROR_DEV_NOT_EXIST);
}

// Objects whose containers end on and beside packet boundaries, at 64-byte
// packets: each zero-length packet crosses the socket as a read of nothing.
TEST_F(PtpRemoteTest, DataArrivesWholeAcrossPacketBoundaries) {
    const auto objects =
        WriteObjects({0u, 1u, 51u, 52u, 53u, 500u, 1012u, 1013u, 64u * 9 - 12, 64u * 40 - 12, 64u * 40 - 11});
    Connect(64);
    EXPECT_EQ(Show().packetSize, 64u);
    auto images = Images();
    ASSERT_EQ(images.size(), objects.size());
    for (size_t i = 0; i < images.size(); ++i) {
        images[i].GetImageInfo();
        uint32_t size = 0;
        auto data = images[i].GetData(size);
        EXPECT_TRUE(Same(objects[i], data, size)) << objects[i].size() << " bytes, got " << size;
    }
    EXPECT_TRUE(Show().violations.empty());
}

// A camera with every behaviour the standard allows that the library
// must cope with, across the socket: image objects picked by their
// information, responses with transaction id 0, 1024-byte packets with
// objects that fill their last packet.
TEST_F(PtpRemoteTest, AStandardCameraWithEveryQuirk) {
    const auto objects = WriteObjects({1012u, 1013u, 2036u, 1024u * 5 - 12, 500u});
    std::ofstream(m_photos / "README.TXT") << "no photo";
    Connect(1024, false, kCameraQuirksAll);
    EXPECT_EQ(Show().quirks, kCameraQuirksAll);
    auto images = Images();
    ASSERT_EQ(images.size(), objects.size());
    for (size_t i = 0; i < images.size(); ++i) {
        uint32_t size = 0;
        auto data = images[i].GetData(size);
        EXPECT_TRUE(Same(objects[i], data, size)) << objects[i].size() << " bytes, got " << size;
    }
    // The thumbnails the camera cannot make are refused with its own code.
    uint32_t size = 0;
    try {
        images[0].GetThumbnail(size);
        ADD_FAILURE() << "a thumbnail of bytes that are no photo";
    } catch (const PTP::PTPException& e) {
        EXPECT_EQ(e.result, kRcNoThumbnailPresent);
    }
    images[4].Delete();
    EXPECT_EQ(Images().size(), objects.size() - 1);
    EXPECT_TRUE(Show().violations.empty());
}

TEST_F(PtpRemoteTest, AReadOnlyCardKeepsItsPhotos) {
    const fs::path p = WritePhoto("IMG_0001.JPG", PtpRemote::MakeNoiseJpeg(64, 48, 2));
    Connect(0, true);
    auto images = Images();
    ASSERT_EQ(images.size(), 1u);
    // The refusal is an answer code, not a transfer failure; what counts is
    // that the card keeps the photo.
    try {
        images[0].Delete();
    } catch (const PTP::PTPException&) {
    }
    EXPECT_TRUE(fs::exists(p));
    EXPECT_EQ(Images().size(), 1u);
    const CameraShowReply show = Show();
    EXPECT_TRUE(show.readOnly);
    const auto del = std::find_if(show.lastCommands.begin(), show.lastCommands.end(),
                                  [](const CameraCommandRecord& c) { return c.code == Camera::kDeleteObject; });
    ASSERT_NE(del, show.lastCommands.end());
    EXPECT_EQ(del->response, Camera::kStoreReadOnly);
}

// The camera takes one writer; a client whose connection breaks releases
// it, and the handles of the broken connection never reach the new one.
TEST_F(PtpRemoteTest, AClientThatGoesReleasesTheCamera) {
    WritePhoto("IMG_0001.JPG", PtpRemote::MakeNoiseJpeg(64, 48, 4));
    Connect();
    // A second client, as another process would be; the camera's path in
    // this process's table now leads through it.
    auto other = std::make_shared<IpcSocketClient>([] { return ServiceSocketPath(kDeviceServiceName); });
    std::vector<std::u16string> paths;
    ASSERT_EQ(ConnectRemoteDevices(other, paths), ERROR_SUCCESS);
    HANDLE h = CreateFileW(m_cameraPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);

    // The first client's connection breaks with its handle open: the
    // service closes the handle. The camera keeps the session the client
    // left, as a camera does whose host died.
    m_transport->Disconnect();
    bool released = false;
    for (int i = 0; i < 100000 && !released; ++i) {
        HANDLE again =
            CreateFileW(m_cameraPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        released = again != INVALID_HANDLE_VALUE;
        if (released) CloseHandle(again);
    }
    ASSERT_TRUE(released);
    EXPECT_EQ(Show().sessionId, kSessionId);
    // The first client's wrappers go; their close goes nowhere.
    Disconnect();
    const uint32_t commands = Show().commandCount;

    // The next client finds the session open, closes it and opens its own.
    PTP::Transport ptp(m_cameraPath.c_str(), static_cast<uint32_t>(m_cameraPath.size() * 2));
    auto device = ptp.OpenDevice(1);
    auto session = device->OpenSession(kSessionId);
    EXPECT_TRUE(session->IsOpen());
    auto storages = session->GetStorages();
    ASSERT_EQ(storages.size(), 1u);
    EXPECT_EQ(storages[0].GetImages().size(), 1u);
    const CameraShowReply show = Show();
    // OpenSession refused, CloseSession, OpenSession, GetStorageIDs, GetObjectHandles.
    ASSERT_EQ(show.commandCount, commands + 5);
    const auto first = show.lastCommands.end() - 5;
    EXPECT_EQ(first[0].response, Camera::kSessionAlreadyOpen);
    EXPECT_EQ(first[1].code, Camera::kCloseSession);
    EXPECT_EQ(first[2].response, Camera::kOk);
    EXPECT_EQ(first[3].transactionId, 1u);
    EXPECT_TRUE(show.violations.empty());
}

}  // namespace
