// Installing the system into a machine the way setup does: the files of the
// data folder into the system and program folders, then the product's
// registry values.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Common/Headers/ProductKeys.h"
#include "Platform/base/WinTypes.h"

enum class InstallFolder { eSystem, eProgram };

// One line of what setup installs: a file name (or a pattern with '*' and
// '?') in the data folder, and where it goes. Extend this table when the
// system gains a file.
struct InstallEntry {
    std::string_view source;
    InstallFolder folder;
};

inline constexpr InstallEntry kInstallTable[] = {
    {"QRN.xml", InstallFolder::eSystem},
    {"QRNIDs.xml", InstallFolder::eSystem},
    {"*.tli", InstallFolder::eSystem},
    {"PhoneNum.txt", InstallFolder::eProgram},
    {"QRNR_*.*", InstallFolder::eProgram},
    {"QRNH_*.chm", InstallFolder::eProgram},
};

// The program the Run value starts (kInstallPathRegKey, ProductKeys.h).
inline constexpr std::u16string_view kStatusMonitorProgram = u"Vigilo.exe";
// The language of the installation: a primary language number (English).
inline constexpr DWORD kInstallLanguage = 0x09;

struct InstallReport {
    DWORD error = 0;                        // ERROR_SUCCESS or the first failure
    std::string message;                    // what failed
    std::vector<std::u16string> installed;  // Windows paths of the files copied
    std::vector<std::string> missing;       // table entries the data folder lacks
};

// Installs into MachineRoot(), which must have been created. Refuses a
// standard user (ERROR_ACCESS_DENIED) before touching anything. A table
// entry without a file in the data folder is listed as missing, not an error.
InstallReport Install(const std::filesystem::path& dataFolder);

// The steps of an install, for setups that install from more than one place.

// A file setup puts into the machine.
struct InstallFile {
    std::filesystem::path source;  // host file
    std::u16string target;         // Windows path in the machine
    bool program = false;          // kept executable
};

// Refuses (false, the report saying why) a standard user and a machine that
// was not created.
bool CheckInstallable(InstallReport& report);
// Refuses a data folder that is not there.
bool CheckDataFolder(const std::filesystem::path& dataFolder, InstallReport& report);
// The data folder's files that the table names, in table order; a table
// entry the folder has no file for is added to `missing`.
std::vector<InstallFile> TableFiles(const std::filesystem::path& dataFolder, std::vector<std::string>& missing);
// Puts every file in place or none. Each is written in full beside its
// target first; only once all are written is each renamed over its target.
// A program or module in use (running, or loaded by a service) keeps the
// file it has and the next start gets the new one, so this works on a
// running machine. On failure the report says why and nothing was changed;
// on success each target is added to `report.installed`.
bool InstallFiles(const std::vector<InstallFile>& files, InstallReport& report);
// The product's registry values.
bool WriteProductValues(InstallReport& report);
