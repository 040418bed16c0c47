// Reading plans: the steps a plan holds, and what a wrong plan is told.
#include <gtest/gtest.h>

#include "Machine/desktop/user/UserPlan.h"

namespace {

// Reads the plan with the default wait and keeps each step's text as the plan wrote it, so steps
// can be compared as strings; a UserPlanError from ReadUserPlan passes out to the caller.
std::vector<std::string> StepTexts(std::string_view plan) {
    std::vector<std::string> texts;
    for (const auto& step : ReadUserPlan(plan)) texts.push_back(step.text);
    return texts;
}

// Blanks around each step are trimmed, but the step's text keeps its quotes as written. A ';'
// inside quotes does not end a step, and a program's routine keeps all its words.
TEST(UserPlanRead, AGoodPlanIsReadStepByStep) {
    const struct {
        const char* plan;
        std::vector<std::string> steps;
    } cases[] = {
        {"wait Dialog", {"wait Dialog"}},
        {"  wait Dialog ;click Dialog 1;  ", {"wait Dialog", "click Dialog 1"}},
        // A title with blanks or a ';' is quoted.
        {"wait \"Order Supplies\"; read \"a; b\" 1 2 0x3F", {"wait \"Order Supplies\"", "read \"a; b\" 1 2 0x3F"}},
        {"type Form 10 \"two words\"; choose Form 11 0; check Form 12 on; check Form 12 off",
         {"type Form 10 \"two words\"", "choose Form 11 0", "check Form 12 on", "check Form 12 off"}},
        {"key foreground Enter; key Form F5; key Form a; key Form 0x74; key Form 13",
         {"key foreground Enter", "key Form F5", "key Form a", "key Form 0x74", "key Form 13"}},
        {"close Form; gone Form; picture Form first-look_1.png; screen desktop", {"close Form", "gone Form",
                                                                                 "picture Form first-look_1.png",
                                                                                 "screen desktop"}},
        // Control ids of static texts are negative.
        {"read Form -1", {"read Form -1"}},
        // The programs' routines, with their own words.
        {"QRNTPA print; QRNTPA close", {"QRNTPA print", "QRNTPA close"}},
        {"Restocker close;Restocker order;Restocker phone 2", {"Restocker close", "Restocker order", "Restocker phone 2"}},
        {"printphoto table 1 shrink; printphoto table 0 full", {"printphoto table 1 shrink", "printphoto table 0 full"}},
    };
    // SCOPED_TRACE names the plan in any failure, since one test runs every case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plan);
        EXPECT_EQ(StepTexts(c.plan), c.steps);
    }
}

// Steps are counted from 1, and an empty step counts. So "wait A;; wait B" fails at step 2, and an
// empty plan fails at step 1. Only the start of the message is checked, so text after it, such as
// a usage list, may follow.
TEST(UserPlanRead, AWrongPlanNamesTheStepAndWhatIsWrong) {
    const struct {
        const char* plan;
        const char* error;
    } cases[] = {
        {"", "step 1 (\"\"): it is empty"},
        {"wait A;; wait B", "step 2 (\"\"): it is empty"},
        {"frobnicate A", "step 1 (\"frobnicate A\"): no step or program is called \"frobnicate\""},
        {"Wait A", "step 1 (\"Wait A\"): no step or program is called \"Wait\""},
        {"wait", "step 1 (\"wait\"): wait takes TITLE"},
        {"wait A B", "step 1 (\"wait A B\"): wait takes TITLE"},
        {"wait A; click A", "step 2 (\"click A\"): click takes TITLE ID"},
        {"click A 1 2", "step 1 (\"click A 1 2\"): click takes TITLE ID"},
        {"click A OK", "step 1 (\"click A OK\"): \"OK\" is not a control id"},
        {"click A 1x", "step 1 (\"click A 1x\"): \"1x\" is not a control id"},
        {"click A 99999999", "step 1 (\"click A 99999999\"): \"99999999\" is not a control id"},
        {"type A 1", "step 1 (\"type A 1\"): type takes TITLE ID TEXT"},
        {"choose A 1 -1", "step 1 (\"choose A 1 -1\"): \"-1\" is not an item number"},
        {"choose A 1 first", "step 1 (\"choose A 1 first\"): \"first\" is not an item number"},
        {"check A 1 yes", "step 1 (\"check A 1 yes\"): a box is checked \"on\" or \"off\", not \"yes\""},
        {"key A F25", "step 1 (\"key A F25\"): \"F25\" is not a key"},
        {"key A Shift", "step 1 (\"key A Shift\"): \"Shift\" is not a key"},
        {"key foreground", "step 1 (\"key foreground\"): key takes TITLE|foreground KEY"},
        {"screen", "step 1 (\"screen\"): screen takes NAME"},
        // A picture's name never leaves the pictures folder.
        {"picture A ../up", "step 1 (\"picture A ../up\"): \"../up\" is not a picture name"},
        {"screen a/b", "step 1 (\"screen a/b\"): \"a/b\" is not a picture name"},
        {"screen .hidden", "step 1 (\"screen .hidden\"): \".hidden\" is not a picture name"},
        {"wait \"A; click A 1", "step 1 (\"wait \"A; click A 1\"): a quote is left open"},
        {"Picferry scan \"E:\\DCIM, select 1\\", "step 1 (\"Picferry scan \"E:\\DCIM, select 1\\\"): a quote is left open"},
        {"QRNTPA", "step 1 (\"QRNTPA\"): QRNTPA takes \"print\" or \"close\""},
        {"QRNTPA print twice", "step 1 (\"QRNTPA print twice\"): QRNTPA takes \"print\" or \"close\""},
        {"Restocker phone", "step 1 (\"Restocker phone\"): Restocker takes \"close\", \"order\" or \"phone <n>\""},
        {"Restocker phone -2", "step 1 (\"Restocker phone -2\"): Restocker's phone entry is a number from 0, not \"-2\""},
        {"Restocker phone 2 3", "step 1 (\"Restocker phone 2 3\"): Restocker takes \"close\", \"order\" or \"phone <n>\""},
        {"printphoto table 1", "step 1 (\"printphoto table 1\"): printphoto takes \"table <n> full|shrink\""},
        {"printphoto table x full", "step 1 (\"printphoto table x full\"): printphoto takes \"table <n> full|shrink\""},
        {"printphoto table 1 half", "step 1 (\"printphoto table 1 half\"): printphoto takes \"table <n> full|shrink\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plan);
        try {
            ReadUserPlan(c.plan);
            // Reached only when the plan was read without a throw. Any exception other than
            // UserPlanError leaves the loop and fails the test.
            ADD_FAILURE() << "read";
        } catch (const UserPlanError& e) {
            // rfind(c.error, 0) is 0 only when what() begins with c.error. For example, "step 1
            // (\"wait\"): wait takes TITLE" followed by more text still passes.
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
        }
    }
}

// A tab parts words as a blank does. "\"\"" gives one empty word, while "" gives none. A quote in
// the middle of a word joins text without ending the word: half"way there" becomes "halfway
// there".
TEST(UserPlanRead, WordsAndQuotes) {
    const struct {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"  one\ttwo  ", {"one", "two"}},
        {"\"two words\" three", {"two words", "three"}},
        {"\"\"", {""}},
        {"\"say \\\"hi\\\"\"", {"say \"hi\""}},
        {"\"C:\\\\Temp\"", {"C:\\Temp"}},
        // Outside quotes a backslash is itself; inside, only before a quote or a backslash.
        {"C:\\Temp \"a\\b\"", {"C:\\Temp", "a\\b"}},
        {"half\"way there\"", {"halfway there"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PlanWords(c.text), c.words);
    }
    // Any text written as a word is read back as that one word.
    for (const char* text : {"plain", "two words", "", "a;b", "quote \" inside", "C:\\Temp\\", "tab\there", "\\\""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(PlanWords(PlanWord(text)), std::vector<std::string>{text});
        EXPECT_EQ(StepTexts("wait " + PlanWord(text)).size(), 1u);
    }
}

// The largest int, 2147483647, is read, and 2147483648 is not. A sign, hex, a trailing blank or an
// empty word gives nullopt.
TEST(UserPlanRead, Numbers) {
    const struct {
        const char* word;
        std::optional<int> number;
    } cases[] = {
        {"0", 0}, {"17", 17}, {"2147483647", 2147483647}, {"2147483648", std::nullopt}, {"-1", std::nullopt},
        {"", std::nullopt}, {"1 ", std::nullopt}, {"0x10", std::nullopt}, {"+3", std::nullopt},
    };
    // With no SCOPED_TRACE here, the streamed word names the failing case.
    for (const auto& c : cases) EXPECT_EQ(PlanNumber(c.word), c.number) << c.word;
}

}  // namespace
