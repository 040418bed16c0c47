/*
 * Tests the choice of language and the loading of resource packs against a scoped machine root.
 * SetUp writes a pack and a help file for every language code into the install folder. Each test
 * then sets the install-language registry value or the user's language, and reads string 1 through
 * StResourceString, which names the pack it came from. Help requests are recorded rather than
 * shown, so a test can check which help file would open.
 */
#include "Common/Headers/ResourceDLL.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Common/Headers/InstallPaths.h"
#include "Common/Headers/LocalizedHelp.h"
#include "Common/Headers/StResourceString.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/registry/Registry.h"
#include "Platform/res/ResourcePackWriter.h"
#include "Platform/shell/HtmlHelp.h"
#include "Platform/shell/UserLocale.h"

namespace {

constexpr const char16_t* kCodes[] = {u"Enu", u"Deu", u"Esp", u"Fra", u"Ita"};

// Creates the host folders first. The file is written whole and closed when the temporary stream
// is destroyed.
void WriteHostFile(const std::filesystem::path& host, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A pack whose string 1 names its language, with a dialog and a logo.
std::vector<uint8_t> PackFor(std::u16string_view code) {
    ResourcePackWriter w;
    w.AddString(1, u"pack " + std::u16string(code));
    // 1500 characters, well past the 1023 that TextsAreCutTo1023Characters expects to survive.
    w.AddString(2, std::u16string(1500, u'w'));
    DialogResource d;
    d.cx = 252;
    d.cy = 218;
    // The single button's title is the language code, so a decoded template shows which pack it
    // came from.
    d.controls.push_back({603, 0, 0, 1, 1, 1, 1, u"BUTTON", std::u16string(code), 0});
    w.AddDialog(600, d);
    // An 8-bit 1 x 1 DIB: a 40-byte header, then 256 palette entries of 4 bytes each (1,024), then
    // one pixel padded to a 4-byte row.
    std::vector<uint8_t> dib(40 + 1024 + 4, 0);
    // Header size, width, height, planes and bit count sit at byte offsets 0, 4, 8, 12 and 14 of
    // the BITMAPINFOHEADER.
    dib[0] = 40;
    dib[4] = 1;   // 1 x 1
    dib[8] = 1;
    dib[12] = 1;
    dib[14] = 8;
    w.AddBitmap(104, dib);
    return *w.Build();
}

class Languages : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed user language, so no test depends on the host's; TearDown sets 0.
        SetUserDefaultLCID(0x0409);
        for (auto code : kCodes) Install(code);
        ClearRecordedHtmlHelpRequests();
    }
    void TearDown() override {
        SetUserDefaultLCID(0);
        ClearRecordedHtmlHelpRequests();
    }
    void Install(std::u16string_view code) {
        const std::u16string name = u"QRNR_" + std::u16string(code) + u".DLL";
        WriteHostFile(*MapWindowsPath(InstalledFilePath(name)), PackFor(code));
        const std::u16string help = u"QRNH_" + std::u16string(code) + u".chm";
        // The tests check only this file's path and presence.
        WriteHostFile(*MapWindowsPath(InstalledFilePath(help)), {'<', '>'});
    }
    void Remove(std::u16string_view file) { std::filesystem::remove(*MapWindowsPath(InstalledFilePath(file))); }
    // Sets INSTALL_LANGUAGE with the given type and bytes; a null `data` removes the product key.
    void SetInstallLanguage(DWORD type, const void* data, DWORD size) {
        const std::u16string path(kProductKey);
        if (!data) {
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
            return;
        }
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, u"INSTALL_LANGUAGE", 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    void SetInstallLanguage(DWORD number) { SetInstallLanguage(REG_DWORD, &number, sizeof number); }
    // The tests expect each call to reflect the current language setting, as
    // AChangeOfLanguageShowsWithTheNextText shows.
    std::u16string Chosen() { return StResourceString(1).Text(); }

    ScopedMachineRoot m_root;
};

TEST_F(Languages, InstallLanguageChoosesByItsLowWord) {
    struct Case {
        DWORD number;
        const char16_t* pack;
    };
    const Case cases[] = {
        {7, u"pack Deu"},  {10, u"pack Esp"},       {12, u"pack Fra"},          {16, u"pack Ita"},
        {9, u"pack Enu"},  {0, u"pack Enu"},        {3, u"pack Enu"},           // unlisted numbers are English
        {0x0407, u"pack Enu"},                                                  // a full language id is not masked
        {0x0001000C, u"pack Fra"},                                              // only the low 16 bits count
    };
    // PRIMARYLANGID of 0x0410 is 0x10, that is 16, which would pick Ita if it were consulted.
    SetUserDefaultLCID(0x0410);  // never consulted while the value is there
    for (const auto& c : cases) {
        SetInstallLanguage(c.number);
        EXPECT_EQ(Chosen(), c.pack) << c.number;
    }
}

TEST_F(Languages, WithoutTheValueTheUsersLanguageChooses) {
    struct Case {
        LCID user;
        const char16_t* pack;
        const char16_t* help;
    };
    // The pack follows the primary language, the low 10 bits. 0x040C and 0x100C both give 0x0C
    // (12), Fra; 0x0C0A gives 10, Esp. 0x0809 gives 9, and 0x0411 gives 17, which is not listed,
    // so both of these give Enu.
    const Case cases[] = {
        {0x040C, u"pack Fra", u"QRNH_Fra.chm"}, {0x100C, u"pack Fra", u"QRNH_Fra.chm"},  // Swiss French
        {0x0407, u"pack Deu", u"QRNH_Deu.chm"}, {0x0C0A, u"pack Esp", u"QRNH_Esp.chm"},
        {0x0410, u"pack Ita", u"QRNH_Ita.chm"}, {0x0809, u"pack Enu", u"QRNH_Enu.chm"},
        {0x0411, u"pack Enu", u"QRNH_Enu.chm"},
    };
    // Runs the table twice, once with the product key deleted and once with the key present but no
    // value; both must fall back alike.
    for (bool keyExists : {false, true}) {
        SetInstallLanguage(REG_DWORD, nullptr, 0);
        if (keyExists) {
            // The key without the value counts as missing.
            HKEY key = nullptr;
            const std::u16string path(kProductKey);
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
            RegCloseKey(key);
        }
        for (const auto& c : cases) {
            SetUserDefaultLCID(c.user);
            EXPECT_EQ(Chosen(), c.pack) << std::hex << c.user;
            ClearRecordedHtmlHelpRequests();
            // The help file follows the same choice as the pack, with exactly one help request
            // made.
            EXPECT_TRUE(OpenLocalizedHelp(nullptr));
            auto requests = RecordedHtmlHelpRequests();
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests[0].file, InstalledFilePath(c.help));
        }
    }
}

TEST_F(Languages, AValueThatIsNotANumberFallsBackToTheUser) {
    // Read into a zeroed, typed number: a text or a short value must not pick
    // a language from leftover bytes.
    SetUserDefaultLCID(0x0410);
    const char16_t text[] = u"7";
    // A REG_SZ "7" fails the type check, so the user's language (Ita) still decides.
    SetInstallLanguage(REG_SZ, text, sizeof text);
    EXPECT_EQ(Chosen(), u"pack Ita");
    const BYTE twoBytes[] = {7, 0};
    // Two bytes fail both the type check and the size check.
    SetInstallLanguage(REG_BINARY, twoBytes, 2);
    EXPECT_EQ(Chosen(), u"pack Ita");
    const BYTE fourBytes[] = {12, 0, 0, 0};
    // Four bytes holding 12 are still rejected because of their REG_BINARY type; only the
    // REG_DWORD write below switches to Fra.
    SetInstallLanguage(REG_BINARY, fourBytes, 4);
    EXPECT_EQ(Chosen(), u"pack Ita");
    const BYTE eightBytes[8] = {7};
    // Eight bytes do not fit the 4-byte buffer, so the query itself fails.
    SetInstallLanguage(REG_QWORD, eightBytes, 8);
    EXPECT_EQ(Chosen(), u"pack Ita");
    SetInstallLanguage(REG_DWORD, fourBytes, 4);
    EXPECT_EQ(Chosen(), u"pack Fra");
}

TEST_F(Languages, AChangeOfLanguageShowsWithTheNextText) {
    SetInstallLanguage(7);
    EXPECT_EQ(Chosen(), u"pack Deu");
    SetInstallLanguage(16);
    EXPECT_EQ(Chosen(), u"pack Ita");
}

TEST_F(Languages, AMissingPackGivesEmptyTextsWithoutFallingBackToEnglish) {
    SetInstallLanguage(7);
    // The English pack is still installed, yet Load fails and every lookup comes back empty.
    Remove(u"QRNR_Deu.DLL");
    ResourceDLL pack;
    EXPECT_FALSE(pack.Load());
    // Starts with a non-zero character to show that LoadString writes the terminating 0.
    WCHAR buffer[8] = {u'x'};
    EXPECT_EQ(pack.LoadString(1, buffer, 8), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(pack.LoadDialogTemplate(600), nullptr);
    EXPECT_EQ(pack.LoadBitmap(104), nullptr);
    EXPECT_TRUE(pack.LoadRawResource(RT_BITMAP, 104).empty());
    EXPECT_EQ(Chosen(), u"");
}

TEST_F(Languages, PacksAndHelpAreNeverTakenFromTheCurrentFolder) {
    // A pack and a help file of the right names in the folder the program
    // works in (a memory card, say) must not stand in for missing ones.
    SetInstallLanguage(12);
    Remove(u"QRNR_Fra.DLL");
    Remove(u"QRNH_Fra.chm");
    const std::u16string card = u"C:\\Card";
    // The planted pack names itself "planted", so loading it would show in string 1.
    WriteHostFile(*MapWindowsPath(card + u"\\QRNR_Fra.DLL"), PackFor(u"planted"));
    WriteHostFile(*MapWindowsPath(card + u"\\QRNH_Fra.chm"), {'x'});
    SetCurrentWindowsDirectory(card);
    ResourceDLL pack;
    EXPECT_FALSE(pack.Load());
    EXPECT_EQ(Chosen(), u"");
    EXPECT_FALSE(OpenLocalizedHelp(nullptr));
    // Puts the working folder back so that later tests are unaffected.
    SetCurrentWindowsDirectory(u"C:\\");
}

TEST_F(Languages, TextsAreCutTo1023Characters) {
    const StResourceString text(2);
    EXPECT_EQ(std::u16string_view(text.Text()).size(), 1023u);
    // String 3 is not in the pack.
    EXPECT_EQ(std::u16string_view(StResourceString(3)), u"");  // a missing number
}

TEST_F(Languages, TemplatesBitmapsAndRawResourcesByNumber) {
    SetInstallLanguage(10);
    std::span<const uint8_t> dialogBytes;
    {
        ResourceDLL pack;
        ASSERT_TRUE(pack.Load());
        ASSERT_NE(pack.LoadDialogTemplate(600), nullptr);
        // Taken while the pack is loaded; the span is read again after this scope ends.
        dialogBytes = pack.LoadRawResource(RT_DIALOG, 600);
        EXPECT_EQ(static_cast<const void*>(dialogBytes.data()), LockResource(pack.LoadDialogTemplate(600)));
        EXPECT_EQ(pack.LoadDialogTemplate(601), nullptr);
        const auto raw = pack.LoadRawResource(RT_BITMAP, 104);
        ASSERT_EQ(raw.size(), 40u + 1024u + 4u);
        EXPECT_EQ(raw[14], 8);  // an 8-bit DIB whose pixels start at 1,064
        HBITMAP bitmap = pack.LoadBitmap(104);
        EXPECT_NE(bitmap, nullptr);
        DeleteObject(bitmap);
        WCHAR buffer[4];
        // With room for 4 characters, 3 are copied and the 4th holds the terminator, which gives
        // "pac".
        EXPECT_EQ(pack.LoadString(1, buffer, 4), 3);
        EXPECT_EQ(std::u16string(buffer), u"pac");
    }
    // The template stays readable after its pack is freed (a property sheet
    // keeps it for as long as it shows the page).
    auto dialog = DecodeDialogResource(dialogBytes);
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->controls.size(), 1u);
    EXPECT_EQ(dialog->controls[0].title, u"Esp");
}

TEST_F(Languages, LoadingAgainFreesTheEarlierPack) {
    SetInstallLanguage(7);
    ResourceDLL pack;
    ASSERT_TRUE(pack.Load());
    HMODULE german = pack.GetModule();
    SetInstallLanguage(16);
    ASSERT_TRUE(pack.Load());
    EXPECT_NE(pack.GetModule(), german);
    // FreeResourcePack reports false for the module that the second Load already freed.
    EXPECT_FALSE(FreeResourcePack(german));  // already given back
}

}  // namespace
