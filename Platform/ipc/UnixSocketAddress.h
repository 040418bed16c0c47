// The address of a Unix stream socket given by a path of any length. A path
// that does not fit sockaddr_un (108 bytes; machine roots can be deep) is
// reached through its folder: the folder is opened and the socket named as
// /proc/self/fd/<folder>/<name>, which the kernel resolves for bind and
// connect alike.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <filesystem>
#include <optional>

class UnixSocketAddress {
public:
    // nullopt when the path has no file name or its folder cannot be opened.
    static std::optional<UnixSocketAddress> For(const std::filesystem::path& path);

    UnixSocketAddress(UnixSocketAddress&& other) noexcept;
    UnixSocketAddress& operator=(UnixSocketAddress&&) = delete;
    UnixSocketAddress(const UnixSocketAddress&) = delete;
    ~UnixSocketAddress();

    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&m_address); }
    socklen_t size() const { return sizeof(m_address); }
    // Whether the long-path detour through the folder is in use.
    bool viaFolder() const { return m_folder >= 0; }

private:
    UnixSocketAddress() = default;

    sockaddr_un m_address{};
    int m_folder = -1;  // held open while the address is in use
};

// <MachineRoot()>/run/<service>.sock: where the machine's service of that
// name listens.
std::filesystem::path ServiceSocketPath(const char* service);
