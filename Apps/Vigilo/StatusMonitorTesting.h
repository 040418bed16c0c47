// What the status monitor's tests install into the machine in force: the
// built language packs, the desktop's Shell32.dll, the program's own
// resources; and the English texts to compare with.
#pragma once

#include <filesystem>
#include <string>

#include "Common/Headers/InstallPaths.h"
#include "Platform/base/WinTypes.h"
#include "Platform/fs/WinPath.h"
#include "Platform/module/Module.h"
#include "Platform/res/Resources.h"

bool RegisterStatusMonitorResources();

class StatusMonitorInstall {
public:
    StatusMonitorInstall() {
        RegisterStatusMonitorResources();
        InstallShell(true);
    }
    // The five language packs the build made, in the program folder.
    void InstallLanguagePacks() {
        for (const char* lang : {"Enu", "Deu", "Esp", "Fra", "Ita"}) {
            const std::string name = std::string("QRNR_") + lang + ".DLL";
            const auto target = *MapWindowsPath(InstalledFilePath(std::u16string(name.begin(), name.end())));
            std::filesystem::create_directories(target.parent_path());
            std::filesystem::copy_file(std::filesystem::path(QRN_BUILT_DATA) / name, target,
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
    // PhoneNum.txt beside the program, which runs from the program folder.
    void InstallPhoneList() {
        SetMainModuleFileName(InstalledFilePath(u"Vigilo.exe"));
        const auto target = *MapWindowsPath(InstalledFilePath(u"PhoneNum.txt"));
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(std::filesystem::path(QRN_DATA_DIR) / "PhoneNum.txt", target,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void RemoveLanguagePacks() {
        for (const char* lang : {"Enu", "Deu", "Esp", "Fra", "Ita"}) {
            const std::string name = std::string("QRNR_") + lang + ".DLL";
            std::filesystem::remove(*MapWindowsPath(InstalledFilePath(std::u16string(name.begin(), name.end()))));
        }
    }
    // The shell of version 6.0 (its Shell32.dll in the system folder), or
    // an older one that does not tell its version.
    void InstallShell(bool present) {
        const auto target = *MapWindowsPath(u"C:\\WINDOWS\\system32\\Shell32.dll");
        std::filesystem::create_directories(target.parent_path());
        if (present)
            std::filesystem::copy_file(QRN_SHELL32_PATH, target, std::filesystem::copy_options::overwrite_existing);
        else
            std::filesystem::remove(target);
    }
};

// The text of a string number in the installed English pack.
inline std::u16string PackText(UINT id) {
    HMODULE module = LoadResourcePack(InstalledFilePath(u"QRNR_Enu.DLL").c_str());
    if (!module) return u"<no pack>";
    WCHAR text[1024] = {};
    LoadStringW(module, id, text, 1024);
    FreeResourcePack(module);
    return text;
}
