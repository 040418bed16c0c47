// A camera's answers as the wizard asks for them: the input is the camera's
// side of the bulk IN pipe, one transfer after another (each a 16-bit
// little-endian length and its bytes), behind a device path. Through the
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
#include <mutex>
#include <string>
#include <vector>

#include "FuzzText.h"
#include "Platform/devices/DeviceEndpoint.h"
#include "Platform/devices/DeviceInterfacePath.h"
#include "Platform/devices/DeviceTable.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap.h"

namespace {

using FuzzText::Check;

// The camera: takes every command and data container, and answers each
// bulk IN transfer with the next of the input's transfers; once they are
// used up, every transfer times out.
class ScriptedCamera final : public DeviceEndpoint {
public:
    explicit ScriptedCamera(std::vector<std::vector<uint8_t>> answers) : m_answers(std::move(answers)) {}

    DWORD Open(DWORD) override { return ERROR_SUCCESS; }
    void Close(DWORD) override {}
    DWORD BulkOut(const uint8_t*, DWORD size, DWORD, DWORD& put) override {
        put = size;
        return ERROR_SUCCESS;
    }
    DWORD BulkIn(uint8_t* data, DWORD size, DWORD, DWORD& got) override {
        std::lock_guard lock(m_mutex);
        got = 0;
        if (m_next >= m_answers.size()) return kPipeErrorTimeout;
        const std::vector<uint8_t>& answer = m_answers[m_next++];
        if (answer.size() > size) return kPipeErrorOverflow;
        if (!answer.empty()) std::memcpy(data, answer.data(), answer.size());
        got = DWORD(answer.size());
        return ERROR_SUCCESS;
    }

private:
    std::mutex m_mutex;
    std::vector<std::vector<uint8_t>> m_answers;
    size_t m_next = 0;
};

std::vector<std::vector<uint8_t>> Transfers(const uint8_t* data, size_t size) {
    std::vector<std::vector<uint8_t>> transfers;
    for (size_t at = 0; at + 2 <= size;) {
        const size_t length = size_t(data[at] | data[at + 1] << 8);
        at += 2;
        const size_t take = length < size - at ? length : size - at;
        transfers.emplace_back(data + at, data + at + take);
        at += take;
    }
    return transfers;
}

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
    RegisterDeviceEndpoint(path, std::make_shared<ScriptedCamera>(Transfers(data, size)));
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
                    uint32_t bytes = 0;
                    const auto object = image.GetData(bytes);
                    CheckHandedOver(object, bytes);
                    const PTPObjectInfo& info = image.GetImageInfo();
                    if (info.StorageID != 0 && info.ObjectCompressedSize != 0xFFFFFFFF)
                        Check(bytes == info.ObjectCompressedSize);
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
