// The wizard in each of the five languages, page by page, as a user walks
// through it: every text fits its control, and F1 or the help command opens
// the help of the installed language at the page's own topic. The progress
// box shown while the source is read is checked the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "Apps/Picferry/CSelectLocationPage.h"
#include "Apps/Picferry/CTransferringPage.h"
#include "Apps/Picferry/EditorTestSupport.h"
#include "Apps/Picferry/ProgressMessage.h"
#include "Apps/Picferry/WizardTestSupport.h"
#include "Common/Headers/InstallPaths.h"
#include "Platform/base/Utf.h"
#include "Platform/fs/KnownPaths.h"
#include "Platform/registry/Registry.h"
#include "Platform/shell/HtmlHelp.h"
#include "Platform/shell/UserLocale.h"
#include "Platform/ui/TextFitTesting.h"

namespace {

using PicferryTest::Machine;
using PicferryTest::WizardTest;

// The five languages: their INSTALL_LANGUAGE number and pack name.
struct Language {
    DWORD number;
    const char16_t* pack;
};
constexpr Language kLanguages[] = {{9, u"Enu"}, {7, u"Deu"}, {10, u"Esp"}, {12, u"Fra"}, {16, u"Ita"}};

const std::u16string kPictures(kMyPicturesDirectory);

class WizardLanguages : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        for (const Language& language : kLanguages)
            for (const std::u16string& file : {u"QRNR_" + std::u16string(language.pack) + u".DLL",
                                              u"QRNH_" + std::u16string(language.pack) + u".chm"}) {
                const auto host = *MapWindowsPath(InstalledFilePath(file));
                std::filesystem::copy_file(std::filesystem::path(QRN_BUILT_DATA) / Utf16ToUtf8(file), host,
                                           std::filesystem::copy_options::overwrite_existing);
            }
        SetUserDefaultLCID(0x0409);
        MakeMyPictures(kPictures);
        // An editor for the list, so that its entry is measured too.
        PicferryTest::InstallEditor(u"C:\\WINDOWS\\explorer.exe");
        SetFreeSpaceOverride(uint64_t(1) << 40);
        m_machine.Put(u"E:\\DCIM\\IMG_0001.JPG", PhotoFixtures::Jpeg(320, 240, 1));
    }
    void TearDown() override {
        WizardTest::TearDown();
        SetUserDefaultLCID(0);
        ClearRecordedHtmlHelpRequests();
    }

    static void SetInstallLanguage(DWORD language) {
        HKEY key = nullptr;
        const std::u16string path(kProductKey), name(kInstallLanguageValue);
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&language), sizeof language);
        RegCloseKey(key);
    }

    // Waits until the sheet shows a page holding control `id`; answers it.
    HWND WaitForPage(int id) {
        HWND page = nullptr;
        EXPECT_TRUE(Automation::WaitUntil([&] {
            page = Automation::CurrentSheetPage(m_sheet);
            return page && Automation::FindControl(page, id) && Automation::IsShown(page);
        }));
        Automation::WaitForIdle(m_sheet);
        return page;
    }

    // Every text of `page` fits; F1 in `control` and the help command each
    // open the language's help at topic `templateId` of the page.
    void CheckPage(const char* name, HWND page, int minimumTexts, HWND control, UINT templateId,
                   const Language& language) {
        SCOPED_TRACE(name);
        EXPECT_GE(ExpectTextsFit(page), minimumTexts);
        const struct {
            const char* how;
            std::function<void()> ask;
        } asks[] = {
            {"F1", [&] { Automation::PressKey(control, VK_F1); }},
            {"the help command", [&] { PostMessageW(m_sheet, WM_COMMAND, ID_HELP, 0); }},
        };
        for (const auto& ask : asks) {
            SCOPED_TRACE(ask.how);
            ClearRecordedHtmlHelpRequests();
            ask.ask();
            EXPECT_TRUE(Automation::WaitForIdle(m_sheet));
            const auto requests = RecordedHtmlHelpRequests();
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests[0].caller, m_sheet);
            EXPECT_EQ(requests[0].file, InstalledFilePath(u"QRNH_" + std::u16string(language.pack) + u".chm"));
            EXPECT_EQ(requests[0].command, HH_HELP_CONTEXT);
            EXPECT_EQ(requests[0].data, HID_BASE_RESOURCE + templateId);
            EXPECT_TRUE(requests[0].opened);
        }
    }
};

TEST_F(WizardLanguages, EveryPageFitsItsTextsAndOpensItsHelpInEachLanguage) {
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(Utf16ToUtf8(language.pack));
        SetInstallLanguage(language.number);
        ASSERT_NO_FATAL_FAILURE(Start(u"E:"));
        ASSERT_NE(m_sheet, nullptr);
        WaitForThumbnails();
        CheckPage("select page", m_page, 2, m_list, CSelectImagesPage::kTemplate, language);

        ASSERT_TRUE(Automation::ClickControl(m_page, CSelectImagesPage::kSelectAllId));
        ASSERT_TRUE(NextEnabled());
        ASSERT_TRUE(Automation::ClickControl(m_sheet, ID_WIZNEXT));
        HWND location = WaitForPage(CSelectLocationPage::kFolderId);
        ASSERT_NE(location, nullptr);
        CheckPage("destination page", location, 6, Automation::FindControl(location, CSelectLocationPage::kFolderId),
                  CSelectLocationPage::kTemplate, language);

        ASSERT_TRUE(NextEnabled());
        ASSERT_TRUE(Automation::ClickControl(m_sheet, ID_WIZNEXT));
        HWND transfer = WaitForPage(CTransferringPage::kProgressId);
        ASSERT_NE(transfer, nullptr);
        ASSERT_TRUE(Automation::WaitUntil([&] {
            return Automation::IsShown(Automation::FindControl(transfer, CTransferringPage::kCompletedId));
        }));
        Automation::WaitForIdle(m_sheet);
        // Both closing texts are measured, the one on show and the hidden one.
        CheckPage("transfer page", transfer, 6, transfer, CTransferringPage::kTemplate, language);
        Cancel();
        m_ui.reset();
        m_finished = false;
        std::filesystem::remove_all(*MapWindowsPath(kPictures));
        CreateDirectoryW(kPictures.c_str(), nullptr);
    }
}

TEST_F(WizardLanguages, TheProgressBoxFitsItsTextInEachLanguage) {
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(Utf16ToUtf8(language.pack));
        SetInstallLanguage(language.number);
        CPicferryApp app({u"E:"});
        ProgressMessage box;
        EXPECT_EQ(ExpectTextsFit(box.m_hWnd), 1);
    }
}

}  // namespace
