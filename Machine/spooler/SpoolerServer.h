// The spooler service behind a transport: decodes each request, asks the
// service, encodes the reply. A payload that does not decode is a client
// that misbehaves, and its connection is closed.
//
// Rights. The client says in each open (and add) request whether its process
// runs as a standard user, and the server believes that claim only when it
// asks for less: a peer gets an administrator's rights when it claims them
// AND the kernel's account of it (SO_PEERCRED) shows it is root, the
// service's own user, or code inside the service's process. Any other peer
// is a standard user whatever it claims: read-only printer handles, no
// writes of printer data, no new printers.
#pragma once

#include "Machine/spooler/SpoolerService.h"
#include "Platform/ipc/IpcHandler.h"

class SpoolerServer final : public IpcHandler {
public:
    // The service must outlive the server.
    explicit SpoolerServer(SpoolerService& service);

    std::optional<std::vector<uint8_t>> HandleRequest(const IpcPeer& peer, uint16_t type,
                                                      std::span<const uint8_t> payload) override;
    void OnDisconnect(const IpcPeer& peer) override;
    // A wait for a printer change blocks until the change comes.
    bool MayBlock(uint16_t type) const override;
    void CancelBlocked(const IpcPeer& peer) override;

    // Whether the kernel vouches for the peer as an administrator.
    static bool VouchedAdministrator(const IpcPeer& peer);

    // Serves the job messages (types 20-39) through `jobs` (JobServer);
    // set before clients come, and it must outlive the server.
    void SetJobHandler(IpcHandler* jobs) { m_jobs = jobs; }

private:
    SpoolerService& m_service;
    IpcHandler* m_jobs = nullptr;
};
