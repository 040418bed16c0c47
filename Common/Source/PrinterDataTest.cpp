/*
 * Tests PrinterData against a spooler and a registry that run in this process, reached through the
 * same Winspool and registry calls that PrinterData makes. The fixture puts a SpoolerService
 * behind a SpoolerServer and an in-process transport, adds one printer, and installs the model
 * files under the system directory, so that LoadConfiguration and the colour-choice fallback can
 * find a model. Mirror reads a value's registry copy directly, without the spooler. AnswerLive
 * makes the spooler answer one value name with given text, which is how the tests force a 122
 * refusal and the registry fallback. The tests check each return code exactly, including which
 * Win32 error an accessor passes on or replaces with -1, and whether an output is left alone,
 * zeroed or written.
 */
#include "Common/Headers/PrinterData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "Machine/spooler/SpoolerServer.h"
#include "Machine/spooler/SpoolerService.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"
#include "Platform/ipc/IpcInProcessTransport.h"
#include "Platform/registry/Registry.h"
#include "Platform/spooler/SpoolerClient.h"
#include "Platform/spooler/Winspool.h"

namespace {

// The printer name is also its key name under Printers, from which both Mirror and the fallback
// build their paths.
constexpr char16_t kPrinter[] = u"Varnel Photo Printer 770";
// Its MFG and MDL fields name the model described by the shipped files, so LoadConfiguration
// succeeds with it, while a different MDL is not found. It is also shorter than 254 characters, so
// it fits the fixed-size text buffers.
constexpr char kDeviceId[] = "MFG:Varnel;MDL:Photo Printer 770;CMD:QRN;CLS:PRINTER;PHD:H770A;CCP:1;PUR:37;SER:A1B2C3;";
// Directory from which the shipped QRN.xml and QRNIDs.xml are read.
const std::filesystem::path kDataDir = QRN_DATA_DIR;

// The driver data of one printer on a spooler running in this process, with
// the model files of the system directory installed.
class PrinterDataTest : public ::testing::Test {
protected:
    // The order matters: the server is built on the service and the transport on the server, and
    // the printer and model files must exist before a test opens anything.
    void SetUp() override {
        // Every test starts as a user with full access; a test that switches to a standard user is
        // switched back in TearDown.
        SetStandardUser(false);
        m_service = std::make_unique<SpoolerService>();
        m_server = std::make_unique<SpoolerServer>(*m_service);
        SetSpoolerTransport(std::make_shared<IpcInProcessTransport>(*m_server));
        AddPrinter(kPrinter);
        InstallModelFiles(ReadFile(kDataDir / "QRN.xml"));
    }
    void TearDown() override {
        SetStandardUser(false);
        // The transport is cleared here so that no spooler call can reach the server once the
        // members are destroyed, the server before the service.
        SetSpoolerTransport(nullptr);
    }

    // The name is taken by value because pPrinterName needs a non-const pointer, which data() of a
    // local string gives, and all three strings outlive the AddPrinterW call. ASSERT_NE returns
    // from this helper only; the calling test goes on.
    void AddPrinter(std::u16string name) {
        std::u16string port = u"USB001", driver = u"Varnel 770";
        PRINTER_INFO_2W info{};
        info.pPrinterName = name.data();
        info.pPortName = port.data();
        info.pDriverName = driver.data();
        // AddPrinterW returns an open handle, which is closed at once; each test opens its own.
        HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(h, nullptr);
        ClosePrinter(h);
    }
    static std::string ReadFile(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteSystemFile(std::u16string_view name, const std::string& text) {
        // The Windows path is mapped to a host path so std::filesystem can write the file; the
        // path test shows that the system directory seen by the code under test is
        // C:\WINDOWS\system32.
        auto host = *MapWindowsPath(u"C:\\WINDOWS\\system32\\" + std::u16string(name));
        std::filesystem::create_directories(host.parent_path());
        std::ofstream(host, std::ios::binary) << text;
    }
    // Only the model file varies between tests; the IDs file is always the shipped one.
    static void InstallModelFiles(const std::string& modelFile) {
        WriteSystemFile(u"QRN.xml", modelFile);
        WriteSystemFile(u"QRNIDs.xml", ReadFile(kDataDir / "QRNIDs.xml"));
    }
    // What the registry mirror holds for a value: type and bytes.
    static std::pair<DWORD, std::vector<uint8_t>> Mirror(std::u16string_view printer, const char16_t* value) {
        // This is the same path that PrinterData's fallback builds, so the mirror can be checked
        // without going through the spooler.
        const std::u16string path =
            u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\" + std::u16string(printer) + u"\\PrinterDriverData";
        HKEY key = nullptr;
        std::vector<uint8_t> bytes(4096);
        DWORD type = 0, size = static_cast<DWORD>(bytes.size());
        // Any failure returns type 0 and no bytes, so a missing key and a missing value look the
        // same.
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
        const LSTATUS rc = RegQueryValueExW(key, value, nullptr, &type, bytes.data(), &size);
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS) return {};
        // The bytes are cut to the size the registry reported, so an empty REG_SZ comes back as
        // zero bytes.
        bytes.resize(size);
        return {type, bytes};
    }
    // The language monitor's live answer for one value name.
    void AnswerLive(std::u16string_view printer, std::u16string value, std::u16string answer) {
        // The lambda captures copies of value and answer, so it outlives this call. It copies as
        // much of the answer as fits, but reports the whole size, so an answer longer than the
        // caller's buffer makes the spooler refuse with 122, as the fallback tests below rely on.
        m_service->SetPrinterDataHook(printer, [value, answer](std::u16string_view name, std::span<BYTE> out,
                                                               DWORD& returned) {
            // Only the one value name is answered; the hook returns false for any other name.
            if (name != value) return false;
            const size_t bytes = answer.size() * sizeof(char16_t);
            std::memcpy(out.data(), answer.data(), std::min(bytes, out.size()));
            returned = static_cast<DWORD>(bytes);
            return true;
        });
    }

    // Declared first, so it is constructed before the spooler members and destroyed after them.
    ScopedMachineRoot m_root;
    std::unique_ptr<SpoolerService> m_service;
    std::unique_ptr<SpoolerServer> m_server;
};

// PrinterData opens the printer by name and keeps a null handle when both attempts fail; each
// accessor must then fail, and only those that always write their output may touch it.
TEST_F(PrinterDataTest, APrinterThatCannotBeOpenedMakesEveryOperationFail) {
    PrinterData data(u"No such printer");
    EXPECT_EQ(data.GetHandle(), nullptr);
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(data.GetDeviceId(buffer, sizeof buffer), -1);
    // GetText zeroes the caller's buffer before reading, so even a failure leaves an empty string.
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '\0'));  // zeroed, nothing read
    int value = 7;
    EXPECT_EQ(data.GetRibbonState(&value), -1);
    // With no handle, reading the stored choice fails and so does the model fallback, which needs
    // a device ID, so the result is -1.
    EXPECT_EQ(data.GetCcIndex(&value), -1);
    EXPECT_EQ(data.GetShowStatus(&value), -1);
    EXPECT_EQ(value, 7);
    int pages = 7;
    EXPECT_EQ(data.GetCurJobPagesPrinted(&pages), -1);
    EXPECT_EQ(pages, 0);  // read from a zeroed buffer whatever the result
    EXPECT_EQ(data.SetShowStatus(1), -1);
    EXPECT_EQ(data.SetDeviceId("x"), -1);
    EXPECT_EQ(data.DeleteValue(u"SHOW_STATUS"), -1);
    BYTE raw[4];
    EXPECT_EQ(data.GetValue(u"SHOW_STATUS", raw, 4), -1);
    PrinterConfiguration config;
    EXPECT_FALSE(data.LoadConfiguration(config));
}

// The handle is open here, so each -1 comes from the null or empty output alone: a zero-size text
// buffer is refused just like a null one, and the loop calls each number getter through a member
// pointer with a null output.
TEST_F(PrinterDataTest, NullOutputsGiveMinusOne) {
    PrinterData data(kPrinter);
    ASSERT_NE(data.GetHandle(), nullptr);
    EXPECT_EQ(data.GetDeviceId(nullptr, 10), -1);
    char one[1] = {'x'};
    EXPECT_EQ(data.GetCcFilter(one, 0), -1);
    for (auto get : {&PrinterData::GetCcIndex, &PrinterData::GetCcDevTesting, &PrinterData::GetShowStatus,
                     &PrinterData::GetRibbonState, &PrinterData::GetImageSize, &PrinterData::GetCurJobPagesPrinted})
        EXPECT_EQ((data.*get)(nullptr), -1);
    EXPECT_EQ(data.SetCcFilterData(nullptr), -1);
    // GetValue checks the handle first and then the buffer; the handle is valid here, so -1 comes
    // from the null buffer.
    EXPECT_EQ(data.GetValue(u"DEVICE_ID", nullptr, 0), -1);
}

TEST_F(PrinterDataTest, TextsAreStoredWideWithoutATerminator) {
    PrinterData data(kPrinter);
    // The ID has 20 characters: 11 in "MFG:Varnel;", 4 in "DES:", then "Caf", the byte 0xE9 at
    // index 18, and ";". That byte is above 0x7F and must survive the round trip to wide
    // characters and back.
    ASSERT_EQ(data.SetDeviceId("MFG:Varnel;DES:Caf\xE9;"), 0);
    auto [type, bytes] = Mirror(kPrinter, u"DEVICE_ID");
    EXPECT_EQ(type, REG_SZ);
    ASSERT_EQ(bytes.size(), 2u * 20u);  // twice the characters, no terminator
    EXPECT_EQ(bytes[2 * 18], 0xE9);     // each byte became the character of the same value
    EXPECT_EQ(bytes[2 * 18 + 1], 0x00);
    char back[64];
    ASSERT_EQ(data.GetDeviceId(back, sizeof back), 0);
    EXPECT_STREQ(back, "MFG:Varnel;DES:Caf\xE9;");

    for (auto [set, get] : {std::pair{&PrinterData::SetCcFilter, &PrinterData::GetCcFilter},
                            std::pair{&PrinterData::SetCcFilterData, &PrinterData::GetCcFilterData}}) {
        // Setting a text and then the empty text checks that an empty value reads back as an empty
        // string, not as the earlier value.
        ASSERT_EQ((data.*set)("QRNDynCC.dll"), 0);
        char text[32];
        EXPECT_EQ((data.*get)(text, sizeof text), 0);
        EXPECT_STREQ(text, "QRNDynCC.dll");
        ASSERT_EQ((data.*set)(""), 0);
        EXPECT_EQ((data.*get)(text, sizeof text), 0);
        EXPECT_STREQ(text, "");
    }
    // The empty text is stored as a value of zero bytes.
    EXPECT_EQ(Mirror(kPrinter, u"CC_FILTER").second.size(), 0u);
}

TEST_F(PrinterDataTest, TextReadsAreCutToTheBufferAndToTheValueBuffer) {
    PrinterData data(kPrinter);
    struct Case {
        size_t length;  // characters stored
        int size;       // the caller's buffer
        int result;
        size_t read;    // characters that arrive
    };
    // GetText reads through a 450-character (900-byte) value buffer and then copies at most size -
    // 1 characters. Stored 449 with size 255 gives 254 characters. Stored 450 fills the value
    // buffer with no terminator and is still read as 450. Stored 451 is 902 bytes, which both the
    // spooler and the registry fallback refuse, so the result is 122 with an empty text.
    const Case cases[] = {
        {0, 1, 0, 0},       {0, 255, 0, 0},     {449, 1, 0, 0},     {449, 255, 0, 254}, {449, 450, 0, 449},
        {449, 900, 0, 449}, {450, 255, 0, 254}, {450, 451, 0, 450}, {450, 900, 0, 450},  // fills the value buffer
        {451, 900, ERROR_INSUFFICIENT_BUFFER, 0},                                         // longer than the mirror read too
    };
    for (const auto& c : cases) {
        std::string stored(c.length, 'a');
        // Cycling through the letters makes a wrong cut point show up in the compared substring.
        for (size_t i = 0; i < c.length; ++i) stored[i] = static_cast<char>('a' + i % 26);
        ASSERT_EQ(data.SetDeviceId(stored.c_str()), 0);
        // Eight guard bytes past size show that the accessor writes nothing beyond size.
        std::vector<char> buffer(static_cast<size_t>(c.size) + 8, 'x');
        EXPECT_EQ(data.GetDeviceId(buffer.data(), c.size), c.result) << c.length << "/" << c.size;
        EXPECT_EQ(std::string(buffer.data()), stored.substr(0, c.read)) << c.length << "/" << c.size;
        // The whole buffer is zeroed past the text; nothing beyond it is touched.
        for (int i = static_cast<int>(c.read); i < c.size; ++i) ASSERT_EQ(buffer[i], '\0') << i;
        EXPECT_EQ(buffer[static_cast<size_t>(c.size)], 'x');
    }
}

TEST_F(PrinterDataTest, NumbersReadAndWriteAsDwords) {
    PrinterData data(kPrinter);
    struct Accessor {
        int (PrinterData::*set)(int);
        int (PrinterData::*get)(int*);
        const char16_t* name;
    };
    const Accessor accessors[] = {
        {&PrinterData::SetCcIndex, &PrinterData::GetCcIndex, u"CC_INDEX"},
        {&PrinterData::SetCcDevTesting, &PrinterData::GetCcDevTesting, u"CC_DEV_TESTING"},
        {&PrinterData::SetShowStatus, &PrinterData::GetShowStatus, u"SHOW_STATUS"},
        {&PrinterData::SetRibbonState, &PrinterData::GetRibbonState, u"RIBBON_STATE"},
        {&PrinterData::SetImageSize, &PrinterData::GetImageSize, u"IMAGE_SIZE"},
    };
    // Each setter stores its number as a 4-byte REG_DWORD, whose mirror bytes are little-endian,
    // and the matching getter reads the same number back.
    for (const auto& a : accessors) {
        ASSERT_EQ((data.*a.set)(3), 0);
        auto [type, bytes] = Mirror(kPrinter, a.name);
        EXPECT_EQ(type, REG_DWORD);
        EXPECT_EQ(bytes, (std::vector<uint8_t>{3, 0, 0, 0}));
        int value = 0;
        EXPECT_EQ((data.*a.get)(&value), 0);
        EXPECT_EQ(value, 3);
        EXPECT_EQ(data.DeleteValue(a.name), 0);
    }
}

TEST_F(PrinterDataTest, ANumberOfTheWrongTypeOrSizeIsAFailure) {
    PrinterData data(kPrinter);
    struct Stored {
        const char* what;
        DWORD type;
        std::vector<uint8_t> bytes;
        DWORD error;
    };
    // There are three wrong shapes. Two bytes of REG_DWORD are read but have the wrong size,
    // giving ERROR_INVALID_DATA. Eight bytes do not fit the 4-byte read, so the spooler and the
    // registry both refuse with 122. A 4-byte REG_SZ fits but has the wrong type, giving
    // ERROR_INVALID_DATA again.
    const Stored stored[] = {
        {"two bytes", REG_DWORD, {3, 0}, ERROR_INVALID_DATA},
        {"eight bytes", REG_BINARY, {3, 0, 0, 0, 0, 0, 0, 0}, ERROR_INSUFFICIENT_BUFFER},
        {"a text", REG_SZ, {'3', 0, 0, 0}, ERROR_INVALID_DATA},
    };
    for (const auto& s : stored) {
        SCOPED_TRACE(s.what);
        for (const char16_t* name : {u"RIBBON_STATE", u"IMAGE_SIZE", u"SHOW_STATUS", u"CC_DEV_TESTING", u"CC_INDEX"})
            ASSERT_EQ(data.SetValue(name, s.type, s.bytes.data(), static_cast<DWORD>(s.bytes.size())), 0);
        int value = 0x7f7f7f7f;
        EXPECT_EQ(data.GetRibbonState(&value), static_cast<int>(s.error));
        EXPECT_EQ(data.GetImageSize(&value), static_cast<int>(s.error));
        // GetShowStatus turns any failure into -1.
        EXPECT_EQ(data.GetShowStatus(&value), -1);
        EXPECT_EQ(value, 0x7f7f7f7f);  // nothing of the value leaks into the output
        // GetCcDevTesting writes its local 0 whatever the read returns.
        EXPECT_EQ(data.GetCcDevTesting(&value), static_cast<int>(s.error));
        EXPECT_EQ(value, 0);
        // The colour choice falls back to the model's default table.
        ASSERT_EQ(data.SetDeviceId(kDeviceId), 0);
        value = 7;
        EXPECT_EQ(data.GetCcIndex(&value), 0);
        EXPECT_EQ(value, 0);
    }
}

// With nothing stored, the spooler returns ERROR_FILE_NOT_FOUND, and each reader either passes it
// on or maps it in its own way.
TEST_F(PrinterDataTest, AbsentNumbersFollowEachReadersRule) {
    PrinterData data(kPrinter);
    int value = 42;
    EXPECT_EQ(data.GetShowStatus(&value), -1);  // any failure: -1, output untouched
    EXPECT_EQ(value, 42);
    EXPECT_EQ(data.GetCcDevTesting(&value), static_cast<int>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(value, 0);  // starts at 0 and is always stored
    value = 42;
    EXPECT_EQ(data.GetRibbonState(&value), static_cast<int>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(data.GetImageSize(&value), static_cast<int>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(value, 42);
    // GetCurJobPagesPrinted passes the error on but still writes 0.
    EXPECT_EQ(data.GetCurJobPagesPrinted(&value), static_cast<int>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(data.DeleteValue(u"RIBBON_STATE"), static_cast<int>(ERROR_FILE_NOT_FOUND));
}

TEST_F(PrinterDataTest, PagesPrintedComeLiveFromTheLanguageMonitor) {
    PrinterData data(kPrinter);
    struct Case {
        std::u16string answer;
        int pages;
    };
    // Page counts come from the monitor as text and are read as a leading decimal number. "2\0"
    // stops at the null, "12abc" stops at the letter, "abc" gives 0, a leading blank is skipped,
    // and anything past INT_MAX ends at 2147483647. 400 ones fill the 800-byte buffer exactly,
    // with no terminator, and are still clamped.
    const Case cases[] = {{std::u16string(u"2\0", 2), 2}, {u"12abc", 12}, {u"abc", 0}, {u" 7", 7},
                          {u"99999999999", 2147483647}, {std::u16string(400, u'1'), 2147483647}};
    for (const auto& c : cases) {
        AnswerLive(kPrinter, u"CUR_JOB_PAGES_PRINTED", c.answer);
        int pages = -5;
        EXPECT_EQ(data.GetCurJobPagesPrinted(&pages), 0);
        EXPECT_EQ(pages, c.pages);
    }
}

TEST_F(PrinterDataTest, ARefusalFor122ReadsTheRegistryMirror) {
    PrinterData data(kPrinter);
    ASSERT_EQ(data.SetDeviceId(kDeviceId), 0);
    // The monitor's live answer is longer than the reader's buffer: the
    // spooler refuses with 122 and the stored value comes from the mirror.
    AnswerLive(kPrinter, u"DEVICE_ID", std::u16string(600, u'Z'));
    // 900 bytes is the size GetText reads with, so this direct call shows what the spooler does
    // with PrinterData's own read: 600 characters are 1200 bytes.
    BYTE raw[900];
    DWORD needed = 0;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_READ};
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(kPrinter, &h, &defaults));
    EXPECT_EQ(GetPrinterDataW(h, u"DEVICE_ID", nullptr, raw, sizeof raw, &needed), ERROR_INSUFFICIENT_BUFFER);
    ClosePrinter(h);
    char text[255];
    EXPECT_EQ(data.GetDeviceId(text, sizeof text), 0);
    EXPECT_STREQ(text, kDeviceId);

    // A mirror that is too short for the buffer as well: the caller sees 122.
    ASSERT_EQ(data.SetValue(u"DEVICE_ID", REG_SZ, reinterpret_cast<const BYTE*>(std::u16string(700, u'a').data()),
                            1400),
              0);
    EXPECT_EQ(data.GetDeviceId(text, sizeof text), static_cast<int>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_STREQ(text, "");
    // No mirror at all: 122 too.
    HKEY printers = nullptr;
    // Removing PrinterDriverData leaves the fallback no key to open.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                            u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Varnel Photo Printer 770", 0,
                            KEY_ALL_ACCESS, &printers),
              ERROR_SUCCESS);
    // Only the deletion runs inside RegistryActAsSystemOnThisThread; it is switched off again
    // before the read.
    RegistryActAsSystemOnThisThread(true);
    EXPECT_EQ(RegDeleteKeyW(printers, u"PrinterDriverData"), ERROR_SUCCESS);
    RegistryActAsSystemOnThisThread(false);
    RegCloseKey(printers);
    EXPECT_EQ(data.GetDeviceId(text, sizeof text), static_cast<int>(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(PrinterDataTest, TheWholeDeviceIdIsReadHoweverLong) {
    PrinterData data(kPrinter);
    // The serial number last, beyond any fixed buffer of the readers.
    const std::string longId = "MFG:Varnel;MDL:Photo Printer 770;DES:" + std::string(600, 'd') + ";SER:VPP7700001234;";
    struct Case {
        const char* where;
        bool live;
    };
    for (const Case c : {Case{"stored", false}, Case{"answered live", true}}) {
        SCOPED_TRACE(c.where);
        ASSERT_EQ(data.SetDeviceId(longId.c_str()), 0);
        if (c.live) AnswerLive(kPrinter, u"DEVICE_ID", std::u16string(longId.begin(), longId.end()) + u"PUR:4;");
        // The text starts non-empty to check that it is replaced, not appended to.
        std::string text = "left over";
        ASSERT_EQ(data.GetDeviceId(text), 0);
        EXPECT_EQ(text, c.live ? longId + "PUR:4;" : longId);
    }
    // The model is found, though its device ID is longer than 254 characters.
    PrinterConfiguration config;
    // The hook still answers the live ID here, so the model is found from the 662-character ID.
    EXPECT_TRUE(data.LoadConfiguration(config));

    std::string text = "left over";
    PrinterData none(u"No such printer");
    // A printer that cannot be opened gives -1 and a cleared text.
    EXPECT_EQ(none.GetDeviceId(text), -1);
    EXPECT_EQ(text, "");
}

// The '/' in the name stops the fallback from building a registry path, even though this name's
// mirror key exists, so the refused live read stays 122.
TEST_F(PrinterDataTest, ANameWithAPathSeparatorTakesNoFallback) {
    const std::u16string name = u"Desk/Photo";
    AddPrinter(name);
    PrinterData data(name.c_str());
    ASSERT_EQ(data.SetDeviceId(kDeviceId), 0);
    ASSERT_EQ(Mirror(name, u"DEVICE_ID").first, REG_SZ);  // the mirror is there
    AnswerLive(name, u"DEVICE_ID", std::u16string(600, u'Z'));
    char text[255];
    EXPECT_EQ(data.GetDeviceId(text, sizeof text), static_cast<int>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_STREQ(text, "");
}

TEST_F(PrinterDataTest, AStandardUserReadsEverythingAndWritesNothing) {
    {
        // The values are written in an inner scope so the full-access handle is closed before the
        // switch to a standard user.
        PrinterData admin(kPrinter);
        ASSERT_EQ(admin.SetDeviceId(kDeviceId), 0);
        ASSERT_EQ(admin.SetShowStatus(1), 0);
    }
    SetStandardUser(true);
    // As a standard user, the full-access open fails and the constructor falls back to read-only
    // access.
    PrinterData data(kPrinter);
    ASSERT_NE(data.GetHandle(), nullptr);  // the read-only handle
    char text[255];
    EXPECT_EQ(data.GetDeviceId(text, sizeof text), 0);
    EXPECT_STREQ(text, kDeviceId);
    int show = 0;
    EXPECT_EQ(data.GetShowStatus(&show), 0);
    EXPECT_EQ(show, 1);
    // Writes and deletions through the read-only handle are refused with ERROR_ACCESS_DENIED,
    // which the accessors pass on.
    EXPECT_EQ(data.SetShowStatus(0), static_cast<int>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(data.SetDeviceId("MFG:x;"), static_cast<int>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(data.DeleteValue(u"SHOW_STATUS"), static_cast<int>(ERROR_ACCESS_DENIED));
    // The fallback reads HKLM, which a standard user may read.
    AnswerLive(kPrinter, u"DEVICE_ID", std::u16string(600, u'Z'));
    EXPECT_EQ(data.GetDeviceId(text, sizeof text), 0);
    EXPECT_STREQ(text, kDeviceId);
}

TEST_F(PrinterDataTest, TheAccessorClosesOnlyTheHandleItOpened) {
    // Handles that are already open are counted first. A PrinterData that opened its printer by
    // name closes that handle; one that was given a handle leaves it open for its owner.
    const size_t before = m_service->OpenHandles();
    {
        PrinterData data(kPrinter);
        EXPECT_EQ(m_service->OpenHandles(), before + 1);
    }
    EXPECT_EQ(m_service->OpenHandles(), before);
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(kPrinter, &h, nullptr));
    {
        PrinterData data(h);
        EXPECT_EQ(data.SetRibbonState(2), static_cast<int>(ERROR_ACCESS_DENIED));  // a handle for use only
        int state = 0;
        EXPECT_EQ(data.GetRibbonState(&state), static_cast<int>(ERROR_FILE_NOT_FOUND));
    }
    // The borrowed handle still counts after the accessor is gone, and the test closes it itself.
    EXPECT_EQ(m_service->OpenHandles(), before + 1);
    EXPECT_TRUE(ClosePrinter(h));
}

// With no stored choice, GetCcIndex falls back to the position of the model's default LUT among
// the LUT keys in sorted order.
TEST_F(PrinterDataTest, TheDefaultColourChoiceIsThePositionOfTheDefaultTable) {
    PrinterData data(kPrinter);
    int index = 9;
    // No device ID: no configuration, so no default either.
    EXPECT_EQ(data.GetCcIndex(&index), -1);
    EXPECT_EQ(index, 9);
    ASSERT_EQ(data.SetDeviceId(kDeviceId), 0);
    // The shipped model: tables natural and vivid, default natural.
    EXPECT_EQ(data.GetCcIndex(&index), 0);
    EXPECT_EQ(index, 0);

    std::string model = ReadFile(kDataDir / "QRN.xml");
    auto replace = [&](const std::string& from, const std::string& to) {
        const auto at = model.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        model.replace(at, from.size(), to);
    };
    // The rewritten model has the LUTs "0", "1" and "gray", with default "1". Digits sort before
    // letters, so the keys run 0, 1, gray and the default is at position 1.
    replace("<lutnames default=\"natural\">", "<lutnames default=\"1\">");
    replace("<lut id=\"natural\" resourceId=\"910\"/>",
            "<lut id=\"gray\" resourceId=\"912\"/><lut id=\"0\" resourceId=\"910\"/>");
    replace("<lut id=\"vivid\" resourceId=\"911\"/>", "<lut id=\"1\" resourceId=\"911\"/>");
    InstallModelFiles(model);
    index = 9;
    EXPECT_EQ(data.GetCcIndex(&index), 0);
    EXPECT_EQ(index, 1);  // keys in order: 0, 1, gray

    // A default that names no table: the output stays, the read's failure comes back.
    replace("<lutnames default=\"1\">", "<lutnames default=\"none\">");
    InstallModelFiles(model);
    index = 9;
    // No key matches, so the index is not written and the failed read of the stored number,
    // ERROR_FILE_NOT_FOUND, is returned.
    EXPECT_EQ(data.GetCcIndex(&index), static_cast<int>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(index, 9);

    // A stored choice wins.
    ASSERT_EQ(data.SetCcIndex(3), 0);
    // Once CC_INDEX is set, it is read directly and the model is not consulted.
    EXPECT_EQ(data.GetCcIndex(&index), 0);
    EXPECT_EQ(index, 3);
}

TEST_F(PrinterDataTest, ConfigurationFilePathsMustFitWithTheirTerminator) {
    PrinterData data(kPrinter);
    const std::u16string config = u"C:\\WINDOWS\\system32\\QRN.xml";
    const std::u16string ids = u"C:\\WINDOWS\\system32\\QRNIDs.xml";
    // The capacity counts characters including the terminator: a capacity equal to the path length
    // fails and one more succeeds. The '#' fill shows that the copy is terminated.
    std::vector<WCHAR> buffer(64, u'#');
    EXPECT_FALSE(data.GetConfigFilePath(buffer.data(), static_cast<int>(config.size())));
    EXPECT_TRUE(data.GetConfigFilePath(buffer.data(), static_cast<int>(config.size() + 1)));
    EXPECT_EQ(std::u16string(buffer.data()), config);
    EXPECT_FALSE(data.GetIdsFilePath(buffer.data(), static_cast<int>(ids.size())));
    EXPECT_TRUE(data.GetIdsFilePath(buffer.data(), 256));
    EXPECT_EQ(std::u16string(buffer.data()), ids);
    // A null buffer is refused before any path is built.
    EXPECT_FALSE(data.GetIdsFilePath(nullptr, 256));
    // The paths need no printer.
    PrinterData none(u"No such printer");
    // The paths are built from the system directory alone, without the printer handle.
    EXPECT_TRUE(none.GetConfigFilePath(buffer.data(), 256));
}

TEST_F(PrinterDataTest, LoadConfigurationFindsTheModelOrLeavesTheRecord) {
    PrinterData data(kPrinter);
    PrinterConfiguration config;
    // A failed load leaves the fresh record's default LUT empty; a successful one fills it with
    // the shipped model's "natural".
    EXPECT_FALSE(data.LoadConfiguration(config));  // no device ID yet
    EXPECT_EQ(config.GetDefaultLut(), "");
    ASSERT_EQ(data.SetDeviceId(kDeviceId), 0);
    ASSERT_TRUE(data.LoadConfiguration(config));
    EXPECT_EQ(config.GetDefaultLut(), "natural");
    PrinterConfiguration other;
    // A model name that is not in the shipped files makes the lookup fail.
    ASSERT_EQ(data.SetDeviceId("MFG:Varnel;MDL:Photo Printer 990;"), 0);
    EXPECT_FALSE(data.LoadConfiguration(other));
    EXPECT_EQ(other.GetDefaultLut(), "");
}

}  // namespace
