// The device service's simulated camera: plugged in on request with a card
// that serves the photos of a folder, its faults and what it shows.
#include <filesystem>
#include <system_error>

#include "Machine/devices/camera/CameraUsb.h"
#include "Machine/devices/service/DeviceService.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WideString.h"
#include "Platform/fs/WinPath.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kCardStorageId = 0x00010001;
constexpr uint32_t kDefaultPacketSize = 512;
// A fault applies to at most this many transactions; more is a mistake, not a test.
constexpr uint32_t kMaxFaultTimes = 1000;
constexpr size_t kMaxFaultDataset = 1u << 20;

bool IsDrivePath(std::u16string_view text) {
    const char16_t d = text.size() >= 3 ? static_cast<char16_t>(text[0] | 0x20) : 0;
    return d >= u'a' && d <= u'z' && text[1] == u':' && (text[2] == u'\\' || text[2] == u'/');
}

// The host folder a plug request names. A machine path (C:\...) lies under
// the service's machine root; any other must be an absolute host path, since
// the service's current directory is not the client's.
DWORD CardFolder(std::u16string_view text, fs::path& folder) {
    if (text.empty()) return ERROR_INVALID_PARAMETER;
    // A NUL would cut the path short below the file calls.
    if (text.find(u'\0') != std::u16string_view::npos) return ERROR_INVALID_NAME;
    if (IsDrivePath(text)) {
        auto mapped = MapWindowsPath(text);
        if (!mapped) return ERROR_INVALID_NAME;
        folder = *mapped;
    } else {
        folder = fs::path(Utf16ToUtf8(text));
        if (!folder.is_absolute()) return ERROR_INVALID_NAME;
    }
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return ERROR_SUCCESS;
    return fs::exists(folder, ec) ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND;
}

template <class T>
std::vector<T> Latest(std::vector<T> all, size_t n) {
    if (all.size() > n) all.erase(all.begin(), all.end() - static_cast<std::ptrdiff_t>(n));
    return all;
}

}  // namespace

DeviceService::~DeviceService() {
    if (m_camera.camera && m_camera.camera->Plugged()) m_camera.camera->Unplug();
}

std::shared_ptr<Camera::SimCamera> DeviceService::camera() const {
    std::lock_guard lock(m_mutex);
    return m_camera.camera;
}

std::shared_ptr<DeviceEndpoint> DeviceService::CameraAt(std::u16string_view path) const {
    std::lock_guard lock(m_mutex);
    if (!m_camera.camera || !m_camera.camera->Plugged() || !EqualsNoCase(m_camera.path, path)) return nullptr;
    return m_camera.camera;
}

DWORD DeviceService::PlugCamera(const CameraControlRequest& request) {
    fs::path folder;
    if (DWORD e = CardFolder(request.folder, folder)) return e;
    const uint32_t packetSize = request.packetSize ? request.packetSize : kDefaultPacketSize;
    // The packet sizes of full-, high- and super-speed bulk endpoints.
    if (packetSize != 64 && packetSize != 512 && packetSize != 1024) return ERROR_INVALID_PARAMETER;
    if (request.quirks & ~kCameraQuirksAll) return ERROR_INVALID_PARAMETER;
    {
        std::lock_guard lock(m_mutex);
        if (m_camera.camera && m_camera.camera->Plugged()) return ERROR_ALREADY_EXISTS;
    }
    Camera::SimCameraConfig config;
    config.packetSize = packetSize;
    config.refuseAllImagesFormat = request.quirks & kCameraQuirkRefuseAllImagesFormat;
    config.responseTransactionIdZero = request.quirks & kCameraQuirkResponseIdZero;
    config.sessionEndsWithHandle = request.quirks & kCameraQuirkSessionEndsWithHandle;
    auto camera = Camera::SimCamera::Create(config);
    Camera::StorageConfig card;
    card.id = kCardStorageId;
    card.folder = folder;
    card.readOnly = request.readOnly;
    camera->AddStorage(card);  // reads the folder now, as a card is read when it goes in
    const std::u16string path = Camera::CameraDevicePath(config.serialNumber);
    camera->Plug(path);
    std::lock_guard lock(m_mutex);
    m_camera =
        CameraSlot{std::move(camera), path, Utf8ToUtf16(folder.string()), request.readOnly, packetSize, request.quirks};
    return ERROR_SUCCESS;
}

DWORD DeviceService::ControlCamera(const CameraControlRequest& request) {
    std::lock_guard control(m_cameraControl);
    if (request.action == CameraAction::ePlug) return PlugCamera(request);
    auto cam = camera();
    if (!cam || !cam->Plugged()) return ERROR_DEV_NOT_EXIST;
    switch (request.action) {
    case CameraAction::eUnplug:
        cam->Unplug();
        return ERROR_SUCCESS;
    case CameraAction::eFault: {
        const auto& f = request.fault;
        if (f.kind > static_cast<uint32_t>(Camera::FaultKind::eResponseCode) || f.times == 0 ||
            f.times > kMaxFaultTimes || f.dataset.size() > kMaxFaultDataset)
            return ERROR_INVALID_PARAMETER;
        cam->InjectFault(Camera::CameraFault(static_cast<Camera::FaultKind>(f.kind), f.operation, f.at, f.code,
                                             f.dataset, static_cast<int>(f.times)));
        return ERROR_SUCCESS;
    }
    case CameraAction::eClearFaults:
        cam->ClearFaults();
        return ERROR_SUCCESS;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

DWORD DeviceService::ShowCamera(CameraShowReply& r) const {
    CameraSlot slot;
    {
        std::lock_guard lock(m_mutex);
        slot = m_camera;
    }
    if (!slot.camera) return ERROR_SUCCESS;
    r.plugged = slot.camera->Plugged();
    r.path = slot.path;
    r.folder = slot.folder;
    r.readOnly = slot.readOnly;
    r.packetSize = slot.packetSize;
    r.quirks = slot.quirks;
    r.objects = static_cast<uint32_t>(slot.camera->ObjectCount());
    r.sessionId = slot.camera->SessionId();
    r.faultsPending = static_cast<uint32_t>(slot.camera->FaultsPending());
    const auto commands = slot.camera->Commands();
    r.commandCount = static_cast<uint32_t>(commands.size());
    for (const auto& c : Latest(commands, kCameraShowCommands))
        r.lastCommands.push_back({c.code, c.transactionId, c.response});
    for (const auto& v : Latest(slot.camera->Violations(), kCameraShowViolations)) r.violations.push_back(Utf8ToUtf16(v));
    return ERROR_SUCCESS;
}
