// The job messages of the spooler's socket: decode, ask the job queue,
// encode. SpoolerServer hands it every job message; a payload that does not
// decode closes the client's connection.
#pragma once

#include "Machine/spooler/JobQueue.h"
#include "Platform/ipc/IpcHandler.h"

class JobServer final : public IpcHandler {
public:
    // The queue must outlive the server.
    explicit JobServer(JobQueue& jobs);

    std::optional<std::vector<uint8_t>> HandleRequest(const IpcPeer& peer, uint16_t type,
                                                      std::span<const uint8_t> payload) override;

private:
    JobQueue& m_jobs;
};
