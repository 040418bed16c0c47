/*
 * Each test runs against its own scoped machine root with a data folder that holds the table's
 * sample files and one file, notes.md, that no table entry matches. The test creates the machine,
 * installs, then reads files back through MapWindowsPath and values through the registry calls the
 * programs use. The standard-user flag outlives a test, so SetUp and TearDown both clear it. The
 * failure cases check more than the error: the message must name the failing target, no file may
 * change, and nothing may be left beside the targets.
 */
#include "Machine/tool/Installer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "Machine/tool/MachineLayout.h"
#include "Machine/tool/Show.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"
#include "Platform/registry/Registry.h"

namespace {

class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The flag is not part of the scoped root, so an earlier test's setting would otherwise
        // leak into this one.
        SetStandardUser(false);
        m_data = m_root.path() / "data-src";
        std::filesystem::create_directories(m_data);
        WriteData("QRN.xml", "<configuration/>");
        WriteData("QRNIDs.xml", "<ids/>");
        // Only the size of this file is checked after the install, which shows a larger file
        // arrived whole.
        WriteData("QRNgray.tli", std::string(17 * 17 * 17 * 3, '\x80'));
        // The upper-case extension still has to match the table's "*.tli", because patterns ignore
        // letter case.
        WriteData("QRNviv.TLI", "vivid");
        WriteData("PhoneNum.txt", "; phone numbers\r\n0409;555 0100\r\n");
        // Matches no table pattern, so the install must leave it out of both folders.
        WriteData("notes.md", "not installed");
    }
    void TearDown() override { SetStandardUser(false); }

    void WriteData(const std::string& name, const std::string& content) {
        std::ofstream(m_data / name, std::ios::binary) << content;
    }
    std::string ReadMachineFile(std::u16string_view windowsPath) {
        // Dereferences the mapping unchecked, so it is only called with paths inside the machine.
        std::ifstream in(*MapWindowsPath(windowsPath), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void CreateOrFail() {
        std::string message;
        ASSERT_EQ(CreateMachine(message), ERROR_SUCCESS) << message;
    }
    // A value read as the programs read it.
    LONG Query(std::u16string_view keyPath, const char16_t* name, DWORD& type, std::vector<uint8_t>& data,
               HKEY root = HKEY_LOCAL_MACHINE) {
        HKEY key = nullptr;
        LONG rc = RegOpenKeyExW(root, std::u16string(keyPath).c_str(), 0, KEY_READ, &key);
        if (rc != ERROR_SUCCESS) return rc;
        DWORD size = 0;
        // The first call, with no buffer, only learns the size; data is resized even on failure,
        // then filled by the second call.
        rc = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
        data.resize(size);
        if (rc == ERROR_SUCCESS) rc = RegQueryValueExW(key, name, nullptr, &type, data.data(), &size);
        RegCloseKey(key);
        return rc;
    }

    ScopedMachineRoot m_root;
    std::filesystem::path m_data;
};

std::u16string Text(const std::vector<uint8_t>& data) {
    // Two bytes make one UTF-16 unit; the stored terminator stays in the string, so expectations
    // append u'\0'.
    return std::u16string(reinterpret_cast<const char16_t*>(data.data()), data.size() / 2);
}

TEST_F(InstallerTest, CreateMakesTheFoldersAndTheUsersShellFolders) {
    CreateOrFail();
    for (auto folder : kMachineFolders)
        EXPECT_EQ(GetFileAttributesW(std::u16string(folder).c_str()), FILE_ATTRIBUTE_DIRECTORY) << Utf16ToUtf8(folder);
    EXPECT_TRUE(std::filesystem::is_directory(m_root.path() / "C/Documents and Settings/User/Local Settings/Temp"));
    EXPECT_TRUE(std::filesystem::exists(m_root.path() / "registry.db"));
    DWORD type = 0;
    std::vector<uint8_t> data;
    ASSERT_EQ(Query(kShellFoldersKey, u"My Pictures", type, data, HKEY_CURRENT_USER), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(Text(data), std::u16string(kMyPicturesDirectory) + u'\0');
    // Creating again keeps what is there.
    std::ofstream(*MapWindowsPath(u"C:\\WINDOWS\\system32\\keep.txt")) << "x";
    CreateOrFail();
    EXPECT_EQ(ReadMachineFile(u"C:\\WINDOWS\\system32\\keep.txt"), "x");
}

TEST_F(InstallerTest, InstallsTheTableFilesAndTheProductValues) {
    CreateOrFail();
    const InstallReport report = Install(m_data);
    ASSERT_EQ(report.error, ERROR_SUCCESS) << report.message;
    EXPECT_EQ(ReadMachineFile(u"C:\\WINDOWS\\system32\\QRN.xml"), "<configuration/>");
    EXPECT_EQ(ReadMachineFile(u"C:\\WINDOWS\\system32\\QRNIDs.xml"), "<ids/>");
    // The lower-case name still reaches QRNgray.tli, so the test expects the path mapping to
    // ignore letter case.
    EXPECT_EQ(ReadMachineFile(u"C:\\WINDOWS\\system32\\qrngray.tli").size(), 17u * 17 * 17 * 3);
    EXPECT_EQ(ReadMachineFile(u"C:\\WINDOWS\\system32\\QRNviv.tli"), "vivid");
    EXPECT_EQ(ReadMachineFile(std::u16string(kProgramFolder) + u"\\PhoneNum.txt"), "; phone numbers\r\n0409;555 0100\r\n");
    EXPECT_EQ(GetFileAttributesW((std::u16string(kProgramFolder) + u"\\notes.md").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(u"C:\\WINDOWS\\system32\\notes.md"), INVALID_FILE_ATTRIBUTES);
    // QRN.xml, QRNIDs.xml, the two .tli files and PhoneNum.txt; notes.md matched nothing.
    EXPECT_EQ(report.installed.size(), 5u);
    // The entries with no file, in table order.
    EXPECT_EQ(report.missing, (std::vector<std::string>{"QRNR_*.*", "QRNH_*.chm"}));

    // The language number, read into 4 bytes as the language choice reads it.
    HKEY product = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::u16string(kProductKey).c_str(), 0, KEY_READ, &product), ERROR_SUCCESS);
    DWORD language = 0, size = sizeof language, type = 0;
    ASSERT_EQ(RegQueryValueExW(product, u"INSTALL_LANGUAGE", nullptr, &type, reinterpret_cast<BYTE*>(&language), &size),
              ERROR_SUCCESS);
    RegCloseKey(product);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(size, 4u);
    // Only the low word is compared: it holds the primary language number 9.
    EXPECT_EQ(language & 0xFFFF, 9u);

    // The Run value: the quoted program path, terminated, small enough for
    // the co-installer's 255-byte read, and its folder is the program folder.
    std::vector<uint8_t> data;
    ASSERT_EQ(Query(kInstallPathRegKey, u"VarnelStatusMonitor", type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    const std::u16string command = Text(data);
    // Exactly one terminator, from the (size + 1) * 2 byte count WriteProductValues stores.
    EXPECT_EQ(command, u"\"C:\\Program Files\\Varnel\\Varnel Photo Printer 770\\Vigilo.exe\"" + std::u16string(1, u'\0'));
    EXPECT_LE(data.size(), 255u);
    // Cutting at the last backslash drops the program name but keeps the opening quote, hence the
    // quote in the expectation.
    const std::u16string folder = command.substr(0, command.rfind(u'\\'));
    EXPECT_EQ(folder, u"\"" + std::u16string(kProgramFolder));
}

TEST_F(InstallerTest, ReinstallReplacesEarlierFiles) {
    CreateOrFail();
    ASSERT_EQ(Install(m_data).error, ERROR_SUCCESS);
    // A read-only target must still be replaced, since the new file is renamed over it.
    ASSERT_TRUE(SetFileAttributesW(u"C:\\WINDOWS\\system32\\QRN.xml", FILE_ATTRIBUTE_READONLY));
    WriteData("QRN.xml", "<configuration version='2'/>");
    const InstallReport again = Install(m_data);
    ASSERT_EQ(again.error, ERROR_SUCCESS) << again.message;
    EXPECT_EQ(ReadMachineFile(u"C:\\WINDOWS\\system32\\QRN.xml"), "<configuration version='2'/>");
}

// The names in a machine folder, hidden ones too.
std::vector<std::string> FolderNames(std::u16string_view windowsFolder) {
    std::vector<std::string> names;
    // directory_iterator lists dot files too, so a temporary file left beside a target would show
    // up in the comparison.
    for (const auto& e : std::filesystem::directory_iterator(*MapWindowsPath(windowsFolder)))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(InstallerTest, AnInstallThatFailsChangesNoFile) {
    CreateOrFail();
    ASSERT_EQ(Install(m_data).error, ERROR_SUCCESS);
    const std::u16string phoneFile = std::u16string(kProgramFolder) + u"\\PhoneNum.txt";
    // No such file is ever written to the data folder, so its source cannot be read.
    const std::u16string gone = u"C:\\WINDOWS\\system32\\gone.tli";
    struct Case {
        const char* what;
        std::u16string failing;               // the file the message names
        std::function<void()> prepare;        // what keeps the last file out
        std::function<InstallReport()> run;   // the install
    };
    const Case cases[] = {
        {"a folder where the last file goes", phoneFile,
         [&] {
             // PhoneNum.txt is the last table file, so all four files before it are already
             // written beside their targets when the folder is refused with ERROR_ACCESS_DENIED.
             std::filesystem::remove(*MapWindowsPath(phoneFile));
             std::filesystem::create_directory(*MapWindowsPath(phoneFile));
         },
         [&] { return Install(m_data); }},
        {"the last source gone before it is read", gone, [] {},
         [&] {
             std::vector<std::string> missing;
             auto files = TableFiles(m_data, missing);
             // Appended after all five table files, so this is the only file whose status check
             // fails and the install stops with ERROR_WRITE_FAULT.
             files.push_back({m_data / "gone.tli", gone, false});
             InstallReport report;
             EXPECT_FALSE(InstallFiles(files, report));
             return report;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new version of every file before the last.
        for (const char* name : {"QRN.xml", "QRNIDs.xml", "QRNgray.tli", "QRNviv.TLI"}) WriteData(name, "version 2");
        c.prepare();
        // Taken after prepare, so the folder created for the first case is part of the expected
        // listing.
        const auto systemBefore = FolderNames(kSystemDirectory), programBefore = FolderNames(kProgramFolder);
        const InstallReport report = c.run();
        EXPECT_NE(report.error, ERROR_SUCCESS);
        // The message has to name the target that failed, not only give a code.
        EXPECT_NE(report.message.find(Utf16ToUtf8(c.failing)), std::string::npos) << report.message;
        EXPECT_TRUE(report.installed.empty());
        EXPECT_EQ(ReadMachineFile(u"C:\\WINDOWS\\system32\\QRN.xml"), "<configuration/>");
        EXPECT_EQ(ReadMachineFile(u"C:\\WINDOWS\\system32\\QRNviv.TLI"), "vivid");
        // Nothing written beside the files is left either.
        EXPECT_EQ(FolderNames(kSystemDirectory), systemBefore);
        EXPECT_EQ(FolderNames(kProgramFolder), programBefore);
        // Once the fault is gone, the same install goes through whole.
        std::filesystem::remove_all(*MapWindowsPath(phoneFile));
        const InstallReport again = Install(m_data);
        ASSERT_EQ(again.error, ERROR_SUCCESS) << again.message;
        EXPECT_EQ(ReadMachineFile(u"C:\\WINDOWS\\system32\\QRN.xml"), "version 2");
        EXPECT_EQ(ReadMachineFile(phoneFile), "; phone numbers\r\n0409;555 0100\r\n");
        // Restores the two files the next case checks; QRNIDs.xml and QRNgray.tli stay at "version
        // 2", which no check reads.
        WriteData("QRN.xml", "<configuration/>");
        WriteData("QRNviv.TLI", "vivid");
        ASSERT_EQ(Install(m_data).error, ERROR_SUCCESS);
    }
}

TEST_F(InstallerTest, Refusals) {
    struct Case {
        const char* what;
        bool create;
        bool standardUser;
        bool dataExists;
        DWORD error;
    };
    const Case cases[] = {
        {"standard user", true, true, true, ERROR_ACCESS_DENIED},
        {"no machine", false, false, true, ERROR_PATH_NOT_FOUND},
        {"no data folder", true, false, false, ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh root for each case, so the "no machine" case finds nothing created.
        ScopedMachineRoot root;
        // The machine is created as an administrator and only then is the user switched, so the
        // standard-user case meets a created machine and fails on rights alone.
        SetStandardUser(false);
        if (c.create) CreateOrFail();
        SetStandardUser(c.standardUser);
        const InstallReport report = Install(c.dataExists ? m_data : root.path() / "absent");
        EXPECT_EQ(report.error, c.error);
        EXPECT_FALSE(report.message.empty());
        EXPECT_TRUE(report.installed.empty());
        // The path is checked on the host, so it holds even when the machine was never created.
        EXPECT_FALSE(std::filesystem::exists(root.path() / "C/WINDOWS/system32/QRN.xml"));
        SetStandardUser(false);
    }
}

TEST_F(InstallerTest, ShowListsFilesAndValues) {
    CreateOrFail();
    ASSERT_EQ(Install(m_data).error, ERROR_SUCCESS);
    std::ostringstream out;
    ShowMachine(out);
    const std::string text = out.str();
    for (const char* expected : {
             "  C:\\\n",
             "      system32\\\n        QRN.xml  (16 bytes)\n",
             "Varnel Photo Printer 770\\\n",
             "PhoneNum.txt  (",
             "  HKEY_LOCAL_MACHINE\\\n",
             "INSTALL_LANGUAGE  REG_DWORD  [4 bytes]  9 (0x00000009)\n",
             "VarnelStatusMonitor  REG_SZ  [124 bytes]  "
             "\"C:\\Program Files\\Varnel\\Varnel Photo Printer 770\\Vigilo.exe\"\n",
             "My Pictures  REG_SZ",
         })
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n--- in ---\n" << text;
}

}  // namespace
