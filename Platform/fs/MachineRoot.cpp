// The machine root and the simulated user's rights.
#include "Platform/fs/MachineRoot.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>

#include "Platform/base/NoDestructor.h"

namespace {

struct Settings {
    std::mutex mutex;
    std::filesystem::path root;           // empty: default lookup
    std::optional<bool> standardUser;     // unset: from the environment
};

// Threads still running at exit (the desktop's publishers) look the root up.
Settings& TheSettings() {
    static NoDestructor<Settings> settings;
    return *settings;
}

// Absolute and without a trailing separator, so paths built below it compare
// component by component.
std::filesystem::path Normalised(const std::filesystem::path& path) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec);
    auto normal = (ec ? path : absolute).lexically_normal();
    if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path()) normal = normal.parent_path();
    return normal;
}

}  // namespace

std::filesystem::path MachineRoot() {
    {
        auto& s = TheSettings();
        std::lock_guard lock(s.mutex);
        if (!s.root.empty()) return s.root;
    }
    std::filesystem::path root = "var/machine";
    if (const char* env = std::getenv("QRN_MACHINE_ROOT"); env && *env) root = env;
    return Normalised(root);
}

void SetMachineRoot(const std::filesystem::path& root) {
    auto& s = TheSettings();
    auto normal = root.empty() ? root : Normalised(root);
    std::lock_guard lock(s.mutex);
    s.root = std::move(normal);
}

bool IsStandardUser() {
    {
        auto& s = TheSettings();
        std::lock_guard lock(s.mutex);
        if (s.standardUser) return *s.standardUser;
    }
    const char* env = std::getenv("QRN_USER_RIGHTS");
    return env && std::string_view(env) == "standard";
}

void SetStandardUser(bool standard) {
    auto& s = TheSettings();
    std::lock_guard lock(s.mutex);
    s.standardUser = standard;
}
