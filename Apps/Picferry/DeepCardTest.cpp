// A card whose folders go deeper than the wizard scans: at start-up the
// user is asked, in the folder browser rooted at the card, for the part of
// it to read; cancelling ends the program without a word.
#include <gtest/gtest.h>

#include <thread>

#include "Apps/Picferry/CPicferryApp.h"
#include "Apps/Picferry/WizardTestSupport.h"
#include "Common/Headers/StResourceString.h"
#include "Platform/shell/BrowseForFolder.h"
#include "Platform/shell/FolderBrowserAutomation.h"

namespace {

using PicferryTest::WizardTest;

// Runs two cases on one card, choosing a folder inside it and then cancelling, each against a
// fresh start of the wizard.
TEST_F(WizardTest, ACardTooDeepIsReadFromTheFolderTheUserChoosesInsideIt) {
    m_machine.Put(u"E:\\DCIM\\TOP.JPG", PhotoFixtures::Jpeg(64, 48, 1));
    // DEEP.JPG sits just inside DAY1 below the chosen TRIP folder; DEEPER.JPG lies further below
    // it and is expected to be left out, and TOP.JPG is outside TRIP altogether.
    m_machine.Put(u"E:\\DCIM\\100VARNL\\TRIP\\DAY1\\DEEP.JPG", PhotoFixtures::Jpeg(64, 48, 2));
    m_machine.Put(u"E:\\DCIM\\100VARNL\\TRIP\\DAY1\\MORE\\LAST\\DEEPER.JPG", PhotoFixtures::Jpeg(64, 48, 3));
    // 2^40 bytes of free space, so the space on the destination plays no part.
    SetFreeSpaceOverride(uint64_t(1) << 40);
    const std::u16string expectedTitle(StResourceString(kStringBrowseTitle).Text());
    // An empty title would make the title comparison below prove nothing.
    ASSERT_FALSE(expectedTitle.empty());

    const struct {
        std::u16string choice;  // "": cancelled
        std::vector<std::u16string> photos;
    } cases[] = {
        // Three levels from the chosen folder; the fourth is left out.
        {u"E:\\DCIM\\100VARNL\\TRIP", {u"DEEP"}},
        {u"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.choice.begin(), c.choice.end()));
        std::u16string shownTitle, shownFolder;
        bool aboveRootRefused = false;
        BOOL chosen = FALSE;
        // Plays the user while Start blocks in the browser: reads its title and folder, tries Up,
        // then cancels or chooses.
        TestThread user([&] {
            HWND browser = Automation::WaitForTopWindow(kBrowseForFolderCaption);
            if (!browser) return;
            Automation::WaitForIdle(browser);
            shownTitle = Automation::ControlText(browser, kBrowseTitleId);
            shownFolder = Automation::ControlText(browser, kBrowseFolderId);
            // A click that fails means Up is refused, so the browser cannot leave the card's root.
            aboveRootRefused = !Automation::ClickControl(browser, kBrowseUpId);
            if (c.choice.empty())
                chosen = Automation::PressFolderBrowserButton(browser, IDCANCEL);
            else
                chosen = Automation::ChooseFolderInBrowser(browser, c.choice);
        });
        ASSERT_NO_FATAL_FAILURE(Start(u"E:"));
        user.Join();
        // Pressing Cancel counts as a successful action too, so both cases expect true.
        EXPECT_TRUE(chosen);
        EXPECT_EQ(shownTitle, expectedTitle);
        EXPECT_EQ(shownFolder, u"E:\\");
        EXPECT_TRUE(aboveRootRefused);
        EXPECT_TRUE(m_boxes.Shown().empty());
        // Cancelled: the program has ended and no wizard sheet exists.
        if (c.photos.empty()) {
            EXPECT_TRUE(m_finished.load());
            EXPECT_EQ(m_sheet, nullptr);
        } else {
            ASSERT_NE(m_sheet, nullptr);
            std::vector<std::u16string> titles;
            for (size_t i = 0; i < Count(); ++i) titles.push_back(Photo(i).m_title);
            EXPECT_EQ(titles, c.photos);
            Cancel();
        }
        // The next case starts from a new program, with the end flag cleared.
        m_ui.reset();
        m_finished = false;
    }
}

}  // namespace
