// Devices, handles and pipes of the machine's device service.
#include "Machine/devices/service/DeviceService.h"

#include "Platform/base/DefaultLocale.h"
#include "Platform/base/WideString.h"
#include "Platform/devices/PipeControl.h"
#include "Platform/fs/FileApi.h"

// Handles already open keep their own shared_ptr to the endpoint they opened, whatever printer is
// set afterwards.
void DeviceService::SetPrinter(std::shared_ptr<Printer::SimPrinter> printer) {
    std::lock_guard lock(m_mutex);
    m_printer = std::move(printer);
}

// Returning a copy lets callers use the printer outside m_mutex while keeping it alive.
std::shared_ptr<Printer::SimPrinter> DeviceService::printer() const {
    std::lock_guard lock(m_mutex);
    return m_printer;
}

std::vector<std::u16string> DeviceService::ListDevices() const {
    std::vector<std::u16string> paths;
    // The printer comes first: the spooler gives USB ports in this order.
    if (auto p = printer(); p && p->Plugged()) paths.push_back(p->Path());
    {
        std::lock_guard lock(m_mutex);
        // m_camera is guarded by m_mutex, so its path is read inside the lock.
        if (m_camera.camera && m_camera.camera->Plugged()) paths.push_back(m_camera.path);
    }
    return paths;
}

std::shared_ptr<DeviceEndpoint> DeviceService::EndpointAt(std::u16string_view path) const {
    // The path comparison ignores case, and the printer is matched before any camera.
    if (auto p = printer(); p && p->Plugged() && EqualsNoCase(p->Path(), path)) return p->Connection();
    return CameraAt(path);
}

DWORD DeviceService::Open(uint64_t session, std::u16string_view path, DWORD access, uint64_t& handle) {
    // Handle 0 is the answer on every failure. Ids start at 1, so 0 never names a handle.
    handle = 0;
    auto endpoint = EndpointAt(path);
    if (!endpoint) return ERROR_FILE_NOT_FOUND;
    {
        std::lock_guard lock(m_mutex);
        size_t held = 0;
        for (const auto& [id, h] : m_handles)
            if (h.session == session) ++held;
        // A session that already holds 64 handles gets ERROR_TOO_MANY_OPEN_FILES on its 65th Open.
        if (held >= kMaxHandlesPerSession) return ERROR_TOO_MANY_OPEN_FILES;
    }
    // The device's own Open runs without m_mutex held, and its error is passed back unchanged.
    if (DWORD e = endpoint->Open(access)) return e;
    std::lock_guard lock(m_mutex);
    // Ids only increase, so a closed handle's id never comes back for a new one.
    handle = m_nextHandle++;
    m_handles[handle] = Handle{session, access, std::move(endpoint)};
    return ERROR_SUCCESS;
}

DWORD DeviceService::Close(uint64_t session, uint64_t handle) {
    Handle h;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_handles.find(handle);
        // A handle that belongs to another session is refused just like an unknown one.
        if (it == m_handles.end() || it->second.session != session) return ERROR_INVALID_HANDLE;
        h = std::move(it->second);
        m_handles.erase(it);
    }
    // The endpoint is closed with the access it was opened with, after the lock is released.
    h.endpoint->Close(h.access);
    return ERROR_SUCCESS;
}

void DeviceService::CloseSession(uint64_t session) {
    // Handles are moved out under the lock, and their endpoints are closed after it is released.
    std::vector<Handle> closed;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_handles.begin(); it != m_handles.end();) {
            if (it->second.session == session) {
                closed.push_back(std::move(it->second));
                it = m_handles.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& h : closed) h.endpoint->Close(h.access);
}

size_t DeviceService::OpenHandles() const {
    std::lock_guard lock(m_mutex);
    return m_handles.size();
}

std::shared_ptr<DeviceEndpoint> DeviceService::Find(uint64_t session, uint64_t handle) const {
    std::lock_guard lock(m_mutex);
    auto it = m_handles.find(handle);
    // Another session's handle is as unknown as a made-up one.
    if (it == m_handles.end() || it->second.session != session) return nullptr;
    return it->second.endpoint;
}

DWORD DeviceService::BulkOut(uint64_t session, uint64_t handle, std::span<const uint8_t> data, DWORD timeoutMs,
                             DWORD& put) {
    put = 0;
    auto e = Find(session, handle);
    if (!e) return ERROR_INVALID_HANDLE;
    // A transfer larger than kMaxTransferBytes is refused before it reaches the device.
    if (data.size() > kMaxTransferBytes) return ERROR_INVALID_PARAMETER;
    return e->BulkOut(data.data(), static_cast<DWORD>(data.size()), timeoutMs, put);
}

DWORD DeviceService::BulkIn(uint64_t session, uint64_t handle, DWORD size, DWORD timeoutMs,
                            std::vector<uint8_t>& data) {
    data.clear();
    auto e = Find(session, handle);
    if (!e) return ERROR_INVALID_HANDLE;
    if (size > kMaxTransferBytes) return ERROR_INVALID_PARAMETER;
    // The buffer is sized to the request, then trimmed to the count the device reports, capped at
    // size. Asking for 512 bytes and getting 100 returns 100 bytes.
    data.resize(size);
    DWORD got = 0;
    const DWORD error = e->BulkIn(data.data(), size, timeoutMs, got);
    data.resize(std::min(got, size));
    return error;
}

DWORD DeviceService::Control(uint64_t session, uint64_t handle, DWORD code, std::span<const uint8_t> in,
                             DWORD outSize, std::vector<uint8_t>& out) {
    out.clear();
    auto e = Find(session, handle);
    if (!e) return ERROR_INVALID_HANDLE;
    if (outSize > kMaxTransferBytes || in.size() > kMaxTransferBytes) return ERROR_INVALID_PARAMETER;
    // The packet-size query is answered here from MaxPacketSize and never reaches the endpoint's
    // Control.
    if (code == IOCTL_PIPE_GET_PACKET_SIZE) {
        // The pipe's own question, answered for the device as a local pipe answers it.
        if (outSize < sizeof(DWORD)) return ERROR_INSUFFICIENT_BUFFER;
        const DWORD packetSize = e->MaxPacketSize();
        // out holds exactly the sizeof(DWORD) bytes of the packet size, in host byte order.
        out.assign(reinterpret_cast<const uint8_t*>(&packetSize), reinterpret_cast<const uint8_t*>(&packetSize + 1));
        return ERROR_SUCCESS;
    }
    out.resize(outSize);
    DWORD returned = 0;
    const DWORD error = e->Control(code, in.data(), static_cast<DWORD>(in.size()), out.data(), outSize, returned);
    // Trimmed like BulkIn, so a returned count larger than outSize cannot grow the reply.
    out.resize(std::min(returned, outSize));
    return error;
}

DWORD DeviceService::ControlPrinter(PrinterAction action, uint32_t arg) {
    auto p = printer();
    if (!p) return ERROR_DEV_NOT_EXIST;
    switch (action) {
    case PrinterAction::ePlug: p->Plug(); break;
    case PrinterAction::eUnplug: p->Unplug(); break;
    case PrinterAction::eBusy: p->SetBusy(true); break;
    case PrinterAction::eIdle: p->SetBusy(false); break;
    // Only the low 16 bits of arg are kept, so 0x10001 sets flags 1.
    case PrinterAction::eError: p->SetError(static_cast<uint16_t>(arg)); break;
    case PrinterAction::eClearError: p->ClearError(); break;
    case PrinterAction::eAux: p->SetAux(arg != 0); break;
    case PrinterAction::ePrintsRemaining: p->SetPrintsRemaining(static_cast<int>(arg)); break;
    case PrinterAction::eReminderOff: p->SetReminderOff(arg != 0); break;
    // Action values that Decode let through unchecked end up here.
    default: return ERROR_INVALID_PARAMETER;
    }
    return ERROR_SUCCESS;
}

DWORD DeviceService::ShowPrinter(PrinterShowReply& r) const {
    auto p = printer();
    if (!p) return ERROR_DEV_NOT_EXIST;
    r.plugged = p->Plugged();
    // A printer with an empty path reports its default path instead.
    r.path = p->Path().empty() ? p->DefaultPath() : p->Path();
    // The printer's text is converted from the default locale to UTF-16 for the reply.
    r.deviceId = DefaultLocaleToWide(p->DeviceId());
    r.errorFlags = p->ErrorFlags();
    r.pagesComplete = static_cast<uint32_t>(p->PagesComplete());
    r.pagesDropped = static_cast<uint32_t>(p->PagesDropped());
    r.documents = static_cast<uint32_t>(p->Documents());
    r.bytesTaken = p->BytesTaken();
    // Entries are appended, so the reply must start empty, as each one built in DeviceServer does.
    for (const auto& text : p->Rejections()) r.rejections.push_back(DefaultLocaleToWide(text));
    for (const auto& entry : p->PhoneList()) r.phoneList.push_back(DefaultLocaleToWide(entry));
    r.phoneListsStored = p->PhoneListsStored();
    return ERROR_SUCCESS;
}
