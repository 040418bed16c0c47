// The phone file read with the co-installer's line rules, the command built
// from it, and its way to the printer being installed and no other.
#include "Windows/CoInstaller/PhoneListSender.h"

#include <gtest/gtest.h>

#include <fstream>

#include "Platform/base/WinError.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Windows/CoInstaller/TestDevices.h"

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
        {"bare LF is no line end", "0409 555 0100\n0407 555 0200\n", {"0409 555 0100\n0407 555 0200\n"}},
        {"a line longer than one read stays one line", longLine + "\r\n1\r\n", {longLine, "1"}},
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
    EXPECT_EQ(SendPhoneListToPrinter(Device(installed.functionId), file), ERROR_SUCCESS);
    ASSERT_EQ(installed.endpoint->commands.size(), 1u);
    const std::string expected("\x00\x12\x00\x01" "0409 555 0100;", 18);
    EXPECT_EQ(std::string(installed.endpoint->commands[0].begin(), installed.endpoint->commands[0].end()), expected);
    EXPECT_TRUE(other.endpoint->commands.empty());
    EXPECT_TRUE(second.endpoint->commands.empty());
    EXPECT_FALSE(installed.endpoint->open);
}

TEST_F(SendTest, FailuresOnTheWay) {
    const auto file = Write("0409 555 0100\r\n");
    // A device of another maker is not this printer: nothing is sent.
    EXPECT_EQ(SendPhoneListToPrinter(Device(other.functionId), file), ERROR_DEV_NOT_EXIST);
    // No phone file: nothing is sent, and the printer is closed again.
    EXPECT_EQ(SendPhoneListToPrinter(Device(installed.functionId), u"C:\\none.txt"), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(installed.endpoint->open);
    // The printer is held by another handle.
    installed.endpoint->open = true;
    EXPECT_EQ(SendPhoneListToPrinter(Device(installed.functionId), file), ERROR_SHARING_VIOLATION);
    installed.endpoint->open = false;
    EXPECT_TRUE(installed.endpoint->commands.empty());
    // A refused command goes past as the integer -1.
    installed.endpoint->refuse = true;
    EXPECT_THROW(SendPhoneListToPrinter(Device(installed.functionId), file), int);
}

}  // namespace
}  // namespace CoInstaller
