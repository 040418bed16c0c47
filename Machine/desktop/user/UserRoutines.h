// The programs' own routines of the plan language (UserPlan.h): a step whose
// first word names a program runs that program's user, who speaks as the
// program ("QRNTPA click 1000: Print Test Page").
#pragma once

#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "Machine/desktop/user/DesktopUser.h"

// What a routine does once its words are read.
using UserAction = std::function<void(DesktopUser&)>;

struct UserRoutine {
    std::string_view name;  // the step's first word, which begins the routine's lines
    std::u16string_view program;  // the program's file, whose process the routine waits for
    std::string_view usage;       // the words it takes, for the usage text
    // How long the routine waits for its program to start, unless the user
    // waits as long for everything (`machine user --wait`).
    std::chrono::milliseconds startWait;
    // Reads the routine's words (the step's text after its name, trimmed):
    // what the user does, or an empty action with `error` saying what is
    // wrong with them.
    UserAction (*read)(std::string_view words, std::string& error);
};

// Every program's routine.
std::span<const UserRoutine> UserRoutines();
