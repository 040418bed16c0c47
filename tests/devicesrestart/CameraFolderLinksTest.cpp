// A camera of devicesd plugged in with a folder that holds links to a file
// and to a folder elsewhere on the host: a client of the camera gets neither
// as a photo or a thumbnail, and deleting every photo it lists leaves the
// outside as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "Machine/devices/camera/CameraUsb.h"
#include "Machine/devices/camera/Thumbnailer.h"
#include "Machine/devices/service/RemoteDevices.h"
#include "Machine/tool/Deliverables.h"
#include "Machine/tool/ServiceDaemon.h"
#include "Platform/base/Utf.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/UnixSocketAddress.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap.h"

namespace {

namespace fs = std::filesystem;

// Opens with truncation and closes the temporary stream at the end of the statement, so the bytes
// are on disk before the next step links to or serves the file.
void Write(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
}

// A file that is missing or unreadable gives an empty vector, so the checks at the end fail if a
// link target was deleted.
std::vector<uint8_t> Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CameraFolderLinks, NothingOutsideTheCamerasFolderIsServedOrDeleted) {
    ScopedMachineRoot root;
    const fs::path card = root.drive() / "Card", photos = card / "DCIM" / "100SIMUL";
    const fs::path outside = root.path() / "outside";
    fs::create_directories(photos);
    fs::create_directories(outside / "folder");
    // Made with other arguments than the real photo, so bytes equal to secret can only come from
    // following a link.
    const auto secret = Camera::MakeTestJpeg(40, 30, 2);
    Write(photos / "IMG_0001.JPG", Camera::MakeTestJpeg(64, 48, 1));
    Write(outside / "secret.jpg", secret);
    Write(outside / "folder" / "IMG_0100.JPG", secret);
    // Three links: a file link posing as a second photo, one under the real photo's thumbnail
    // name, and a folder link beside 100SIMUL.
    fs::create_symlink(outside / "secret.jpg", photos / "IMG_0002.JPG");
    fs::create_symlink(outside / "secret.jpg", photos / "IMG_0001.THM");
    fs::create_directory_symlink(outside / "folder", card / "DCIM" / "101LINK");

    ServiceDaemon devices{"devicesd", TheBuildOutputs().devicesd};
    std::string error;
    ASSERT_TRUE(devices.Start(error)) << error;
    IpcSocketClient controls([] { return ServiceSocketPath(kDeviceServiceName); });
    CameraControlRequest plug;
    plug.action = CameraAction::ePlug;
    // The machine's name for card: the card test elsewhere shows C:\Card mounting as root.drive()
    // / "Card".
    plug.folder = u"C:\\Card";
    ASSERT_EQ(RemoteCameraControl(controls, plug), ERROR_SUCCESS);
    {
        const std::u16string path = Camera::CameraDevicePath(u"SIM0001");
        // The length passed is in bytes, not characters: two per char16_t.
        PTP::Transport transport(path.c_str(), static_cast<uint32_t>(path.size() * sizeof(char16_t)));
        auto session = transport.OpenDevice(1)->OpenSession(0x39);
        auto storages = session->GetStorages();
        ASSERT_EQ(storages.size(), 1u);
        auto images = storages[0].GetImages();
        std::vector<std::u16string> names;
        for (auto& image : images) {
            names.push_back(image.GetFilename());
            uint32_t size = 0;
            const auto data = image.GetData(size);
            // Data and thumbnail are both compared for each image, so a link followed either way
            // fails and names the image.
            EXPECT_NE(std::vector<uint8_t>(data.get(), data.get() + size), secret) << Utf16ToUtf8(names.back());
            const auto thumb = image.GetThumbnail(size);
            EXPECT_NE(std::vector<uint8_t>(thumb.get(), thumb.get() + size), secret) << Utf16ToUtf8(names.back());
        }
        // The user deletes every photo the camera shows.
        for (auto& image : images) image.Delete();
        // Only the real photo is listed; neither link in 100SIMUL nor the folder 101LINK appears.
        EXPECT_EQ(names, std::vector<std::u16string>{u"IMG_0001.JPG"});
        EXPECT_TRUE(storages[0].GetImages().empty());
    }
    // The delete reached the real photo, while the link targets keep their bytes.
    EXPECT_FALSE(fs::exists(photos / "IMG_0001.JPG"));
    EXPECT_EQ(Read(outside / "secret.jpg"), secret);
    EXPECT_EQ(Read(outside / "folder" / "IMG_0100.JPG"), secret);
    plug.action = CameraAction::eUnplug;
    EXPECT_EQ(RemoteCameraControl(controls, plug), ERROR_SUCCESS);
    devices.Stop();
}

}  // namespace
