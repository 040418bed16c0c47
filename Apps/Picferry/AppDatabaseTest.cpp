// The editor table over a machine's registry and files: which way finds
// each program, the version subkeys, a standard user, and the starts in
// each launch mode as the started program sees them.
#include "Apps/Picferry/AppDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <thread>

#include "Apps/Picferry/EditorTestSupport.h"
#include "Machine/desktop/DesktopClient.h"
#include "Machine/desktop/DesktopService.h"
#include "Machine/ipc/IpcServer.h"
#include "Platform/base/Clock.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"
#include "Platform/ipc/UnixSocketAddress.h"
#include "Platform/res/ResourcePackWriter.h"
#include "Platform/res/VersionApi.h"
#include "Platform/res/VersionBlockWriter.h"
#include "Platform/shell/UserLocale.h"
#include "Platform/ui/KeyboardInput.h"

bool RegisterPicferryResources();

namespace {

using PicferryTest::EditorKey;
using PicferryTest::EditorKeys;
using PicferryTest::EditorStarts;
using PicferryTest::HostFolder;
using PicferryTest::InstallEditor;
using PicferryTest::WaitForEditorKeys;
using PicferryTest::WaitForEditorStarts;

std::string Narrow(const std::u16string& s) { return Utf16ToUtf8(s); }

class EditorTable : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(RegisterPicferryResources()); }
    void TearDown() override { SetStandardUser(false); }

    // Writes a text value under HKLM, creating the key.
    static void Set(const std::u16string& key, const std::u16string& name, const std::u16string& value) {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 DWORD((value.size() + 1) * sizeof(char16_t))),
                  ERROR_SUCCESS);
        RegCloseKey(k);
    }
    static std::vector<std::u16string> Paths(const AppDatabase& found) {
        std::vector<std::u16string> paths;
        for (size_t i = 0; i < found.size(); ++i) paths.push_back(found[i].m_path);
        return paths;
    }

    ScopedMachineRoot m_root;
};

TEST_F(EditorTable, EachRowIsFoundByTheFirstWayThatNamesAPathAndListedInTableOrder) {
    // Photoshop's folder through the registry, under the newer of two
    // versions that has the key; only Photoshop.exe is there, so row 5 is
    // left out although its default folder holds Photoshp.exe.
    Set(u"SOFTWARE\\Adobe\\Photoshop\\6.0\\ApplicationPath", u"", u"C:\\Adobe\\PS6");
    Set(u"SOFTWARE\\Adobe\\Photoshop\\7.0\\Other", u"x", u"y");
    Set(u"SOFTWARE\\Adobe\\Photoshop\\10.0\\ApplicationPath", u"", u"C:\\Adobe\\PS10");
    InstallEditor(u"C:\\Adobe\\PS10\\Photoshop.exe");
    InstallEditor(u"C:\\Adobe\\PS6\\Photoshop.exe");
    InstallEditor(u"C:\\Program Files\\Adobe\\Photoshop 6.0\\Photoshp.exe");
    // Corel by its full path; the shell's App Paths for ACDSee.
    Set(u"SOFTWARE\\Corel\\AppLauncher", u"Corel PHOTO-PAINT", u"C:\\Corel\\CorelPP.exe");
    InstallEditor(u"C:\\Corel\\CorelPP.exe");
    Set(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\ACDSee6.exe", u"", u"C:\\ACD\\ACDSee6.exe");
    InstallEditor(u"C:\\ACD\\ACDSee6.exe");
    // Explorer and Paint in their default folders; the slide show's program is not there.
    InstallEditor(u"C:\\WINDOWS\\explorer.exe");
    InstallEditor(u"C:\\WINDOWS\\system32\\mspaint.exe");
    // A registry path naming no file leaves its row out, even with a default folder holding it.
    Set(u"SOFTWARE\\Jasc\\Paint Shop Pro 8\\Installer", u"InstallDirectory", u"C:\\Gone");
    InstallEditor(u"C:\\Program Files\\Jasc Software Inc\\Paint Shop Pro 8\\Paint Shop Pro.exe");

    const AppDatabase found(kApplicationEntries);
    EXPECT_EQ(Paths(found), (std::vector<std::u16string>{u"C:\\WINDOWS\\explorer.exe",
                                                        u"C:\\WINDOWS\\system32\\mspaint.exe",
                                                        u"C:\\Adobe\\PS10\\Photoshop.exe", u"C:\\ACD\\ACDSee6.exe",
                                                        u"C:\\Corel\\CorelPP.exe"}));
    ASSERT_EQ(found.size(), 5u);
    const std::u16string titles[] = {u"Windows Explorer", u"Microsoft Paint", u"Adobe Photoshop", u"ACDSee",
                                     u"Corel Photo-PAINT"};
    const int modes[] = {Application::eOpenFolder, Application::eOpenFirstFile, Application::eOpenEachFile,
                         Application::eOpenFolder, Application::eOpenFirstFile};
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].m_title, titles[i]);
        EXPECT_EQ(found[i].m_launchMode, modes[i]);
    }
}

TEST_F(EditorTable, VersionSubkeysAreTriedFromTheHighestNumberAndEqualNumbersCountOnce) {
    struct Case {
        std::vector<std::u16string> subkeys;  // in the order written; each has the rest of the path
        std::vector<std::u16string> withRest;
        std::u16string found;  // "" for none
    };
    const Case kCases[] = {
        {{u"6.0", u"7.0"}, {u"6.0", u"7.0"}, u"7.0"},
        {{u"6.0", u"7.0"}, {u"6.0"}, u"6.0"},
        {{u"9", u"10", u"8.5"}, {u"9", u"10", u"8.5"}, u"10"},
        // 8.0 and 8.1 are both 8: only the one read first is tried.
        {{u"8.0", u"8.1"}, {u"8.1"}, u""},
        {{u"beta", u"2"}, {u"beta"}, u"beta"},
        {{}, {}, u""},
    };
    int n = 0;
    for (const Case& c : kCases) {
        const std::u16string root = u"SOFTWARE\\Case" + Utf8ToUtf16(std::to_string(++n));
        for (const auto& key : c.subkeys) {
            HKEY k = nullptr;
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, (root + u"\\" + key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &k, nullptr);
            RegCloseKey(k);
        }
        for (const auto& key : c.withRest) Set(root + u"\\" + key + u"\\Install", u"Directory", key);
        std::u16string out;
        const std::u16string path = u"\\" + root + u"\\<version>\\Install";
        const bool ok = ReadRegistryString({HKEY_LOCAL_MACHINE, path.c_str(), u"Directory"}, out);
        SCOPED_TRACE(n);
        EXPECT_EQ(ok, !c.found.empty());
        EXPECT_EQ(out, c.found);
    }
}

TEST_F(EditorTable, AStandardUserFindsTheEditorsOfTheRegistry) {
    Set(u"SOFTWARE\\Corel\\AppLauncher", u"Corel PHOTO-PAINT", u"C:\\Corel\\CorelPP.exe");
    InstallEditor(u"C:\\Corel\\CorelPP.exe");
    SetStandardUser(true);
    const AppDatabase found(kApplicationEntries);
    EXPECT_EQ(Paths(found), std::vector<std::u16string>{u"C:\\Corel\\CorelPP.exe"});
}

TEST_F(EditorTable, AValueTooLongForItsBufferFindsNothing) {
    Set(u"SOFTWARE\\Long", u"v", std::u16string(MAX_PATH, u'a'));
    Set(u"SOFTWARE\\Long", u"w", std::u16string(MAX_PATH - 1, u'a'));
    std::u16string out;
    EXPECT_FALSE(ReadRegistryString({HKEY_LOCAL_MACHINE, u"\\SOFTWARE\\Long", u"v"}, out));
    EXPECT_TRUE(ReadRegistryString({HKEY_LOCAL_MACHINE, u"\\SOFTWARE\\Long", u"w"}, out));
    EXPECT_EQ(out.size(), size_t(MAX_PATH - 1));
    EXPECT_FALSE(ReadRegistryString({nullptr, u"\\SOFTWARE\\Long", u"w"}, out));
    EXPECT_FALSE(ReadRegistryString({HKEY_LOCAL_MACHINE, u"\\SOFTWARE\\Missing", u"w"}, out));
}

TEST(EditorArguments, TheFormatsOwnWordsAreExpandedAndTheParameterStaysWhole) {
    struct Case {
        std::u16string format, parameter;
        std::vector<std::u16string> out;
    };
    const Case kCases[] = {
        {u"%s", u"C:\\My Pictures\\a b.JPG", {u"C:\\My Pictures\\a b.JPG"}},
        {u"%s", u"", {}},
        // A name with a variable, quotes or shell characters arrives as it is.
        {u"%s", u"C:\\P\\%windir%\" --x \"$(rm).JPG", {u"C:\\P\\%windir%\" --x \"$(rm).JPG"}},
        {u"%%systemroot%%\\system32\\shimgvw.dll,ImageView_Fullscreen %s", u"C:\\My Pictures\\12-14-2026",
         {u"C:\\WINDOWS\\system32\\shimgvw.dll,ImageView_Fullscreen", u"C:\\My Pictures\\12-14-2026"}},
        {u"/open %s /fast", u"x", {u"/open", u"x", u"/fast"}},
    };
    for (const Case& c : kCases) EXPECT_EQ(FormatArguments(c.format, c.parameter), c.out) << Narrow(c.format);
}

TEST_F(EditorTable, EachLaunchModeStartsTheProgramWithItsArgumentsInTheFolder) {
    InstallEditor(u"C:\\Tools\\editor.exe");
    CreateDirectoryW(u"C:\\My Pictures", nullptr);
    CreateDirectoryW(u"C:\\My Pictures\\12-14-2026", nullptr);
    const std::u16string folder = u"C:\\My Pictures\\12-14-2026";
    const std::vector<std::u16string> files = {folder + u"\\IMG 1.JPG", folder + u"\\%TEMP%.JPG", u""};
    const auto where = HostFolder(folder).string();

    Application editor(u"C:\\Tools\\editor.exe");
    editor.m_launchMode = Application::eOpenFolder;
    editor.Launch(folder, files);
    auto starts = WaitForEditorStarts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].arguments, std::vector<std::string>{Narrow(folder)});
    EXPECT_EQ(starts[0].folder.string(), where);

    editor.m_launchMode = Application::eOpenFirstFile;
    editor.Launch(folder, files);
    editor.Launch(folder, {});
    starts = WaitForEditorStarts(3);
    ASSERT_EQ(starts.size(), 3u);
    // The two programs run side by side: either may record first.
    std::vector<std::vector<std::string>> firsts{starts[1].arguments, starts[2].arguments};
    std::sort(firsts.begin(), firsts.end());
    EXPECT_EQ(firsts, (std::vector<std::vector<std::string>>{{}, {Narrow(files[0])}}));

    // One start per copy, the variable in a name not expanded.
    editor.m_launchMode = Application::eOpenEachFile;
    editor.Launch(folder, {files[0], files[1]});
    starts = WaitForEditorStarts(5);
    ASSERT_EQ(starts.size(), 5u);
    std::vector<std::string> each{starts[3].arguments.at(0), starts[4].arguments.at(0)};
    std::sort(each.begin(), each.end());
    EXPECT_EQ(each, (std::vector<std::string>{Narrow(files[1]), Narrow(files[0])}));
}

TEST_F(EditorTable, TheFolderIsUsedAsItStandsAndEachFileModeStartsOnlyForCopies) {
    InstallEditor(u"C:\\Tools\\editor.exe");
    // Percent signs are part of the folder's name, as they were for the copies.
    const std::u16string folder = u"C:\\Pics %TEMP% %windir%";
    CreateDirectoryW(folder.c_str(), nullptr);
    Application editor(u"C:\\Tools\\editor.exe");
    editor.m_launchMode = Application::eOpenEachFile;
    // After Abort the photos never copied come without a path: no start for them.
    editor.Launch(folder, {u"", folder + u"\\A.JPG", u""});
    auto starts = WaitForEditorStarts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].arguments, std::vector<std::string>{Narrow(folder + u"\\A.JPG")});
    EXPECT_EQ(starts[0].folder.string(), HostFolder(folder).string());
    // Started after the others: once it has run, a start for an empty path would have too.
    editor.m_launchMode = Application::eOpenFolder;
    editor.Launch(folder, {});
    starts = WaitForEditorStarts(2);
    ASSERT_EQ(starts.size(), 2u);
    std::vector<std::vector<std::string>> both{starts[0].arguments, starts[1].arguments};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (std::vector<std::vector<std::string>>{{Narrow(folder)}, {Narrow(folder + u"\\A.JPG")}}));
    for (const auto& start : starts) EXPECT_EQ(start.folder.string(), HostFolder(folder).string());
}

TEST_F(EditorTable, AProgramThatCannotStartFailsTheLaunch) {
    InstallEditor(u"C:\\Tools\\editor.exe");
    Application editor(u"C:\\Tools\\editor.exe");
    EXPECT_THROW(Application(u"C:\\Tools\\none.exe"), std::invalid_argument);
    // Its folder is gone: the start fails, and so does the launch (not in mode 3).
    EXPECT_THROW(editor.Launch(u"C:\\No Such Folder", {}), std::runtime_error);
    editor.m_launchMode = Application::eOpenEachFile;
    EXPECT_NO_THROW(editor.Launch(u"C:\\No Such Folder", {u"a"}));
    EXPECT_TRUE(EditorStarts().empty());
}

// The slide show's viewer is a program of its own: the key press, sent
// through the desktop, reaches its window in front once the delay is over.
TEST_F(EditorTable, TheSlideShowGetsTheFolderThenF11PressedAndReleasedInItsViewerAfterItsDelay) {
    DesktopService desktop;
    IpcServer server(ServiceSocketPath(kDesktopServiceName), desktop);
    ASSERT_EQ(server.Start(), DWORD(ERROR_SUCCESS));
    InstallEditor(u"C:\\WINDOWS\\system32\\rundll32.exe");
    CreateDirectoryW(u"C:\\Pics", nullptr);
    const AppDatabase found(kApplicationEntries);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].m_title, u"View as a Slideshow");
    ManualClock clock;
    SetClock(&clock);
    std::thread launch([&] { found[0].Launch(u"C:\\Pics", {u"C:\\Pics\\a.JPG"}); });
    ASSERT_TRUE(clock.WaitForWaiters(1));
    // The viewer has come to the front; no key has come before the delay.
    uint64_t viewer = 0;
    EXPECT_EQ(Desktop::WaitUntil([&](const std::vector<Desktop::Window>& windows) {
                  for (const auto& w : windows)
                      if (w.foreground && w.title == u"rundll32.exe") viewer = w.handle;
                  return viewer != 0;
              }),
              DWORD(ERROR_SUCCESS));
    EXPECT_TRUE(EditorKeys().empty());
    clock.Advance(500);
    launch.join();
    SetClock(nullptr);
    const std::string viewerProgram = "C:\\WINDOWS\\system32\\rundll32.exe";
    EXPECT_EQ(WaitForEditorKeys(2), (std::vector<EditorKey>{{viewerProgram, false, VK_F11}, {viewerProgram, true, VK_F11}}));
    const auto starts = WaitForEditorStarts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].arguments,
              (std::vector<std::string>{"C:\\WINDOWS\\system32\\shimgvw.dll,ImageView_Fullscreen", "C:\\Pics"}));
    // Closed, the viewer ends; its window may go before the close is answered.
    if (viewer) {
        Desktop::Close(viewer);
        EXPECT_EQ(Desktop::WaitForClose(viewer), DWORD(ERROR_SUCCESS));
    }
    server.Stop();
}

// Gives the program at `program` a version resource: the pack beside it.
void GiveVersionResource(const std::u16string& program, const VersionInfoSpec& spec) {
    ResourcePackWriter writer;
    const std::vector<uint8_t> block = BuildVersionBlock(spec);
    writer.AddRaw(kResourceTypeVersion, kVersionResourceId, block);
    const auto bytes = writer.Build();
    ASSERT_TRUE(bytes.has_value());
    const auto host = *MapWindowsPath(ProgramResourcePackPath(program));
    {
        std::ofstream out(host, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    }
    // Packs are known again by size and time: a rewrite of the same size
    // within the file system's time step gets a time of its own.
    static int rewrites = 0;
    std::filesystem::last_write_time(host, std::filesystem::file_time_type::clock::now() +
                                               std::chrono::seconds(++rewrites));
}

VersionInfoSpec ProductNamed(std::vector<std::pair<uint16_t, uint16_t>> translations,
                             std::vector<std::pair<std::u16string, std::u16string>> tableNames) {
    VersionInfoSpec spec;
    spec.translations = std::move(translations);
    for (auto& [table, name] : tableNames) spec.tables.push_back({table, {{u"ProductName", name}}});
    return spec;
}

TEST_F(EditorTable, AnAutodetectedRowIsTitledByItsProgramsProductNameOrElseByTheStringTable) {
    const std::u16string acdsee = u"C:\\Program Files\\ACD Systems\\ACDSee\\6.0a\\ACDSee6.exe";
    const std::u16string explorer = u"C:\\WINDOWS\\explorer.exe";
    VersionInfoSpec noTranslations = ProductNamed({}, {{u"040904b0", u"Lumen Viewer"}});
    noTranslations.withVarFileInfo = false;
    const struct {
        const char* what;
        std::optional<VersionInfoSpec> version;  // of both programs; nullopt: none
        std::u16string acdseeTitle;
    } cases[] = {
        {"product name", ProductNamed({{0x0409, 1200}}, {{u"040904b0", u"Lumen Viewer"}}), u"Lumen Viewer"},
        {"no version resource", std::nullopt, u"ACDSee"},
        {"no translation list", noTranslations, u"ACDSee"},
        {"an empty translation list", ProductNamed({}, {{u"040904b0", u"Lumen Viewer"}}), u"ACDSee"},
        {"no product name in the translation", ProductNamed({{0x0409, 1252}}, {{u"040904b0", u"Lumen Viewer"}}),
         u"ACDSee"},
    };
    SetUserDefaultLCID(0x0409);
    for (const auto& c : cases) {
        for (const auto& program : {acdsee, explorer}) {
            InstallEditor(program);
            std::filesystem::remove(*MapWindowsPath(ProgramResourcePackPath(program)));
            if (c.version) {
                ASSERT_NO_FATAL_FAILURE(GiveVersionResource(program, *c.version));
            }
        }
        const AppDatabase found(kApplicationEntries);
        ASSERT_EQ(Paths(found), (std::vector<std::u16string>{explorer, acdsee})) << c.what;
        // Explorer's row never looks at the version resource.
        EXPECT_EQ(found[0].m_title, u"Windows Explorer") << c.what;
        EXPECT_EQ(found[1].m_title, c.acdseeTitle) << c.what;
    }
    SetUserDefaultLCID(0);
}

TEST_F(EditorTable, TheTranslationThatFitsTheUsersLocaleGivesTheTitle) {
    const std::u16string program = u"C:\\Tools\\Viewer.exe";
    InstallEditor(program);
    using Pairs = std::vector<std::pair<uint16_t, uint16_t>>;
    const struct {
        LCID locale;
        Pairs pairs;
        std::u16string title;  // each pair's table names the product by its own pair
    } cases[] = {
        {0x0407, {{0x0409, 1200}, {0x0407, 1200}}, u"0407 1200"},           // language, Unicode
        {0x0409, {{0x0009, 1200}, {0x0409, 1252}}, u"0409 1252"},           // language, ANSI before primary
        {0x0407, {{0x0409, 1200}, {0x0007, 1252}, {0x0007, 1200}}, u"0007 1200"},  // primary, Unicode
        {0x0407, {{0x0409, 1200}, {0x0007, 1252}}, u"0007 1252"},           // primary, ANSI
        {0x0411, {{0x0409, 1252}, {0x0407, 1200}}, u"0409 1252"},           // none fits: the first
        {0x0407, {{0x0409, 1252}}, u"0409 1252"},                           // one pair: that one
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::u16string, std::u16string>> tables;
        for (const auto& [language, codePage] : c.pairs) {
            char text[16];
            std::snprintf(text, sizeof text, "%04x%04x", language, codePage);
            char title[16];
            std::snprintf(title, sizeof title, "%04x %u", language, codePage);
            tables.push_back({Utf8ToUtf16(text), Utf8ToUtf16(title)});
        }
        ASSERT_NO_FATAL_FAILURE(GiveVersionResource(program, ProductNamed(c.pairs, tables)));
        SetUserDefaultLCID(c.locale);
        Application application(program);
        EXPECT_TRUE(application.AutodetectTitle()) << c.locale;
        EXPECT_EQ(application.m_title, c.title) << c.locale;
    }
    SetUserDefaultLCID(0);
}

TEST_F(EditorTable, AutodetectionSaysWhatTheVersionResourceLacks) {
    const std::u16string program = u"C:\\Tools\\Viewer.exe";
    InstallEditor(program);
    Application application(program);
    application.m_title = u"unchanged";
    EXPECT_FALSE(application.AutodetectTitle());
    VersionInfoSpec noTranslations = ProductNamed({}, {{u"040904b0", u"Lumen Viewer"}});
    noTranslations.withVarFileInfo = false;
    const struct {
        VersionInfoSpec version;
        const char* error;
    } cases[] = {
        {noTranslations, "Failed to get the list of languages in Application::AutodetectTitle"},
        {ProductNamed({}, {{u"040904b0", u"Lumen Viewer"}}),
         "Failed to get the list of languages in Application::AutodetectTitle"},
        {ProductNamed({{0x0409, 1200}}, {{u"040704b0", u"Lumen Betrachter"}}),
         "Failed to get the product name in Application::AutodetectTitle"},
    };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(GiveVersionResource(program, c.version));
        try {
            application.AutodetectTitle();
            ADD_FAILURE() << "no error: " << c.error;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        EXPECT_EQ(application.m_title, u"unchanged");
    }
}

}  // namespace
