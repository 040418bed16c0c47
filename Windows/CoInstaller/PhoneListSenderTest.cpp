// The phone file read with the co-installer's line rules, the command built
// from it, and its way to the printer being installed and no other.
#include "Windows/CoInstaller/PhoneListSender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Platform/base/WinError.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/registry/Registry.h"
#include "Windows/CoInstaller/CoInstallerFlow.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Windows/CoInstaller/TestDevices.h"
#include "Windows/CoInstaller/TestRegistry.h"

namespace CoInstaller {
namespace {

using test::MakeTreePrinter;
using test::TreePrinter;

struct PhoneFileTest : ::testing::Test {
    ScopedMachineRoot root;
    std::u16string Write(const std::string& bytes) {
        std::ofstream(root.drive() / "PhoneNum.txt", std::ios::binary) << bytes;
        return u"C:\\PhoneNum.txt";
    }
};

TEST_F(PhoneFileTest, LineRules) {
    const std::string longLine(300, '7');
    std::string boundary(255, '1');  // CR the last byte of the first read, LF the first of the next
    boundary += "\r\n0409 2\r\n";
    // "0409 555 0100" CR LF "0407 555 0200" CR LF as UTF-16, as an editor saves it.
    std::string utf16("\xff\xfe", 2);
    for (char c : std::string("0409 555 0100\r\n0407 555 0200\r\n")) utf16 += std::string{c, '\0'};
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> kept;
    };
    const Case kCases[] = {
        {"sections, comments, entries stripped",
         "[Numbers]\r\n; order by phone\r\n0409 555 0100\r\n  0407\t555 0200 \t\r\n",
         {"0409 555 0100", "0407\t555 0200"}},
        {"';' between locale and number", "0409;555 0100\r\n0407 555 0200\r\n", {"0407 555 0200"}},
        {"'[' anywhere", "0409 [555] 0100\r\n", {}},
        {"no line end at the end", "0409 555 0100\r\n0407 555 0200", {"0409 555 0100", "0407 555 0200"}},
        {"blanks only: an empty entry; empty lines skipped", "\r\n   \r\n\r\n", {""}},
        // Only CR LF ends a line; a line glued from several by other line
        // ends is not text, so the printer gets none of it.
        {"bare LF is no line end", "0409 555 0100\n0407 555 0200\n", {}},
        {"bare CR is no line end", "0409 555 0100\r0407 555 0200\r", {}},
        {"UTF-16 with its byte order mark", utf16, {}},
        {"control characters and NUL skip their line only",
         "0409 555\x1b 0100\r\n0409 555\x7f\r\n0409 5" + std::string(1, '\0') + " 0\r\n0407\t555 0200\r\n",
         {"0407\t555 0200"}},
        {"code page text stays", "040C 01 \xe9t\xe9\r\n", {"040C 01 \xe9t\xe9"}},
        {"a line longer than one read stays one line", longLine + "\r\n1\r\n", {longLine, "1"}},
        {"no longer than the order dialogs show", std::string(1023, '8') + "\r\n" + std::string(1024, '9') + "\r\n",
         {std::string(1023, '8')}},
        {"CR LF across two reads", boundary, {std::string(255, '1'), "0409 2"}},
        {"empty file", "", {}},
    };
    for (const auto& c : kCases) EXPECT_EQ(ReadPhoneNumbers(Write(c.file)), c.kept) << c.what;
}

TEST_F(PhoneFileTest, MissingFileThrowsTheOpensError) {
    try {
        ReadPhoneNumbers(u"C:\\none.txt");
        ADD_FAILURE() << "no exception";
    } catch (const WindowsException& e) {
        EXPECT_EQ(e.Code(), ERROR_FILE_NOT_FOUND);
        EXPECT_STREQ(e.what(), "Unable to open phone numbers file.");
    }
}

TEST(PhoneListCommand, Layout) {
    const auto two = BuildPhoneListCommand({"0409 555 0100", "0407\t555 0200"});
    EXPECT_EQ(two.length(), 32);
    EXPECT_EQ(std::vector<uint8_t>(two.bytes().begin(), two.bytes().begin() + 4),
              (std::vector<uint8_t>{0x00, 0x20, 0x00, 0x01}));
    EXPECT_EQ(std::string(two.bytes().begin() + 4, two.bytes().end()), "0409 555 0100;0407\t555 0200;");
    EXPECT_EQ(BuildPhoneListCommand({}).bytes(), (std::vector<uint8_t>{0x00, 0x04, 0x00, 0x01}));
    EXPECT_EQ(BuildPhoneListCommand({""}).bytes(), (std::vector<uint8_t>{0x00, 0x05, 0x00, 0x01, ';'}));
}

TEST(PhoneListCommand, TooLongAListKeepsWholeEntriesThatFit) {
    // 700 entries of 99 bytes and ';': 70,000 bytes of payload.
    const std::vector<std::string> lines(700, std::string(99, '5'));
    const auto command = BuildPhoneListCommand(lines);
    EXPECT_EQ(command.length(), 4 + 655 * 100);
    EXPECT_EQ(command.bytes().back(), ';');
}

struct SendTest : PhoneFileTest {
    TreePrinter other = MakeTreePrinter(0x04B8, 0x0005, u"X9", 1);
    TreePrinter second = MakeTreePrinter(0x7A51, 0x6C02, u"B2", 2);
    TreePrinter installed = MakeTreePrinter(0x7A51, 0x6C02, u"A1", 3);
    std::vector<DeviceNodeRecord> tree = test::TreeOf({other, second, installed});
    HDEVINFO set = SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_PRINTER, nullptr);
    int claims = 0;
    // A claim that is always granted and counted.
    std::function<bool()> Claim() {
        return [this] { return ++claims, true; };
    }

    void SetUp() override {
        SetDeviceTreeSource([this](std::vector<DeviceNodeRecord>& nodes) {
            nodes = tree;
            return DWORD{ERROR_SUCCESS};
        });
    }
    void TearDown() override {
        SetupDiDestroyDeviceInfoList(set);
        SetDeviceTreeSource({});
        for (const auto* p : {&other, &second, &installed}) UnregisterDeviceEndpoint(p->path);
    }
    InstalledDevice Device(const std::u16string& id) {
        SP_DEVINFO_DATA data{sizeof data, {}, 0, 0};
        EXPECT_TRUE(SetupDiOpenDeviceInfoW(set, id.c_str(), nullptr, 0, &data));
        return InstalledDevice(data);
    }
};

TEST_F(SendTest, OnlyTheInstalledPrinterGetsTheList) {
    const auto file = Write("0409 555 0100\r\n");
    EXPECT_EQ(SendPhoneListToPrinter(Device(installed.functionId), file, Claim()), ERROR_SUCCESS);
    EXPECT_EQ(claims, 1);
    ASSERT_EQ(installed.endpoint->commands.size(), 1u);
    const std::string expected("\x00\x12\x00\x01" "0409 555 0100;", 18);
    EXPECT_EQ(std::string(installed.endpoint->commands[0].begin(), installed.endpoint->commands[0].end()), expected);
    EXPECT_TRUE(other.endpoint->commands.empty());
    EXPECT_TRUE(second.endpoint->commands.empty());
    EXPECT_FALSE(installed.endpoint->open);
}

TEST_F(SendTest, FailuresOnTheWay) {
    const auto file = Write("0409 555 0100\r\n");
    // A device of another maker is not this printer: nothing is sent or claimed.
    EXPECT_EQ(SendPhoneListToPrinter(Device(other.functionId), file, Claim()), ERROR_DEV_NOT_EXIST);
    // No phone file: nothing is sent, and the printer is not opened.
    EXPECT_EQ(SendPhoneListToPrinter(Device(installed.functionId), u"C:\\none.txt", Claim()), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(installed.endpoint->opens, 0);
    // The printer is held by another handle.
    installed.endpoint->open = true;
    EXPECT_EQ(SendPhoneListToPrinter(Device(installed.functionId), file, Claim()), ERROR_SHARING_VIOLATION);
    installed.endpoint->open = false;
    EXPECT_EQ(claims, 0);
    EXPECT_TRUE(installed.endpoint->commands.empty());
    // A claim refused: the printer is left as it was.
    EXPECT_EQ(SendPhoneListToPrinter(Device(installed.functionId), file, [] { return false; }), ERROR_SUCCESS);
    EXPECT_TRUE(installed.endpoint->commands.empty());
    EXPECT_FALSE(installed.endpoint->open);
    // A refused command goes past as the integer -1, its send claimed.
    installed.endpoint->refuse = true;
    EXPECT_THROW(SendPhoneListToPrinter(Device(installed.functionId), file, Claim()), int);
    EXPECT_EQ(claims, 1);
}

// The finish-install as the device installer calls it, on a machine whose
// Run value names the program folder that holds the phone file.
struct FirstSendTest : SendTest {
    void SetUp() override {
        SendTest::SetUp();
        SetStandardUser(false);
        std::filesystem::create_directories(root.drive() / "Program Files" / "V");
        test::SetRunValue(REG_SZ, u"\"C:\\Program Files\\V\\Vigilo.exe\"");
    }
    void WritePhoneFile() {
        std::ofstream(root.drive() / "Program Files" / "V" / "PhoneNum.txt", std::ios::binary) << "0409 555 0100\r\n";
    }
    DWORD FinishInstall(const std::u16string& id) {
        SP_DEVINFO_DATA data{sizeof data, {}, 0, 0};
        EXPECT_TRUE(SetupDiOpenDeviceInfoW(set, id.c_str(), nullptr, 0, &data));
        COINSTALLER_CONTEXT_DATA context{FALSE, NO_ERROR, nullptr};
        return HandleDeviceInstall(DIF_NEWDEVICEWIZARD_FINISHINSTALL, set, &data, &context);
    }
    static bool UserPromptedSet() { return test::UserPrompted().value_or(0) != 0; }
};

TEST_F(FirstSendTest, TheListWaitsForASendToThePrinterOfTheModel) {
    WritePhoneFile();
    // Another maker's printer installed first: nothing to send it, nothing spent.
    EXPECT_EQ(FinishInstall(other.functionId), NO_ERROR);
    EXPECT_FALSE(UserPromptedSet());
    EXPECT_TRUE(other.endpoint->commands.empty());
    // The printer held by another handle: no send was tried.
    installed.endpoint->open = true;
    EXPECT_EQ(FinishInstall(installed.functionId), NO_ERROR);
    installed.endpoint->open = false;
    EXPECT_FALSE(UserPromptedSet());
    // The printer of the model gets it, once per machine.
    EXPECT_EQ(FinishInstall(installed.functionId), NO_ERROR);
    EXPECT_TRUE(UserPromptedSet());
    EXPECT_EQ(installed.endpoint->commands.size(), 1u);
    EXPECT_EQ(FinishInstall(second.functionId), NO_ERROR);
    EXPECT_EQ(FinishInstall(installed.functionId), NO_ERROR);
    EXPECT_EQ(installed.endpoint->commands.size(), 1u);
    EXPECT_TRUE(second.endpoint->commands.empty());
}

TEST_F(FirstSendTest, AFolderWithoutThePhoneFileSpendsNothing) {
    // The Run value names a folder without the phone file.
    EXPECT_EQ(FinishInstall(installed.functionId), NO_ERROR);
    EXPECT_FALSE(UserPromptedSet());
    EXPECT_EQ(installed.endpoint->opens, 0);
    // Mended, the next installation sends the list.
    WritePhoneFile();
    EXPECT_EQ(FinishInstall(installed.functionId), NO_ERROR);
    EXPECT_TRUE(UserPromptedSet());
    EXPECT_EQ(installed.endpoint->commands.size(), 1u);
}

TEST_F(FirstSendTest, ARefusedSendIsNotTriedAgain) {
    WritePhoneFile();
    installed.endpoint->refuse = true;
    EXPECT_EQ(FinishInstall(installed.functionId), NO_ERROR);
    EXPECT_TRUE(UserPromptedSet());
    installed.endpoint->refuse = false;
    EXPECT_EQ(FinishInstall(installed.functionId), NO_ERROR);
    EXPECT_EQ(installed.endpoint->commands.size(), 1u);
}

// Installations at once: the flag's test-and-set lets one of them send.
TEST_F(FirstSendTest, OneOfManyCallersAtOnceSetsTheFlag) {
    constexpr int kRounds = 50;
    constexpr int kCallers = 4;
    for (int round = 0; round < kRounds; ++round) {
        test::ForgetUserPrompted();
        std::atomic<int> ready{0}, winners{0};
        std::vector<std::thread> callers;
        for (int i = 0; i < kCallers; ++i)
            callers.emplace_back([&] {
                for (++ready; ready < kCallers;) std::this_thread::yield();
                winners += TestAndSetUserPrompted();
            });
        for (auto& caller : callers) caller.join();
        ASSERT_EQ(winners, 1) << "round " << round;
    }
}

}  // namespace
}  // namespace CoInstaller
