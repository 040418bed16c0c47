// The host folder a device control names (a camera's card, a memory card):
// a machine path (C:\...) lies under the service's machine root; any other
// must be an absolute host path, since the service's current directory is
// not the client's.
#pragma once

#include <filesystem>
#include <string_view>

#include "Platform/base/WinTypes.h"

// ERROR_INVALID_PARAMETER for an empty text, ERROR_INVALID_NAME for one that
// names no folder of either kind, ERROR_PATH_NOT_FOUND or ERROR_DIRECTORY
// when there is no folder there.
DWORD ResolveHostFolder(std::u16string_view text, std::filesystem::path& folder);
