// The device service of the simulated machine: the USB devices it serves
// by device interface path (the simulated printer, and a simulated camera
// once its controls plug one in), the handles its clients hold on them,
// their pipes, and the devices' controls. Thread-safe, no sockets: DeviceServer puts it behind the
// machine's socket, tests call it in their own process.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "Machine/devices/camera/SimCamera.h"
#include "Machine/devices/printer/SimPrinter.h"
#include "Machine/devices/service/DeviceProtocol.h"
#include "Platform/devices/DeviceEndpoint.h"

class DeviceService {
public:
    DeviceService() = default;
    // Unplugs the camera it plugged in and takes its cards out.
    ~DeviceService();
    DeviceService(const DeviceService&) = delete;
    DeviceService& operator=(const DeviceService&) = delete;

    // The simulated printer the service serves (plugged in by the caller
    // or by its controls).
    void SetPrinter(std::shared_ptr<Printer::SimPrinter> printer);
    std::shared_ptr<Printer::SimPrinter> printer() const;

    // Device interface paths of the devices plugged in now.
    std::vector<std::u16string> ListDevices() const;
    // The device tree of the machine as it stands: the USB host controller
    // and its root hub, with a card reader on it; with the printer plugged
    // in, the printer's own hub, the printer's USB device and card reader
    // below it (its printing interface at the printer's path) and the
    // printer device of the print class below that; a camera plugged in, on
    // the printer's hub while there is one. A reader's volume has the
    // reader's drive letter in the object namespace, with or without a card.
    std::vector<DeviceNodeRecord> DeviceTree() const;

    // A client's handle on a device; calls on it reach the connection of
    // the device that was plugged in when it opened (a device unplugged and
    // plugged again needs a new handle). Win32 errors.
    DWORD Open(uint64_t session, std::u16string_view path, DWORD access, uint64_t& handle);
    DWORD Close(uint64_t session, uint64_t handle);
    DWORD BulkOut(uint64_t session, uint64_t handle, std::span<const uint8_t> data, DWORD timeoutMs, DWORD& put);
    DWORD BulkIn(uint64_t session, uint64_t handle, DWORD size, DWORD timeoutMs, std::vector<uint8_t>& data);
    DWORD Control(uint64_t session, uint64_t handle, DWORD code, std::span<const uint8_t> in, DWORD outSize,
                  std::vector<uint8_t>& out);
    // The session ended: its handles close.
    void CloseSession(uint64_t session);

    DWORD ControlPrinter(PrinterAction action, uint32_t arg);
    DWORD ShowPrinter(PrinterShowReply& reply) const;

    // The camera: plugged in by its controls (one at a time: ePlug while one
    // is plugged in gives ERROR_ALREADY_EXISTS), a new camera each time, so
    // handles on an earlier one stay dead. Win32 errors.
    DWORD ControlCamera(const CameraControlRequest& request);
    DWORD ShowCamera(CameraShowReply& reply) const;
    // The camera plugged in last (null before the first), for tests.
    std::shared_ptr<Camera::SimCamera> camera() const;

    // The card readers: a card goes in (its folder mounted at the reader's
    // drive letter, E: in the printer, F: elsewhere) or comes out. The
    // printer's reader is there only while the printer is plugged in.
    // ERROR_DEV_NOT_EXIST without the reader, ERROR_ALREADY_EXISTS for a
    // second card, ERROR_NOT_READY to remove a card that is not there.
    DWORD ControlCard(const CardControlRequest& request);
    DWORD ShowCards(CardShowReply& reply) const;
    // At start, before any card goes in: the readers are empty, so a drive
    // link of theirs still in the machine was left by a run that ended
    // without taking its cards out (killed), and goes. Other drives and a
    // drive that is a folder of the machine stay as they are.
    void ReleaseLeftoverCardDrives();

    size_t OpenHandles() const;
    // Handles one session may hold.
    static constexpr size_t kMaxHandlesPerSession = 64;

private:
    struct Handle {
        uint64_t session = 0;
        DWORD access = 0;
        std::shared_ptr<DeviceEndpoint> endpoint;
    };
    std::shared_ptr<DeviceEndpoint> Find(uint64_t session, uint64_t handle) const;
    // The device plugged in at `path`, or null.
    std::shared_ptr<DeviceEndpoint> EndpointAt(std::u16string_view path) const;
    std::shared_ptr<DeviceEndpoint> CameraAt(std::u16string_view path) const;
    DWORD PlugCamera(const CameraControlRequest& request);
    void AddCameraNode(std::vector<DeviceNodeRecord>& tree, const std::u16string& parent) const;
    void AddCardReader(std::vector<DeviceNodeRecord>& tree, CardReader reader, const std::u16string& parent) const;
    bool CardReaderPresent(CardReader reader) const;
    void RemoveCards();

    mutable std::mutex m_mutex;
    std::shared_ptr<Printer::SimPrinter> m_printer;
    std::map<uint64_t, Handle> m_handles;
    uint64_t m_nextHandle = 1;

    struct CameraSlot {
        std::shared_ptr<Camera::SimCamera> camera;
        std::u16string path;
        std::u16string folder;
        bool readOnly = false;
        uint32_t packetSize = 0;
        uint32_t quirks = 0;
        uint32_t busySeconds = 0;
    };
    // Plugs, unplugs, inserts and removes one after the other (held without
    // m_mutex, taken first).
    std::mutex m_plugControl;
    CameraSlot m_camera;  // under m_mutex

    struct CardSlot {
        bool inserted = false;
        std::u16string folder;
    };
    // By reader: [0] the printer's, [1] the other. Under m_mutex.
    CardSlot m_cards[2];
};
