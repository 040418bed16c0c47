// A temporary machine root.
#include "Platform/fs/ScopedMachineRoot.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>

#include "Platform/fs/FileFaults.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/WinPath.h"

// The constructor makes a fresh folder and points the process's root, current directory and file
// faults at a known start.
ScopedMachineRoot::ScopedMachineRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qrn-machine-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so pattern then names the created folder;
    // failing here throws before any global state changes.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed in ScopedMachineRoot::ScopedMachineRoot");
    m_path = pattern;
    std::filesystem::create_directories(m_path / "C");
    SetMachineRoot(m_path);
    SetCurrentWindowsDirectory(u"C:\\");
    ClearFileFaults();
}

ScopedMachineRoot::~ScopedMachineRoot() {
    ClearFileFaults();
    SetCurrentWindowsDirectory(u"C:\\");
    SetMachineRoot({});
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    // Read-only entries are removable once their folder is writable, which it is.
    std::filesystem::remove_all(m_path, ec);
}
