// A camera's answers as the wizard asks for them: the input is the camera's
// side of the bulk IN pipe, read after read (FuzzPipe.h), behind a device path. Through the
// transport, the operation layer and the wrapper classes the wizard opens
// a session, lists storages and images, and reads each image's object
// information, data and thumbnail, as the image database and its records
// do. Each promise is checked: a failure is a PTPException, never a crash;
// data handed over is as long as said (and as long as the object's
// information says, when it says); a file name holds no NUL.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzPipe.h"
#include "FuzzText.h"
#include "Platform/devices/DeviceEndpoint.h"
#include "Platform/devices/DeviceInterfacePath.h"
#include "Platform/devices/DeviceTable.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap.h"

namespace {

using FuzzText::Check;

void CheckHandedOver(const std::shared_ptr<uint8_t[]>& bytes, uint32_t size) {
    Check(size == 0 ? bytes == nullptr : bytes != nullptr);
}

// The most images looked at per input: enough for every path through a
// record, few enough that each input runs quickly.
constexpr size_t kMaxImages = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    static const std::u16string path = MakeDeviceInterfacePath(0x1A2B, 0x3C4D, u"7&2a&0&1",
                                                               u"{6bdd1fc6-810f-11d0-bec7-08002be2092f}");
    auto camera = std::make_shared<FuzzPipe>();
    camera->Load(data, size);
    RegisterDeviceEndpoint(path, camera);
    try {
        PTP::Transport transport(path.c_str(), uint32_t(path.size() * 2));
        std::shared_ptr<PTP::Session> session = transport.OpenDevice(1)->OpenSession(0x39);
        size_t looked = 0;
        for (const PTP::Storage& storage : session->GetStorages()) {
            for (PTP::Image image : storage.GetImages()) {
                if (looked++ == kMaxImages) break;
                try {
                    const PTPObjectInfo& info = image.GetImageInfo();
                    if (info.Filename) Check(info.Filename->find(u'\0') == std::u16string::npos);
                    Check(image.GetFilename().find(u'\0') == std::u16string::npos);
                } catch (const PTP::PTPException&) {
                }
                try {
                    // The object's size as the wrapper knows it when it asks
                    // for the bytes: a camera may describe it otherwise later.
                    bool sizeKnown = false;
                    uint32_t expected = 0;
                    try {
                        const PTPObjectInfo& before = image.GetImageInfo();
                        sizeKnown = before.StorageID != 0 && before.ObjectCompressedSize != 0xFFFFFFFF;
                        expected = before.ObjectCompressedSize;
                    } catch (const PTP::PTPException&) {
                    }
                    uint32_t bytes = 0;
                    const auto object = image.GetData(bytes);
                    CheckHandedOver(object, bytes);
                    if (sizeKnown) Check(bytes == expected);
                } catch (const PTP::PTPException&) {
                }
                try {
                    uint32_t bytes = 0;
                    const auto thumbnail = image.GetThumbnail(bytes);
                    CheckHandedOver(thumbnail, bytes);
                } catch (const PTP::PTPException&) {
                }
            }
        }
    } catch (const PTP::PTPException&) {
    }
    UnregisterDeviceEndpoint(path);
    return 0;
}
