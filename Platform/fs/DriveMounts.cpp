// Mounted drives as links in the machine root.
#include "Platform/fs/DriveMounts.h"

#include <system_error>

#include "Platform/base/WinError.h"
#include "Platform/fs/MachineRoot.h"

namespace {

namespace fs = std::filesystem;

// Lowercase is shifted to uppercase ('e' becomes 'E'); anything outside A-Z, and C, yields
// nullopt.
std::optional<char> DriveName(char16_t letter) {
    const char16_t upper = letter >= u'a' && letter <= u'z' ? static_cast<char16_t>(letter - 0x20) : letter;
    if (upper < u'A' || upper > u'Z' || upper == u'C') return std::nullopt;
    return static_cast<char>(upper);
}

// The link is named by the bare letter directly under the machine root, so E: is <root>/E.
fs::path DriveLink(char name) { return MachineRoot() / std::string(1, name); }

}  // namespace

DWORD MountDrive(char16_t letter, const fs::path& folder) {
    const auto name = DriveName(letter);
    if (!name || !folder.is_absolute()) return ERROR_INVALID_PARAMETER;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return ERROR_PATH_NOT_FOUND;
    const fs::path link = DriveLink(*name);
    // symlink_status does not follow the link, so a link whose folder is gone still holds the
    // letter.
    if (fs::exists(fs::symlink_status(link, ec))) return ERROR_ALREADY_EXISTS;
    fs::create_directory_symlink(folder, link, ec);
    // Any failure creating the link is reported as ERROR_ACCESS_DENIED.
    return ec ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

DWORD UnmountDrive(char16_t letter) {
    const auto name = DriveName(letter);
    // Unlike MountDrive, a refused letter, C included, yields ERROR_ACCESS_DENIED.
    if (!name) return ERROR_ACCESS_DENIED;
    std::error_code ec;
    const fs::path link = DriveLink(*name);
    const auto status = fs::symlink_status(link, ec);
    if (!fs::exists(status)) return ERROR_FILE_NOT_FOUND;
    // Only a mount is taken away, never a drive folder of the machine.
    if (!fs::is_symlink(status)) return ERROR_ACCESS_DENIED;
    // Removes the link itself; the folder it points to is untouched.
    fs::remove(link, ec);
    return ec ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

std::optional<fs::path> MountedFolder(char16_t letter) {
    const auto name = DriveName(letter);
    if (!name) return std::nullopt;
    std::error_code ec;
    const fs::path link = DriveLink(*name);
    if (!fs::is_symlink(fs::symlink_status(link, ec))) return std::nullopt;
    // Returns the target as stored in the link, without resolving it.
    auto target = fs::read_symlink(link, ec);
    if (ec) return std::nullopt;
    return target;
}
