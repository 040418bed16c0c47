// The device service behind a transport: decodes each request, asks the
// service, encodes the reply. A payload that does not decode closes the
// client's connection. Transfers may wait on the machine's clock for the
// device, so they run on threads of their own. The printer's and the
// camera's controls are for the machine's own code and tools: only a peer
// the kernel shows to be root or the service's own user may use them (a
// camera reads and deletes the files of the folder it is plugged in with).
#pragma once

#include "Machine/devices/service/DeviceService.h"
#include "Platform/ipc/IpcHandler.h"

class DeviceServer final : public IpcHandler {
public:
    // The service must outlive the server.
    explicit DeviceServer(DeviceService& service);

    std::optional<std::vector<uint8_t>> HandleRequest(const IpcPeer& peer, uint16_t type,
                                                      std::span<const uint8_t> payload) override;
    bool MayBlock(uint16_t type) const override;
    void OnDisconnect(const IpcPeer& peer) override;

private:
    DeviceService& m_service;
};
