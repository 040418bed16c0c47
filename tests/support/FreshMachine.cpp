/*
 * Helpers for tests that start from a fresh machine. CreateInstalledMachine creates the machine
 * first and then runs setup, and its failure names the first of the two steps that failed. The
 * other two functions read what setup left behind: InstalledProgram checks setup's list of
 * installed paths, and InstalledPackText loads strings from the English pack.
 */
#include "FreshMachine.h"

#include <algorithm>

#include "Machine/tool/MachineLayout.h"
#include "Platform/base/WinError.h"
#include "Platform/res/Resources.h"

testing::AssertionResult CreateInstalledMachine(const std::filesystem::path& dataFolder, InstallReport& installed) {
    std::string message;
    if (CreateMachine(message) != ERROR_SUCCESS) return testing::AssertionFailure() << "cannot create the machine: " << message;
    installed = InstallSystem(dataFolder, TheBuildOutputs());
    if (installed.error != 0) return testing::AssertionFailure() << "setup failed: " << installed.message;
    return testing::AssertionSuccess();
}

bool InstalledProgram(const InstallReport& installed, std::u16string_view file) {
    // The match is exact on the whole path. For example, "Vigilo.exe" is found only as
    // kProgramFolder + "\\Vigilo.exe" in `installed.installed`.
    const std::u16string path = std::u16string(kProgramFolder) + u'\\' + std::u16string(file);
    return std::find(installed.installed.begin(), installed.installed.end(), path) != installed.installed.end();
}

std::u16string InstalledPackText(UINT id) {
    HMODULE module = LoadResourcePack((std::u16string(kProgramFolder) + u"\\QRNR_Enu.DLL").c_str());
    if (!module) return u"<no pack>";
    // The buffer is zeroed, so the returned text always ends at a terminator inside its 1024
    // units.
    WCHAR text[1024] = {};
    LoadStringW(module, id, text, 1024);
    FreeResourcePack(module);
    return text;
}
