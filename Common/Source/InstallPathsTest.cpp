// The program folder as setup records it in the status monitor's Run value.
#include "Common/Headers/InstallPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "Common/Headers/ResourceDLL.h"
#include "Common/Headers/StResourceString.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"
#include "Platform/registry/Registry.h"
#include "Platform/res/ResourcePackWriter.h"
#include "Platform/shell/UserLocale.h"

namespace {

// Each test sets a fixed user locale and resets it to 0 afterwards. TearDown also removes the Run
// value, so a later test starts without one.
class InstallPaths : public ::testing::Test {
protected:
    void SetUp() override { SetUserDefaultLCID(0x0409); }
    void TearDown() override {
        SetRunValue(std::nullopt);
        SetUserDefaultLCID(0);
    }
    // The Run value as setup writes it: a wide text with its terminator.
    static void SetRunValue(std::optional<std::u16string> command, DWORD type = REG_SZ) {
        HKEY key = nullptr;
        // Creating the key when it is missing lets the value be written on a fresh root.
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kInstallPathRegKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        // An empty optional deletes the value. The size passed counts the terminator and is given
        // in bytes of WCHAR.
        if (command)
            RegSetValueExW(key, kInstallPathRegValueName, 0, type, reinterpret_cast<const BYTE*>(command->c_str()),
                           static_cast<DWORD>((command->size() + 1) * sizeof(WCHAR)));
        else
            RegDeleteValueW(key, kInstallPathRegValueName);
        RegCloseKey(key);
    }
    ScopedMachineRoot m_root;
};

TEST_F(InstallPaths, TheFolderIsTheStatusMonitorsAsSetupRecordedIt) {
    struct Case {
        std::optional<std::u16string> command;
        DWORD type;
        std::u16string folder;
    };
    // The cases expect the folder to be the executable path up to its last backslash, with quotes
    // and arguments dropped. A relative path, a network path or a value that is not REG_SZ gives
    // an empty folder.
    const Case cases[] = {
        {std::nullopt, REG_SZ, std::u16string(kInstallFolder)},  // no value: where setup installs
        {u"\"D:\\Apps\\Varnel 770\\Vigilo.exe\"", REG_SZ, u"D:\\Apps\\Varnel 770"},
        {u"\"D:\\Apps\\Varnel 770\\Vigilo.exe\" /tray", REG_SZ, u"D:\\Apps\\Varnel 770"},
        {u"D:\\Apps\\Vigilo.exe", REG_SZ, u"D:\\Apps"},
        {u"\"D:\\Apps 2\\Vigilo.exe\" /log C:\\Logs\\x.txt", REG_SZ, u"D:\\Apps 2"},
        {u"D:\\Vigilo.exe", REG_SZ, u"D:"},
        // A value that names no folder gives none: nothing is loaded from a guess.
        {u"Vigilo.exe", REG_SZ, u""},
        {u"Apps\\Vigilo.exe", REG_SZ, u""},
        {u"\\\\server\\share\\Vigilo.exe", REG_SZ, u""},
        {u"D:\\Apps\\Vigilo.exe", REG_BINARY, u""},
    };
    for (const auto& c : cases) {
        // The trace copies each UTF-16 unit into a char, which is enough for these ASCII commands.
        SCOPED_TRACE(c.command ? std::string(c.command->begin(), c.command->end()) : "absent");
        SetRunValue(c.command, c.type);
        EXPECT_EQ(InstallFolder(), c.folder);
        // The expected path joins folder and name with a backslash, and falls back to the bare
        // name when the folder is empty.
        EXPECT_EQ(InstalledFilePath(u"QRNR_Enu.DLL"), c.folder.empty() ? u"QRNR_Enu.DLL" : c.folder + u"\\QRNR_Enu.DLL");
    }
}

TEST_F(InstallPaths, LanguagePacksComeFromTheRecordedFolder) {
    ResourcePackWriter pack;
    pack.AddString(1, u"from D:");
    const auto bytes = *pack.Build();
    // The pack goes to the host file that this Windows path maps to, so Load can find it only once
    // the Run value points at that folder.
    const auto host = *MapWindowsPath(u"D:\\Apps\\Varnel 770\\QRNR_Enu.DLL");
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));

    EXPECT_FALSE(ResourceDLL().Load());  // nothing in the usual folder
    SetRunValue(u"\"D:\\Apps\\Varnel 770\\Vigilo.exe\"");
    ResourceDLL dll;
    ASSERT_TRUE(dll.Load());
    // The expected text exists only in the pack written under D:, so a match shows where Load
    // looked.
    EXPECT_EQ(std::u16string(StResourceString(1).Text()), u"from D:");
}

}  // namespace
