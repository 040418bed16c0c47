// Where the simulated machine lives on the host, and who the simulated user is.
#pragma once

#include <filesystem>

// The machine root, always absolute: the environment variable
// QRN_MACHINE_ROOT when set, else ./var/machine under the current directory.
// A root set with SetMachineRoot wins over both.
std::filesystem::path MachineRoot();

// Points this process at another machine (tests). An empty path restores the
// default lookup.
void SetMachineRoot(const std::filesystem::path& root);

// True when the process runs as a standard (non-administrator) user:
// QRN_USER_RIGHTS=standard in the environment, unless SetStandardUser was
// called. Such a user cannot write HKLM and gets read-only printer handles.
bool IsStandardUser();
void SetStandardUser(bool standard);
