// The printer's memory in its file: read back as it was stored, a file that
// is not a memory read as none, and a printer made again with the file has
// the phone list it was given before.
#include "Machine/devices/printer/PrinterMemory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "Machine/devices/printer/SimPrinter.h"
#include "Platform/base/LastError.h"
#include "Platform/devices/UsbPrint.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/ScopedMachineRoot.h"

namespace Printer {
namespace {

namespace fs = std::filesystem;

// Keeps the permission bits, setuid, setgid and sticky included, so a mode of 0600 compares
// directly.
mode_t Mode(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

TEST(PrinterMemory, TextReadsBackAsItWasStored) {
    // Round trips cover an empty list, a count without a list, a single empty entry, and entries
    // holding spaces, a tab and a newline. The newline survives because only the first newline
    // ends the count.
    const PrinterMemory cases[] = {
        {{}, 0},
        {{}, 3},
        {{""}, 1},
        {{"0409 555 0100", "", "0407\t555 0200", "line\nbreak"}, 7},
    };
    for (const auto& memory : cases) {
        const auto read = ParsePrinterMemory(FormatPrinterMemory(memory));
        ASSERT_TRUE(read) << FormatPrinterMemory(memory);
        EXPECT_EQ(read->phoneList, memory.phoneList);
        EXPECT_EQ(read->phoneListsStored, memory.phoneListsStored);
    }
}

TEST(PrinterMemory, TextThatIsNotAMemoryIsNone) {
    // Each text breaks one rule: no prefix, no newline, an empty count, a non-digit, characters
    // after the digits, a sign, a count beyond uint32_t, another leading word, an unterminated
    // last entry, and a second space before the count.
    for (const std::string_view text : {"", "stored", "stored \n", "stored 1", "stored x\n", "stored 1x\n",
                                        "stored -1\n", "stored 99999999999\n", "kept 1\nA;", "stored 1\nA;B",
                                        "stored  1\nA;"})
        EXPECT_FALSE(ParsePrinterMemory(text)) << text;
}

struct PrinterMemoryFileTest : ::testing::Test {
    ScopedMachineRoot root;
    fs::path file = root.path() / "devices" / "printer.memory";

    // What the host stores through the vendor SET request.
    static DWORD StorePhoneList(SimPrinter& printer, std::string_view entries) {
        // The request's 16-bit length, low byte first, counts the four leading bytes too. "0409
        // 555 0100;" is 14 bytes, so the length 18 is sent as 0x12, 0x00.
        const size_t length = 4 + entries.size();
        std::vector<uint8_t> command = {0x00, static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8),
                                        0x01};
        command.insert(command.end(), entries.begin(), entries.end());
        // Opens the printer by its default path and answers the request's error, so tests can see
        // a refusal.
        HANDLE h = CreateFileW(printer.DefaultPath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               0, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        uint8_t reply[16];
        DWORD returned = 0;
        const BOOL ok = DeviceIoControl(h, IOCTL_USBPRINT_VENDOR_SET_COMMAND, command.data(),
                                        static_cast<DWORD>(command.size()), reply, sizeof reply, &returned, nullptr);
        const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
        CloseHandle(h);
        return error;
    }
    // The printer reads the memory file once, when it is made, and writes the file on each list
    // stored.
    std::shared_ptr<SimPrinter> MakePrinter() {
        SimPrinterConfig config;
        config.memoryFile = file;
        auto printer = SimPrinter::Create(config);
        printer->Plug();
        return printer;
    }
};

TEST_F(PrinterMemoryFileTest, APrinterMadeAgainHasThePhoneListItWasGiven) {
    {
        auto printer = MakePrinter();
        EXPECT_EQ(printer->PhoneListsStored(), 0u);
        ASSERT_EQ(StorePhoneList(*printer, "0409 555 0100;"), ERROR_SUCCESS);
        ASSERT_EQ(StorePhoneList(*printer, "0409 555 0100;0407 555 0200;"), ERROR_SUCCESS);
        // Unplug resets the printer's connection, which holds a shared_ptr back to the printer, so
        // the printer can go when the scope ends.
        printer->Unplug();
    }
    // The printer's own: nobody else reads or replaces it.
    EXPECT_EQ(Mode(file), 0600u);
    // The folder was made by SavePrinterMemory with mode 0700.
    EXPECT_EQ(Mode(file.parent_path()), 0700u);
    // A new printer on the same file reads the second list and a count of two stores.
    auto again = MakePrinter();
    EXPECT_EQ(again->PhoneList(), (std::vector<std::string>{"0409 555 0100", "0407 555 0200"}));
    EXPECT_EQ(again->PhoneListsStored(), 2u);
    // An empty list is a list stored all the same.
    ASSERT_EQ(StorePhoneList(*again, ""), ERROR_SUCCESS);
    // Empty entries make a 4-byte request; the count still rises to 3, and the file then holds an
    // empty list.
    again->Unplug();
    again = MakePrinter();
    EXPECT_TRUE(again->PhoneList().empty());
    EXPECT_EQ(again->PhoneListsStored(), 3u);
    again->Unplug();
}

TEST_F(PrinterMemoryFileTest, AMemoryFileThatIsNotOneIsLeftAsItIsAndTheListIsNone) {
    // ParsePrinterMemory refuses this text, so the printer starts with no list and a count of 0.
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "not a printer's memory";
    auto printer = MakePrinter();
    EXPECT_TRUE(printer->PhoneList().empty());
    EXPECT_EQ(printer->PhoneListsStored(), 0u);
    printer->Unplug();
    // Nothing was stored, so the printer never wrote the file and its text is unchanged.
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "not a printer's memory");
}

TEST_F(PrinterMemoryFileTest, AListTheMemoryCannotKeepIsRefusedAndTheOldOneStays) {
    auto printer = MakePrinter();
    ASSERT_EQ(StorePhoneList(*printer, "0409 555 0100;"), ERROR_SUCCESS);
    // The memory's folder replaced by a file: nothing can be written there.
    fs::remove_all(file.parent_path());
    // With a file where the folder should be, mkdir reports EEXIST and the replacement fails, so
    // VendorSetLocked stalls the request before list or count change.
    std::ofstream(file.parent_path()) << "in the way";
    EXPECT_NE(StorePhoneList(*printer, "0407 555 0200;"), ERROR_SUCCESS);
    EXPECT_EQ(printer->PhoneList(), std::vector<std::string>{"0409 555 0100"});
    EXPECT_EQ(printer->PhoneListsStored(), 1u);
    printer->Unplug();
}

}  // namespace
}  // namespace Printer
