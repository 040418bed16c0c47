// Lays JOB_INFO_1W / JOB_INFO_2W records out in a caller's buffer as the
// spooler does: the structures first, then every text and DEVMODE they
// point to, all inside the buffer.
#pragma once

#include <optional>
#include <span>

#include "Platform/base/WinTypes.h"
#include "Platform/spooler/JobProtocol.h"

bool IsJobLevel(DWORD level);

// Bytes the layout needs at `level` (1 or 2); nullopt for another level or
// a size beyond a DWORD.
std::optional<DWORD> JobInfoSize(DWORD level, std::span<const JobRecord> jobs);

// Writes the layout into `buffer`, which holds at least JobInfoSize bytes.
void PackJobInfo(DWORD level, std::span<const JobRecord> jobs, BYTE* buffer);

// What a caller's JOB_INFO_1W / JOB_INFO_2W says, as a record (texts read
// up to the spooler's limits). False for another level or a null record.
bool UnpackJobInfo(DWORD level, const BYTE* info, JobRecord& job);
