// Looking at the machine before a command acts on it.
#include "Machine/tool/MachineState.h"

#include <filesystem>

#include "Common/Headers/ProductKeys.h"
#include "Machine/tool/MachineLock.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/registry/Registry.h"

bool MachineCreated() {
    std::error_code ec;
    const auto root = MachineRoot();
    // Either mark is enough. Both checks pass `ec`, so an unreadable root counts as not created
    // instead of throwing.
    return std::filesystem::exists(root / "registry.db", ec) || std::filesystem::is_directory(root / "C", ec);
}

std::vector<RunProgram> RunKeyPrograms() {
    std::vector<RunProgram> programs;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kInstallPathRegKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return programs;
    for (DWORD index = 0;; ++index) {
        WCHAR name[256] = {};
        WCHAR text[1024] = {};
        // Each buffer leaves one WCHAR out of what the call may fill: 255 of the 256 name
        // characters, and the text buffer less one WCHAR. The zero initialization keeps that last
        // character as a null.
        DWORD nameLength = 255, type = 0, size = sizeof text - sizeof(WCHAR);
        const LSTATUS rc =
            RegEnumValueW(key, index, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        // Values that fail to read, for instance because they are too long for the buffers, or
        // that are not strings are skipped. The index still advances.
        if (rc != ERROR_SUCCESS || type != REG_SZ) continue;
        programs.push_back({std::u16string(name, nameLength), std::u16string(text)});
    }
    RegCloseKey(key);
    return programs;
}

bool SystemInstalled() {
    // Checked first so the registry is not opened on a folder without a machine, which would
    // create a database there.
    if (!MachineCreated()) return false;
    for (const auto& program : RunKeyPrograms())
        if (program.value == kInstallPathRegValueName) return true;
    return false;
}

std::optional<std::string> MachineMissing(MachineNeed need) {
    const std::string root = ShownMachineRoot();
    // The created check comes first, so a missing machine names create rather than install.
    if (!MachineCreated()) return "there is no machine at " + root + " (run: machine create)";
    if (need == MachineNeed::eInstalled && !SystemInstalled())
        return "the system is not installed on the machine at " + root + " (run: machine install)";
    return std::nullopt;
}
