// The injected file faults, process-wide.
#include "Platform/fs/FileFaults.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/base/WideString.h"
#include "Platform/fs/WinPath.h"

namespace {

// Holds every injected fault in one process-wide record. Each function below takes the mutex
// before touching any field.
struct Faults {
    std::mutex mutex;
    // Counts down once per faulted write in TakeWriteFault.
    unsigned failingWrites = 0;
    DWORD writeError = ERROR_DISK_FULL;
    std::vector<std::u16string> denied;  // full Windows paths
    std::optional<uint64_t> freeSpace;
    // A full volume: writes under the host folder take from what is left.
    std::optional<std::filesystem::path> budgetFolder;
    // Read only while budgetFolder is set, so clearing the folder disables the budget without
    // zeroing this.
    uint64_t budget = 0;
};

// Compares lexically normalized host paths as strings: a prefix match, then a check at the
// boundary. For folder "/r/Locked", "/r/Locked/in.txt" and "/r/Locked" are under it, but
// "/r/LockedOut.txt" is not. A folder ending in '/' (such as "/") covers every path with its
// prefix. The match is case-sensitive.
bool IsUnder(const std::filesystem::path& host, const std::filesystem::path& folder) {
    const std::string h = host.lexically_normal().string(), f = folder.lexically_normal().string();
    if (h.size() < f.size() || h.compare(0, f.size(), f) != 0) return false;
    return h.size() == f.size() || f.back() == '/' || h[f.size()] == '/';
}

// A function-local static, built on first use, so faults work before any other setup.
Faults& TheFaults() {
    static Faults faults;
    return faults;
}

}  // namespace

// Replaces any pending count instead of adding to it; FailNextWrites(0) disarms the faults.
void FailNextWrites(unsigned count, DWORD error) {
    auto& f = TheFaults();
    std::lock_guard lock(f.mutex);
    f.failingWrites = count;
    f.writeError = error;
}

void DenyAccess(std::u16string_view windowsPath) {
    auto full = FullWindowsPath(windowsPath);
    auto& f = TheFaults();
    std::lock_guard lock(f.mutex);
    // Stores the full path when FullWindowsPath resolves it, otherwise the text as given.
    // IsAccessDenied compares by prefix against this form.
    f.denied.push_back(full ? *full : std::u16string(windowsPath));
}

void SetFreeSpaceOverride(std::optional<uint64_t> bytes) {
    auto& f = TheFaults();
    std::lock_guard lock(f.mutex);
    f.freeSpace = bytes;
}

void ClearFileFaults() {
    auto& f = TheFaults();
    std::lock_guard lock(f.mutex);
    f.failingWrites = 0;
    f.denied.clear();
    f.freeSpace.reset();
    f.budgetFolder.reset();
}

// Only one folder carries a budget at a time: a new call replaces the old one. nullopt, or a
// folder that does not map to a host path, lifts the budget.
void SetDiskSpaceLeft(std::u16string_view windowsFolder, std::optional<uint64_t> bytes) {
    auto host = MapWindowsPath(windowsFolder);
    auto& f = TheFaults();
    std::lock_guard lock(f.mutex);
    if (!bytes || !host) {
        f.budgetFolder.reset();
        return;
    }
    f.budgetFolder = *host;
    f.budget = *bytes;
}

// Grants the smaller of the request and what is left. Example: with a budget of 100, a 40-byte
// copy gets 40 and leaves 60, and a later 100-byte write gets 60 and leaves 0. Writes outside the
// folder get everything they ask for.
uint64_t TakeDiskSpace(const std::filesystem::path& host, uint64_t bytes) {
    auto& f = TheFaults();
    std::lock_guard lock(f.mutex);
    if (!f.budgetFolder || !IsUnder(host, *f.budgetFolder)) return bytes;
    const uint64_t fits = std::min(bytes, f.budget);
    f.budget -= fits;
    return fits;
}

std::optional<uint64_t> DiskSpaceLeft(const std::filesystem::path& host) {
    auto& f = TheFaults();
    std::lock_guard lock(f.mutex);
    if (!f.budgetFolder || !IsUnder(host, *f.budgetFolder)) return std::nullopt;
    return f.budget;
}

std::optional<DWORD> TakeWriteFault() {
    auto& f = TheFaults();
    std::lock_guard lock(f.mutex);
    // Each armed fault fails exactly one write, which then consumes it.
    if (f.failingWrites == 0) return std::nullopt;
    --f.failingWrites;
    return f.writeError;
}

bool IsAccessDenied(std::u16string_view fullWindowsPath) {
    auto& f = TheFaults();
    std::lock_guard lock(f.mutex);
    for (const auto& denied : f.denied) {
        // Matches a case-insensitive prefix, then requires that it end at a component boundary, so
        // "C:\Locked" does not cover "C:\LockedOut.txt".
        if (fullWindowsPath.size() < denied.size()) continue;
        if (!EqualsNoCase(fullWindowsPath.substr(0, denied.size()), denied)) continue;
        // The path itself, or something below it; a drive root "C:\" covers all.
        if (fullWindowsPath.size() == denied.size() || denied.back() == u'\\' ||
            fullWindowsPath[denied.size()] == u'\\')
            return true;
    }
    return false;
}

std::optional<uint64_t> FreeSpaceOverride() {
    auto& f = TheFaults();
    std::lock_guard lock(f.mutex);
    return f.freeSpace;
}
