// Every text of the status monitor's windows fits its control in each of
// the five languages: the status window idle, printing, showing a printer
// error and with a low ribbon, the low-cartridge alert, the order dialog,
// the multiple-sources alert and the about box.
#include <functional>
#include <string>
#include <vector>

#include "Apps/Restocker/PhoneList.h"
#include "Apps/Restocker/COrderSuppliesDialog.h"
#include "Apps/Vigilo/CLowCartridgeAlertDialog.h"
#include "Apps/Vigilo/CMultipleSourcesAlertDialog.h"
#include "Apps/Vigilo/StatusMonitorFixture.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/TextFitTesting.h"
#include "Platform/ui/UiTestSupport.h"

namespace {

struct Language {
    LCID locale;
    const char* pack;
};
constexpr Language kLanguages[] = {
    {0x0409, "Enu"}, {0x0407, "Deu"}, {0x0C0A, "Esp"}, {0x040C, "Fra"}, {0x0410, "Ita"}};

class StatusTexts : public StatusMonitorFixture {
protected:
    std::u16string Text(UINT id) const override {
        const std::string name = std::string("QRNR_") + m_language->pack + ".DLL";
        HMODULE module = LoadResourcePack(InstalledFilePath(std::u16string(name.begin(), name.end())).c_str());
        if (!module) return u"<no pack>";
        WCHAR text[1024] = {};
        LoadStringW(module, id, text, 1024);
        FreeResourcePack(module);
        return text;
    }
    // Moves the clock on, a poll at a time, until `done`; an alert that
    // opens meanwhile is checked and closed.
    bool PollUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 20; ++i) {
            Poll();
            if (HWND alert = AlertWindow()) {
                ExpectAlertTextsFit(alert);
                CloseAlert();
            }
            if (done()) return true;
        }
        return false;
    }
    static void ExpectAlertTextsFit(HWND alert) {
        SCOPED_TRACE("the low-cartridge alert");
        EXPECT_GT(ExpectTextsFit(alert), 5);
    }
    void ExpectWindowTextsFit(const char* state) {
        SCOPED_TRACE(state);
        EXPECT_GT(ExpectTextsFit(m_window), 5);
    }
    // The alert as the window opens it, with the installed phone list.
    void CheckAlert() {
        std::vector<std::u16string> phones;
        PhoneList().CopyTo(phones);
        ASSERT_FALSE(phones.empty());
        TestThread ui([&] {
            CLowCartridgeAlertDialog alert;
            alert.SetOrderData(phones, 0, u"http://example.test/", false);
            alert.DoModal();
        });
        HWND alert = nullptr;
        EXPECT_TRUE(Automation::WaitUntil([&] { return (alert = AlertWindow()) != nullptr; }));
        if (alert) {
            EXPECT_TRUE(Automation::WaitForIdle(alert));
            ExpectAlertTextsFit(alert);
            EXPECT_TRUE(Automation::ClickControl(alert, IDCANCEL));
        }
        ui.Join();
    }

    // A modal dialog that `run` shows on a thread of its own, found by its
    // title, checked and closed.
    void CheckModal(const char* what, UINT titleString, int texts, const std::function<void()>& run) {
        SCOPED_TRACE(what);
        TestThread ui(run);
        HWND dialog = Automation::WaitForTopWindow(Text(titleString));
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(Automation::WaitForIdle(dialog));
            EXPECT_GE(ExpectTextsFit(dialog), texts);
            EXPECT_TRUE(Automation::ClickControl(dialog, IDCANCEL));
        }
        ui.Join();
    }
    void CheckOrderDialog() {
        std::vector<std::u16string> phones;
        PhoneList().CopyTo(phones);
        CheckModal("the order dialog", 745, 4, [&] {
            COrderSuppliesDialog order;
            order.SetSupplies(phones, 4, 40, u"http://example.test/");
            order.DoModal();
        });
    }
    void CheckSourcesAlert() {
        CheckModal("the multiple-sources alert", 750, 2, [] {
            CMultipleSourcesAlertDialog alert;
            alert.DoModal();
        });
    }

    const Language* m_language = &kLanguages[0];
};

TEST_F(StatusTexts, EveryTextOfEveryWindowFitsInEachLanguage) {
    // Every language prints the same page: it is made once.
    const std::vector<uint8_t> page = Printer::MakePage(0, 1);
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.pack);
        m_language = &language;
        Config config;
        config.printsRemaining = 4;  // low: the gauge's warning and the warning text
        config.printMsPerPage = 3000;
        MakeMachine(config);
        SetUserDefaultLCID(language.locale);
        StartMonitor();
        Poll();
        ExpectWindowTextsFit("idle");

        const DWORD job = m_machine->Submit({page, page});
        ASSERT_NE(job, 0u);
        ASSERT_TRUE(PollUntil([&] { return !ControlText(CPrintStatusDialog::kPageCopyText).empty(); }));
        ExpectWindowTextsFit("printing");
        ASSERT_TRUE(m_machine->RunUntil([&] { return !m_machine->Job(job); }, 60'000, 100, 3));

        m_machine->printer->SetError(0x0001);
        const DWORD stuck = m_machine->Submit({page});
        ASSERT_TRUE(PollUntil([&] {
            return Automation::IsShown(m_window) &&
                   ControlText(CPrintStatusDialog::kStatusText).find(Text(1)) != std::u16string::npos;
        }));
        ExpectWindowTextsFit("printer error");
        m_machine->printer->ClearError();
        ASSERT_TRUE(m_machine->RunUntil([&] { return !m_machine->Job(stuck); }, 60'000, 100, 3));

        CheckAlert();
        CheckOrderDialog();
        CheckSourcesAlert();

        ASSERT_TRUE(Automation::ClickTrayIcon(m_window, CPrintStatusDialog::kTrayIconId, WM_RBUTTONUP));
        ASSERT_TRUE(Automation::WaitForOpenMenu(m_window));
        ASSERT_TRUE(Automation::ChooseMenuItem(m_window, kAboutCommand));
        HWND about = Automation::WaitForTopWindow(Text(740));
        ASSERT_NE(about, nullptr);
        {
            SCOPED_TRACE("the about box");
            EXPECT_GT(ExpectTextsFit(about), 4);
        }
        ASSERT_TRUE(Automation::ClickControl(about, IDCANCEL));
        ASSERT_TRUE(Automation::WaitUntil([&] { return !IsWindow(about); }));

        StopMonitor();
        m_machine.reset();
    }
}

}  // namespace
