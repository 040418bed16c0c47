// The status monitor's and the photo wizard's routines: what their words
// mean, what a wrong word is told, and the folders the wizard's user opens
// in the folder browser on the way to the one it chooses.
#include <gtest/gtest.h>

#include "Machine/desktop/user/FolderBrowserUser.h"
#include "Machine/desktop/user/UserPlan.h"
#include "Machine/desktop/user/WizardUser.h"
#include "Platform/base/Utf.h"

namespace {

using Answer = WizardPlan::Answer;

// The plan of no words, changed as `change` says.
template <typename Change>
WizardPlan Plan(Change change) {
    WizardPlan plan;
    change(plan);
    return plan;
}

TEST(WizardPlanWords, EachStepSaysWhatTheUserDoes) {
    const struct {
        const char* words;
        WizardPlan plan;
    } cases[] = {
        {"select all, finish", Plan([](WizardPlan& p) { p.selectAll = true; })},
        {"select all,editor 1,delete,finish", Plan([](WizardPlan& p) {
             p.selectAll = true;
             p.editor = 0;
             p.deleteOriginals = true;
         })},
        // Photo numbers from 1; the ones after the first continue the list.
        {"select 2, finish", Plan([](WizardPlan& p) { p.photos = {1}; })},
        {"select 1,3, 4, delete", Plan([](WizardPlan& p) {
             p.photos = {0, 2, 3};
             p.deleteOriginals = true;
         })},
        {"select 1, delete, select 5", Plan([](WizardPlan& p) {
             p.photos = {0, 4};
             p.deleteOriginals = true;
         })},
        {"select all, answer retry, cancel", Plan([](WizardPlan& p) {
             p.selectAll = true;
             p.answer = Answer::eRetry;
             p.finish = false;
         })},
        {"select all, answer ignore", Plan([](WizardPlan& p) {
             p.selectAll = true;
             p.answer = Answer::eIgnore;
         })},
        {"select all, answer retry, answer abort", Plan([](WizardPlan& p) { p.selectAll = true; })},
        // Paths as they stand, blanks and all; one with a ',' in quotes.
        {"scan E:\\DCIM\\100VARNL\\TRIP, select all", Plan([](WizardPlan& p) {
             p.scan = u"E:\\DCIM\\100VARNL\\TRIP";
             p.selectAll = true;
         })},
        {"select all, folder C:\\Documents and Settings\\User\\Trip", Plan([](WizardPlan& p) {
             p.selectAll = true;
             p.folder = u"C:\\Documents and Settings\\User\\Trip";
         })},
        {"select all, browse \"C:\\Trips, 2024\", finish", Plan([](WizardPlan& p) {
             p.selectAll = true;
             p.browse = u"C:\\Trips, 2024";
         })},
        {"select all, folder \"C:\\x\"", Plan([](WizardPlan& p) {
             p.selectAll = true;
             p.folder = u"C:\\x";
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        std::string error;
        const auto plan = ReadWizardPlan(c.words, error);
        ASSERT_TRUE(plan) << error;
        EXPECT_EQ(plan->selectAll, c.plan.selectAll);
        EXPECT_EQ(plan->photos, c.plan.photos);
        EXPECT_EQ(Utf16ToUtf8(plan->scan), Utf16ToUtf8(c.plan.scan));
        EXPECT_EQ(Utf16ToUtf8(plan->browse), Utf16ToUtf8(c.plan.browse));
        EXPECT_EQ(Utf16ToUtf8(plan->folder), Utf16ToUtf8(c.plan.folder));
        EXPECT_EQ(plan->editor, c.plan.editor);
        EXPECT_EQ(*plan, c.plan);
    }
}

// What reading the plan is told; empty when it is read.
std::string PlanError(const char* plan) {
    try {
        ReadUserPlan(plan);
        return {};
    } catch (const UserPlanError& e) {
        return e.what();
    }
}

// Through the plan language, as a caller writes it: the routine names the
// step and what is wrong with it.
TEST(WizardPlanWords, AWrongWordIsToldAndNothingIsDone) {
    // The plan, and how what it is told begins.
    const std::pair<const char*, const char*> cases[] = {
        {"Picferry", "step 1 (\"Picferry\"): Picferry takes its steps"},
        {"Picferry select", "step 1 (\"Picferry select\"): Picferry's \"select\": select takes \"all\" or photo numbers from 1"},
        {"Picferry select 0", "step 1 (\"Picferry select 0\"): Picferry's \"select 0\": select takes \"all\""},
        {"Picferry select some", "step 1 (\"Picferry select some\"): Picferry's \"select some\": select takes \"all\""},
        // A number belongs to a select before it, not to any other step.
        {"Picferry delete, 3", "step 1 (\"Picferry delete, 3\"): Picferry's \"3\": the steps are"},
        {"Picferry select all, 3", "step 1 (\"Picferry select all, 3\"): Picferry's \"3\": the steps are"},
        {"Picferry editor 0", "step 1 (\"Picferry editor 0\"): Picferry's \"editor 0\": editor takes an editor's number from 1"},
        {"Picferry editor", "step 1 (\"Picferry editor\"): Picferry's \"editor\": editor takes an editor's number from 1"},
        {"Picferry answer maybe", "step 1 (\"Picferry answer maybe\"): Picferry's \"answer maybe\": answer takes"},
        {"Picferry folder", "step 1 (\"Picferry folder\"): Picferry's \"folder\": folder takes a folder"},
        {"Picferry delete all", "step 1 (\"Picferry delete all\"): Picferry's \"delete all\": the steps are"},
        {"Picferry select all,, finish", "step 1 (\"Picferry select all,, finish\"): Picferry's steps are separated by one ','"},
        {"Picferry select all,", "step 1 (\"Picferry select all,\"): Picferry's steps are separated by one ','"},
        {"Picferry select all; editor 1", "step 2 (\"editor 1\"): no step or program is called \"editor\""},
        {"Vigilo", "step 1 (\"Vigilo\"): Vigilo takes one or more of watch, no-reminder, hide-icon and leave-open"},
        {"Vigilo watch remind", "step 1 (\"Vigilo watch remind\"): Vigilo takes one or more of watch, no-reminder, "
                                "hide-icon and leave-open, not \"remind\""},
    };
    for (const auto& [plan, error] : cases) EXPECT_EQ(PlanError(plan).rfind(error, 0), 0u) << PlanError(plan);
}

TEST(MonitorPlanWords, EveryHabitAndWatchAloneAreRead) {
    for (const char* plan : {"Vigilo watch", "Vigilo no-reminder", "Vigilo hide-icon", "Vigilo watch leave-open",
                             "Vigilo no-reminder hide-icon leave-open", "Vigilo watch; Picferry select all, finish"})
        EXPECT_EQ(PlanError(plan), "") << plan;
}

TEST(FolderBrowserUser, TheFoldersOpenedOnTheWayToTheOneChosen) {
    using Folders = std::vector<std::u16string>;
    const struct {
        const char16_t* shown;  // "" the machine
        const char16_t* folder;
        std::optional<Folders> open;
    } cases[] = {
        {u"", u"C:\\a\\b", Folders{u"C:", u"a", u"b"}},
        {u"", u"E:\\", Folders{u"E:"}},
        {u"C:\\", u"C:\\a\\b", Folders{u"a", u"b"}},
        {u"C:\\a", u"C:\\a\\b", Folders{u"b"}},
        {u"C:\\a", u"C:\\a", Folders{}},
        {u"C:\\", u"C:\\", Folders{}},
        // Letters match in either case; the names opened are the wanted ones.
        {u"E:\\DCIM", u"e:\\dcim\\Trip", Folders{u"Trip"}},
        // Trailing and doubled backslashes say nothing.
        {u"C:\\a", u"C:\\a\\b\\\\c\\", Folders{u"b", u"c"}},
        // Not at or below the folder shown: the browser never goes up for it.
        {u"C:\\a", u"C:\\ab", std::nullopt},
        {u"C:\\a", u"C:\\", std::nullopt},
        {u"E:\\", u"C:\\a", std::nullopt},
        {u"C:\\a\\b", u"C:\\a", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.folder));
        EXPECT_EQ(FoldersToOpen(c.shown, c.folder), c.open);
    }
}

}  // namespace
