// Unix socket addresses for long paths, and the services' socket paths.
#include "Platform/ipc/UnixSocketAddress.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "Platform/fs/MachineRoot.h"

// A path strictly shorter than sun_path fits along with its terminator, so it is copied as it
// stands and no folder is opened.
std::optional<UnixSocketAddress> UnixSocketAddress::For(const std::filesystem::path& path) {
    UnixSocketAddress a;
    a.m_address.sun_family = AF_UNIX;
    const std::string full = path.string();
    if (full.size() < sizeof(a.m_address.sun_path)) {
        std::memcpy(a.m_address.sun_path, full.c_str(), full.size() + 1);
        return a;
    }
    const std::string name = path.filename().string();
    if (name.empty()) return std::nullopt;
    // O_PATH opens the folder only as a place to name, without read access. The descriptor stays
    // in m_folder, so the /proc/self/fd detour keeps resolving until the destructor closes it.
    a.m_folder = open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (a.m_folder < 0) return std::nullopt;
    const std::string detour = "/proc/self/fd/" + std::to_string(a.m_folder) + "/" + name;
    if (detour.size() >= sizeof(a.m_address.sun_path)) return std::nullopt;
    std::memcpy(a.m_address.sun_path, detour.c_str(), detour.size() + 1);
    return a;
}

UnixSocketAddress::UnixSocketAddress(UnixSocketAddress&& other) noexcept
    : m_address(other.m_address), m_folder(other.m_folder) {
    // The moved-from object gives up the descriptor, so exactly one destructor closes it.
    other.m_folder = -1;
}

UnixSocketAddress::~UnixSocketAddress() {
    if (m_folder >= 0) close(m_folder);
}

std::filesystem::path ServiceSocketPath(const char* service) {
    // For the service "audio" this is MachineRoot()/run/audio.sock.
    return MachineRoot() / "run" / (std::string(service) + ".sock");
}
