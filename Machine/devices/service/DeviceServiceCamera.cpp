// The device service's simulated camera: plugged in on request with a card
// that serves the photos of a folder, its faults and what it shows.
#include <filesystem>
#include <system_error>

#include "Machine/devices/camera/CameraUsb.h"
#include "Machine/devices/service/DeviceService.h"
#include "Machine/devices/service/HostFolder.h"
#include "Platform/base/Format.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WideString.h"

namespace {

namespace fs = std::filesystem;

// Each plugged camera gets exactly one storage, its card, and it is added under this id.
constexpr uint32_t kCardStorageId = 0x00010001;
// Used when a plug request gives a packet size of 0; it is also one of the three sizes PlugCamera
// accepts.
constexpr uint32_t kDefaultPacketSize = 512;
// A fault applies to at most this many transactions; more is a mistake, not a test.
constexpr uint32_t kMaxFaultTimes = 1000;
// Upper bound on a fault's dataset, 1u << 20 = 1048576 bytes; a larger one is refused with
// ERROR_INVALID_PARAMETER.
constexpr size_t kMaxFaultDataset = 1u << 20;

// Returns the last n entries in their original order. Because the vector is taken by value, the
// caller's copy stays whole. For example, 5 entries with n = 3 erase the first 2 and keep entries
// 3 to 5; with n at or above the size, nothing is erased.
template <class T>
std::vector<T> Latest(std::vector<T> all, size_t n) {
    if (all.size() > n) all.erase(all.begin(), all.end() - static_cast<std::ptrdiff_t>(n));
    return all;
}

}  // namespace

// The camera is unplugged before the cards are removed. Only mounted card letters are undone here;
// the camera slot itself is dropped with the object.
DeviceService::~DeviceService() {
    if (m_camera.camera && m_camera.camera->Plugged()) m_camera.camera->Unplug();
    RemoveCards();
}

// The pointer is copied under the lock, so callers keep using the camera after the lock is gone.
// The slot keeps an unplugged camera, so this can return one that is no longer plugged.
std::shared_ptr<Camera::SimCamera> DeviceService::camera() const {
    std::lock_guard lock(m_mutex);
    return m_camera.camera;
}

// Hands out the endpoint only while the camera is plugged and the path matches ignoring letter
// case. A path of an unplugged camera yields nullptr.
std::shared_ptr<DeviceEndpoint> DeviceService::CameraAt(std::u16string_view path) const {
    std::lock_guard lock(m_mutex);
    if (!m_camera.camera || !m_camera.camera->Plugged() || !EqualsNoCase(m_camera.path, path)) return nullptr;
    return m_camera.camera;
}

// The path is copied under the lock and the node is built outside it. Nothing is added when no
// camera is plugged or the path does not parse.
void DeviceService::AddCameraNode(std::vector<DeviceNodeRecord>& tree, const std::u16string& parent) const {
    std::u16string path;
    {
        std::lock_guard lock(m_mutex);
        if (!m_camera.camera || !m_camera.camera->Plugged()) return;
        path = m_camera.path;
    }
    const auto parsed = ParseDeviceInterfacePath(path);
    if (!parsed) return;
    // One devnode of the image class with two interfaces: the USB device's
    // and the still-image one its pipes are opened under.
    const std::u16string ids = FormatW(u"USB\\VID_%.4X&PID_%.4X", {unsigned(parsed->vendorId), unsigned(parsed->productId)});
    // The instance id is the ids plus the parsed instance. The hardware ids list the revision form
    // before the bare ids.
    DeviceNodeRecord node;
    node.instanceId = ids + u"\\" + parsed->instance;
    node.parentId = parent;
    node.classGuid = GUID_DEVCLASS_IMAGE;
    node.className = u"Image";
    node.hardwareIds = {ids + u"&REV_0100", ids};
    node.compatibleIds = {u"USB\\Class_06&SubClass_01&Prot_01", u"USB\\Class_06&SubClass_01", u"USB\\Class_06"};
    node.description = u"Digital Still Camera";
    node.service = u"usbscan";
    node.interfaces.push_back({GUID_DEVINTERFACE_USB_DEVICE,
                               MakeDeviceInterfacePath(parsed->vendorId, parsed->productId, parsed->instance,
                                                       u"{a5dcbf10-6530-11d2-901f-00c04fb951ed}")});
    node.interfaces.push_back({GUID_DEVCLASS_IMAGE, path});
    node.deviceObject = u"\\Device\\USBPDO-5";
    tree.push_back(std::move(node));
}

// Runs only under m_plugControl (taken by ControlCamera), so nothing can plug between the
// already-plugged check and the store at the end. All checks come before any camera is built:
// folder, then packet size, then quirks and busy time.
DWORD DeviceService::PlugCamera(const CameraControlRequest& request) {
    fs::path folder;
    if (DWORD e = ResolveHostFolder(request.folder, folder)) return e;
    const uint32_t packetSize = request.packetSize ? request.packetSize : kDefaultPacketSize;
    // The packet sizes of full-, high- and super-speed bulk endpoints.
    if (packetSize != 64 && packetSize != 512 && packetSize != 1024) return ERROR_INVALID_PARAMETER;
    // Any quirk bit outside kCameraQuirksAll is refused, as the test's 1u << 7 shows, and so is a
    // busy time over kMaxCameraBusySeconds.
    if (request.quirks & ~kCameraQuirksAll || request.busySeconds > kMaxCameraBusySeconds)
        return ERROR_INVALID_PARAMETER;
    {
        std::lock_guard lock(m_mutex);
        if (m_camera.camera && m_camera.camera->Plugged()) return ERROR_ALREADY_EXISTS;
    }
    Camera::SimCameraConfig config;
    config.packetSize = packetSize;
    config.refuseAllImagesFormat = request.quirks & kCameraQuirkRefuseAllImagesFormat;
    config.responseTransactionIdZero = request.quirks & kCameraQuirkResponseIdZero;
    config.sessionEndsWithHandle = request.quirks & kCameraQuirkSessionEndsWithHandle;
    config.busyForMs = request.busySeconds * 1000;
    auto camera = Camera::SimCamera::Create(config);
    Camera::StorageConfig card;
    card.id = kCardStorageId;
    card.folder = folder;
    card.readOnly = request.readOnly;
    // The storage is added before Plug, so the folder's objects are there from the first
    // transaction.
    camera->AddStorage(card);  // reads the folder now, as a card is read when it goes in
    const std::u16string path = Camera::CameraDevicePath(config.serialNumber);
    camera->Plug(path);
    // The slot is replaced whole. A previous, unplugged camera is dropped, and each plug yields a
    // new camera object with no session.
    std::lock_guard lock(m_mutex);
    m_camera =
        CameraSlot{std::move(camera), path,          Utf8ToUtf16(folder.string()), request.readOnly,
                   packetSize,        request.quirks, request.busySeconds};
    return ERROR_SUCCESS;
}

// m_plugControl is the same lock ControlCard takes, so camera and card controls never run at once.
// Plug is handled before the plugged check because it needs no camera. Every other action needs a
// plugged camera and otherwise gets ERROR_DEV_NOT_EXIST.
DWORD DeviceService::ControlCamera(const CameraControlRequest& request) {
    std::lock_guard control(m_plugControl);
    if (request.action == CameraAction::ePlug) return PlugCamera(request);
    auto cam = camera();
    if (!cam || !cam->Plugged()) return ERROR_DEV_NOT_EXIST;
    switch (request.action) {
    case CameraAction::eUnplug:
        cam->Unplug();
        return ERROR_SUCCESS;
    case CameraAction::eFault: {
        const auto& f = request.fault;
        // A fault is accepted only if its kind is no higher than eResponseCode, its times is from
        // 1 to 1000, and its dataset is at most 1 MiB. For example, times 0 or 1001 is refused
        // before the camera is touched, so nothing is left pending.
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

// The slot is copied under the lock and the camera is queried after it is released. If no camera
// was ever plugged, the reply is left as given and still succeeds. After an unplug, the kept slot
// reports plugged false with the last path and folder.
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
    r.busySeconds = slot.busySeconds;
    r.objects = static_cast<uint32_t>(slot.camera->ObjectCount());
    r.sessionId = slot.camera->SessionId();
    r.faultsPending = static_cast<uint32_t>(slot.camera->FaultsPending());
    // commandCount is the total number of commands; lastCommands holds only the newest
    // kCameraShowCommands of them. For example, 42 commands give a count of 42 and a list whose
    // first entry is command 42 - kCameraShowCommands + 1.
    const auto commands = slot.camera->Commands();
    r.commandCount = static_cast<uint32_t>(commands.size());
    for (const auto& c : Latest(commands, kCameraShowCommands))
        r.lastCommands.push_back({c.code, c.transactionId, c.response});
    // Violations are cut to the newest kCameraShowViolations in the same way, converted from
    // UTF-8.
    for (const auto& v : Latest(slot.camera->Violations(), kCameraShowViolations)) r.violations.push_back(Utf8ToUtf16(v));
    return ERROR_SUCCESS;
}
