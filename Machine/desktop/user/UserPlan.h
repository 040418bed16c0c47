// What a person at the screen does, written as a plan: steps separated by
// ';', each a word naming the step and its words after it, separated by
// blanks (a word in double quotes may hold blanks and ';'; inside quotes
// \" is a quote and \\ a backslash). Steps that work on any program's
// windows by title:
//   wait TITLE                    until a shown window has the title
//   read TITLE [ID...]            says its title and these controls' texts
//   click TITLE ID                presses the control once it is shown and enabled
//   type TITLE ID TEXT            sets an edit's text
//   choose TITLE ID N             picks item N (0 the first) of a list or combo box
//   check TITLE ID on|off         ticks a check box, or clears it
//   key TITLE|foreground KEY      presses a key on the window (Enter, Escape, F11, A, 0x7A ...)
//   close TITLE                   the window's close box
//   picture TITLE NAME            the window's picture, "<program>-NAME.png"
//   screen NAME                   the whole screen's picture
//   gone TITLE                    until no window has the title
// Every other step names a program's routine by its first word (UserRoutines.h),
// "QRNTPA print", "Restocker phone 2": the routine's words follow.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Machine/desktop/user/DesktopUser.h"

// A plan that cannot be read; what() names the step and what is wrong with it.
struct UserPlanError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One step of a plan, read and ready to follow.
struct UserPlanStep {
    std::string text;  // as the plan wrote it
    std::function<void(DesktopUser&)> run;
};

// The words of a step's text: blanks part them, double quotes hold them
// together. Throws UserPlanError for a quote left open.
std::vector<std::string> PlanWords(std::string_view text);
// The text as one word of a plan: quoted when it holds a blank, a quote, a
// ';' or nothing.
std::string PlanWord(std::string_view text);
// A count or an index of a plan: a whole number from 0 in decimal; nullopt
// for anything else.
std::optional<int> PlanNumber(std::string_view word);

// The steps and the programs' routines with the words each takes, one a
// line, for a usage text and for the error of a step that is none of them.
std::string PlanStepsUsage();

// Reads a whole plan. `wait` is how long a step of the plan waits for its
// window; a program's routine keeps its own waits. Throws UserPlanError.
std::vector<UserPlanStep> ReadUserPlan(std::string_view plan, std::chrono::milliseconds wait = Desktop::kDefaultWait);

// Follows the steps in order as `user`; a wait that runs out throws
// DesktopUser::GaveUp (after the user has said so), a stopped user
// DesktopUser::Stopped.
void FollowUserPlan(const std::vector<UserPlanStep>& steps, DesktopUser& user);

// 'RunUserPlan()' - reads the whole plan (nothing is done when it is wrong),
// then follows it.
void RunUserPlan(std::string_view plan, DesktopUser& user, std::chrono::milliseconds wait = Desktop::kDefaultWait);
