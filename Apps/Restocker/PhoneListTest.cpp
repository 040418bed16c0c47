// The phone list as the order dialog shows it: the line rules of
// PhoneNum.txt, the user's own country first, and the remembered choice.
#include "Apps/Restocker/PhoneList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Apps/Restocker/PhoneListSelection.h"
#include "Apps/Restocker/TextLines.h"
#include "Common/Headers/InstallPaths.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/FileFaults.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"
#include "Platform/module/Module.h"
#include "Platform/registry/Registry.h"
#include "Platform/shell/UserLocale.h"

namespace {

using Entries = std::vector<std::u16string>;

// A nullopt locale means ParsePhoneLine must refuse the line, and then the number is not checked.
// "0409 " plus 1018 digits is 1,023 characters, the longest line accepted; one digit more is
// refused. Nine hex digits do not fit in 32 bits. The long run of F digits keeps being read after
// the value stops growing, so it is still refused.
TEST(PhoneLine, TheLineRules) {
    const struct {
        std::string line;
        std::optional<LCID> locale;  // nullopt: no entry
        std::string number;
    } cases[] = {
        {"0409;555 0100", 0x0409, "555 0100"},
        {"409-555 0100", 0x0409, "555 0100"},          // any one character separates
        {"0407\t 555 0200 ", 0x0407, " 555 0200 "},     // the number keeps its blanks
        {"0409", 0x0409, ""},                          // no separator: an empty number
        {"0409 ", 0x0409, ""},
        {"  0x040C 01 99 00", 0x040C, "01 99 00"},     // leading blanks and 0x
        {"+0410 02 555", 0x0410, "02 555"},
        {"0xZ 555", std::nullopt, ""},                 // "0x" without digits reads as 0
        {"0x", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"; 0409 555", std::nullopt, ""},              // comment
        {"[Varnel Photo Printer 770]", std::nullopt, ""},
        {"0000 555", std::nullopt, ""},
        {"phone 555", std::nullopt, ""},
        {"-0409 555", std::nullopt, ""},               // names no locale
        {"1FFFFFFFF 555", std::nullopt, ""},           // too wide for an identifier
        {"FFFFFFFFFFFFFFFFFFFFFFFF0409 555", std::nullopt, ""},
        {std::string("0409 555\0" "0100", 13), std::nullopt, ""},  // not text
        {"0409 555\x01", std::nullopt, ""},
        {"0409 555\x7f", std::nullopt, ""},
        {"0409 " + std::string(1018, '5'), 0x0409, std::string(1018, '5')},  // 1,023 characters
        {"0409 " + std::string(1019, '5'), std::nullopt, ""},                // 1,024
    };
    for (const auto& c : cases) {
        const auto parsed = ParsePhoneLine(c.line);
        // ASSERT ends the test at the first case whose presence differs, so *c.locale below is
        // read only when both sides hold a value.
        ASSERT_EQ(parsed.has_value(), c.locale.has_value()) << c.line.substr(0, 40);
        if (!parsed) continue;
        EXPECT_EQ(parsed->locale, *c.locale) << c.line.substr(0, 40);
        EXPECT_EQ(parsed->number, c.number) << c.line.substr(0, 40);
    }
}

// 0x0401 stands for a locale that gets no country name, so it gives no entry.
TEST(PhoneLine, EntryTextNamesTheCountry) {
    EXPECT_EQ(PhoneEntryText({0x0409, "555 0100"}), u"555 0100 (USA)");
    EXPECT_EQ(PhoneEntryText({0x0409, ""}), u" (USA)");
    // The number's bytes are the system code page's; a '%' is only text.
    EXPECT_EQ(PhoneEntryText({0x0407, "0800 \xe4%s"}), u"0800 \u00e4%s (DEU)");
    EXPECT_EQ(PhoneEntryText({0x0401, "555"}), std::nullopt);  // a locale without country name
}

// The limit here is 5. CR LF and a lone LF both end a line, and a CR just before CR LF stays in
// the line. End delivers an unterminated last line. A longer line is dropped whole even when it
// spans pieces, as "abcd" followed by "ef" shows, and the next line still arrives.
TEST(TextLines, SplitsAsATextModeReadDoes) {
    const struct {
        std::vector<std::string> pieces;
        std::vector<std::string> lines;
    } cases[] = {
        {{"a\r\nb\nc"}, {"a", "b", "c"}},
        {{"a\r", "\nb\r\n"}, {"a", "b"}},            // a CR LF split between reads
        {{"a\r\r\n"}, {"a\r"}},
        {{"\n\r\n"}, {"", ""}},
        {{""}, {}},
        {{"abcd", "ef\nxyz\n"}, {"xyz"}},             // over the limit of 5: dropped whole
        {{"abcde\r\n"}, {"abcde"}},                   // the limit, with CR LF
        {{"abcdef"}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        TextLines splitter(5, [&](std::string_view line) { lines.emplace_back(line); });
        for (const auto& piece : c.pieces) splitter.Take(piece);
        splitter.End();
        EXPECT_EQ(lines, c.lines) << c.pieces[0];
    }
}

// Every test points the program's path at Restocker.exe in the installed folder, which it creates
// under its own machine root. It also sets the user locale to 0x0407, so those entries move to the
// top.
class PhoneListFile : public ::testing::Test {
protected:
    void SetUp() override {
        SetUserDefaultLCID(0x0407);
        SetMainModuleFileName(InstalledFilePath(u"Restocker.exe"));
        std::filesystem::create_directories(Host(InstalledFilePath(u"")));
    }
    void TearDown() override {
        SetUserDefaultLCID(0);
        SetMainModuleFileName(u"");
        ClearFileFaults();
    }
    // Turns a Windows path into the host file-system path inside the machine root.
    static std::filesystem::path Host(const std::u16string& windowsPath) { return *MapWindowsPath(windowsPath); }
    // Written in binary mode so that CR LF pairs reach the file exactly as given.
    static void Install(const std::string& text) {
        std::ofstream(Host(InstalledFilePath(kPhoneListFileName)), std::ios::binary) << text;
    }
    // The vector starts with a stale entry to show that CopyTo empties it first. The answered
    // count must match the size.
    static Entries Read() {
        Entries entries{u"left over"};
        const int count = PhoneList().CopyTo(entries);
        EXPECT_EQ(count, static_cast<int>(entries.size()));
        return entries;
    }

    ScopedMachineRoot m_root;
};

TEST_F(PhoneListFile, TheUsersCountryComesFirst) {
    EXPECT_EQ(PhoneListPath(), InstalledFilePath(u"PhoneNum.txt"));
    Install("; phone numbers\r\n0409;555 0100\r\n0407;555 0200\r\n");
    EXPECT_EQ(Read(), (Entries{u"555 0200 (DEU)", u"555 0100 (USA)"}));

    // Several of the user's own: the last one read on top; the others in file order.
    Install("0407 1\n040C 2\n0407 3\n0409 4\n0410 5\n");
    // 1 and 3 are the user's own, so 3, read later, sits above 1. 040C, 0409 and 0410 keep their
    // file order.
    EXPECT_EQ(Read(), (Entries{u"3 (DEU)", u"1 (DEU)", u"2 (FRA)", u"4 (USA)", u"5 (ITA)"}));
}

TEST_F(PhoneListFile, BadLinesAreSkippedAndTheRestStays) {
    // A 5000-character line, a locale with no country name, a line holding a NUL and a line
    // without a number all vanish. The final line has no line end but still counts.
    Install("0409 1\r\n" + std::string(5000, '7') + "\r\n0401 2\r\n0407" + std::string(1, '\0') +
            "3\r\nnonsense\r\n040C 4");
    EXPECT_EQ(Read(), (Entries{u"1 (USA)", u"4 (FRA)"}));
}

// First there is no file at all. Then DenyAccess makes the open fail. Finally, a module name
// without a folder gives no path to look in.
TEST_F(PhoneListFile, AMissingOrUnreadableFileGivesAnEmptyList) {
    EXPECT_EQ(Read(), Entries{});
    Install("0409 1\r\n");
    DenyAccess(InstalledFilePath(kPhoneListFileName));
    EXPECT_EQ(Read(), Entries{});
    // Without the program's own path there is no folder to look in.
    SetMainModuleFileName(u"Restocker.exe");
    EXPECT_EQ(PhoneListPath(), u"");
}

// The shipped file must give five entries: DEU, the user's country, first, and each other country
// exactly once.
TEST_F(PhoneListFile, TheShippedFileGivesOneEntryPerLanguageCountry) {
    std::filesystem::copy_file(QRN_DATA_DIR "/PhoneNum.txt", Host(InstalledFilePath(kPhoneListFileName)));
    const Entries entries = Read();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_NE(entries[0].find(u"(DEU)"), std::u16string::npos);
    for (const char16_t* country : {u"(USA)", u"(ESP)", u"(FRA)", u"(ITA)"}) {
        EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                                [&](const std::u16string& e) { return e.find(country) != std::u16string::npos; }),
                  1)
            << std::string(country, country + 5);
    }
}

// Each test has its own machine root, so no choice is stored at the start. TearDown resets the
// standard-user flag.
class PhoneListChoice : public ::testing::Test {
protected:
    void TearDown() override { SetStandardUser(false); }
    ScopedMachineRoot m_root;
};

// The raw registry value is read back to check that -1 is written as a REG_DWORD 0xFFFFFFFF, while
// the reader masks it to 65535.
TEST_F(PhoneListChoice, IsRememberedAsItsLow16Bits) {
    EXPECT_EQ(ReadPhoneListSelection(), 0);  // nothing stored yet
    WritePhoneListSelection(3);
    EXPECT_EQ(ReadPhoneListSelection(), 3);
    WritePhoneListSelection(-1);
    EXPECT_EQ(ReadPhoneListSelection(), 65535);
    // It is stored as all 32 bits set.
    HKEY key = nullptr;
    const std::u16string path(kProductKey), name(kPhoneListSelectionValue);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD value = 0, type = 0, size = sizeof value;
    EXPECT_EQ(RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(value, 0xFFFFFFFFu);
}

// After the switch to a standard user, the write of 4 is refused without error and the 2 stored
// before it remains.
TEST_F(PhoneListChoice, AStandardUserCannotStoreItAndKeepsTheStoredOne) {
    WritePhoneListSelection(2);
    SetStandardUser(true);
    WritePhoneListSelection(4);
    EXPECT_EQ(ReadPhoneListSelection(), 2);
}

}  // namespace
