// A fresh, empty machine root for the life of one object: tests point the
// process at it, work in it and leave nothing behind.
#pragma once

#include <filesystem>

class ScopedMachineRoot {
public:
    // Creates a unique folder under the host's temporary directory with an
    // empty drive C, and makes it the machine root.
    ScopedMachineRoot();
    // Restores the default root, the current directory "C:\" and no file
    // faults, then removes the folder.
    ~ScopedMachineRoot();
    ScopedMachineRoot(const ScopedMachineRoot&) = delete;
    ScopedMachineRoot& operator=(const ScopedMachineRoot&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // <root>/C
    std::filesystem::path drive() const { return m_path / "C"; }

private:
    std::filesystem::path m_path;
};
