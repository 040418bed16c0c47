// The wizard run as the program runs it, for the tests: on a thread of its
// own (the program's main thread) with the test acting as the user; the
// message boxes it shows are answered as the test says.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Apps/Picferry/CPicferryApp.h"
#include "Apps/Picferry/CSelectImagesPage.h"
#include "Apps/Picferry/CSelectLocationPage.h"
#include "Apps/Picferry/EditorDiscoveryTesting.h"
#include "Apps/Picferry/Image.h"
#include "Apps/Picferry/PicferryTestSupport.h"
#include "Apps/Picferry/WizardMessageBoxTesting.h"
#include "Common/Headers/InstallPaths.h"
#include "Common/Headers/StResourceString.h"
#include "Platform/base/Clock.h"
#include "Platform/base/WaitHub.h"
#include "Platform/fs/WinPath.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/PageAutomation.h"
#include "Platform/ui/UiTestSupport.h"

bool RegisterPicferryResources();

namespace PicferryTest {

inline constexpr char16_t kCaption[] = u"Varnel Photo Transfer";

// The message boxes the wizard showed, answered as the test says.
struct Boxes {
    std::mutex lock;
    std::vector<UINT> shown;
    std::function<int(UINT)> answer = [](UINT) { return IDOK; };

    Boxes() {
        SetMessageBoxResponder([this](UINT text, UINT) {
            std::function<int(UINT)> reply;
            {
                std::lock_guard g(lock);
                shown.push_back(text);
                reply = answer;
            }
            return reply(text);
        });
    }
    ~Boxes() { SetMessageBoxResponder(nullptr); }
    std::vector<UINT> Shown() {
        std::lock_guard g(lock);
        return shown;
    }
};

class WizardTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RegisterPicferryResources());
        const auto host = *MapWindowsPath(InstalledFilePath(u"QRNR_Enu.DLL"));
        std::filesystem::create_directories(host.parent_path());
        std::filesystem::copy_file(std::filesystem::path(QRN_BUILT_DATA) / "QRNR_Enu.DLL", host);
    }
    void TearDown() override {
        if (m_sheet) Automation::ClickControl(m_sheet, IDCANCEL);
        m_ui.reset();
        SetEditorDiscovery(nullptr);
    }

    // The user's My Pictures folder as the shell's folder setting names it.
    static void SetMyPictures(const std::u16string& path) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kShellFoldersKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, kMyPicturesValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       DWORD((path.size() + 1) * sizeof(char16_t)));
        RegCloseKey(key);
    }
    // The user's My Pictures folder named and made, with the folder above it.
    static void MakeMyPictures(const std::u16string& path) {
        SetMyPictures(path);
        CreateDirectoryW(u"C:\\Documents and Settings\\User\\My Documents", nullptr);
        CreateDirectoryW(path.c_str(), nullptr);
    }

    // A source of thousands of photos is read before the wizard shows; under
    // the thread checker that takes a while.
    static constexpr std::chrono::seconds kStartWait{60};

    // Runs the program with `source` as its argument until the wizard shows.
    void Start(std::u16string source) {
        m_ui = std::make_unique<TestThread>([this, source] {
            {
                CPicferryApp app({source});
                m_app = &app;
                app.InitInstance();
                m_app = nullptr;
            }
            m_finished = true;
            // Wakes a wait for the end; automation's counter is the hub's to guard.
            std::lock_guard hub(WaitHubMutex());
            Automation::NotifyChange();
        });
        // The caption in the installed language.
        const std::u16string caption = StResourceString(kStringCaption).Text();
        ASSERT_TRUE(Automation::WaitUntil([&] {
            // The progress box shows the same caption while the source is read.
            HWND sheet = Automation::FindTopWindow(caption);
            return m_finished || (sheet && Automation::IsShown(sheet) && GetDlgItem(sheet, ID_WIZNEXT));
        }, kStartWait));
        if (m_finished) return;  // the wizard ended on its own
        m_sheet = Automation::FindTopWindow(caption);
        if (!m_sheet) {
            // Seen and gone again: the wizard ended on its own (every photo failed, Cancel).
            ASSERT_TRUE(Automation::WaitUntil([&] { return m_finished.load(); })) << "the sheet went, the program stays";
            return;
        }
        Automation::WaitForIdle(m_sheet);
        m_page = Automation::CurrentSheetPage(m_sheet);
        m_list = Automation::FindControl(m_page, CSelectImagesPage::kListId);
        if (!m_list || !IsWindow(m_sheet)) {
            // Gone or going, its page first: every photo failed and the user
            // cancelled. A sheet that stays without its list is a fault.
            ASSERT_TRUE(Automation::WaitUntil([&] { return m_finished.load(); })) << "the select page has no list";
            m_sheet = nullptr;
            return;
        }
    }

    // The database is read here only while the wizard's thread leaves it be:
    // it changes it only while it reads the source, before the sheet shows or
    // inside a handler (scanning again).
    Image& Photo(size_t i) { return *m_app.load()->m_images.GetImage(i); }
    size_t Count() { return m_app.load()->m_images.GetImageCount(); }
    // Waits until the thumbnail worker has seen every photo and the page has
    // handled what the workers posted.
    void WaitForThumbnails() {
        ASSERT_TRUE(Automation::WaitUntil([&] {
            for (size_t i = 0; i < Count(); ++i) {
                const int state = Photo(i).m_state;
                if (state == Image::eNew || state == Image::ePrepared) return false;
            }
            return true;
        }));
        Automation::WaitForIdle(m_sheet);
    }
    bool NextEnabled() {
        Automation::WaitForIdle(m_sheet);
        return Automation::IsEnabled(GetDlgItem(m_sheet, ID_WIZNEXT));
    }
    bool ItemSelected(int i) { return SendMessageW(m_list, LVM_GETITEMSTATE, WPARAM(i), LVIS_SELECTED) != 0; }
    int IndexOf(std::u16string_view title) {
        for (size_t i = 0; i < Count(); ++i)
            if (Photo(i).m_title == title) return static_cast<int>(i);
        return -1;
    }
    void Cancel() {
        Automation::ClickControl(m_sheet, IDCANCEL);
        ASSERT_TRUE(Automation::WaitUntil([&] { return m_finished.load(); }));
        m_sheet = nullptr;
    }

    Machine m_machine;
    Boxes m_boxes;
    std::unique_ptr<TestThread> m_ui;
    std::atomic<CPicferryApp*> m_app{nullptr};
    std::atomic<bool> m_finished{false};
    HWND m_sheet = nullptr;
    HWND m_page = nullptr;
    HWND m_list = nullptr;
};

}  // namespace PicferryTest
