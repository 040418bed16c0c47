// The print processor as the spooler's job queue runs it: a complete job
// whose document is page records becomes the job stream its printer's port
// prints (JobQueue::SetDocumentProcessor).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Machine/spooler/drivercore/DriverCore.h"
#include "Platform/spooler/JobProtocol.h"

// Plays the job's document through the rendering plug-in into `output`. The
// stream may grow to the largest document the spooler keeps; a longer one
// fails (ERROR_WRITE_FAULT), as any page the plug-in cannot write whole.
DWORD ProcessPageRecords(const JobRecord& job, std::span<const uint8_t> document, std::vector<uint8_t>& output,
                         const DriverCoreOptions& options = {});
