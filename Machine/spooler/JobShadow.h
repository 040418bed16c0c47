// What the spooler keeps on disk of a wholly spooled job beside its
// document, so that the job outlives the service: its record, who submitted
// it, and what was done to it since (paused, printed). The bytes are the
// shadow file's; a file that is not one reads as nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Platform/spooler/JobProtocol.h"

struct JobShadow {
    JobRecord info;              // as the job was queued; its status is not kept
    bool standardUser = false;   // submitted by a standard user
    bool paused = false;
    bool printed = false;        // the printer took all of it

    bool operator==(const JobShadow&) const = default;
};

std::vector<uint8_t> EncodeJobShadow(const JobShadow& shadow);
// nullopt for anything EncodeJobShadow did not write.
std::optional<JobShadow> DecodeJobShadow(std::span<const uint8_t> bytes);
