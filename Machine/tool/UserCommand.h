// The machine tool's user: a person at the screen of the running machine
// (its desktop endpoint, hosted by devicesd) who follows a plan of the plan
// language (Machine/desktop/user/UserPlan.h).
//   machine [--root DIR] user PLAN [--log FILE] [--pictures DIR] [--wait SECONDS]
// What the user saw and did goes to FILE (appended to), else to standard
// output; pictures go to DIR. --wait is how long every step and routine
// waits for its program and its windows (each its own wait unless given). A plan that cannot be read or a wait
// that runs out ends the tool with exit status 1 and the reason.
#pragma once

#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

struct UserCommand {
    std::string plan;
    std::filesystem::path log;
    std::optional<std::filesystem::path> pictures;
    std::optional<std::chrono::milliseconds> wait;
};

// The words after the tool's options, "user" first; nullopt, with `error`
// saying what is wrong, for anything else. The plan itself is read when it runs.
std::optional<UserCommand> ParseUserCommand(const std::vector<std::string>& words, std::string& error);

// Follows the plan; exit status 0, or 1 with the reason on `err`.
int RunUserCommand(const UserCommand& command, std::ostream& err);

// The tool's entry: true when the command line names the user, with
// `status` its exit status (2 for a usage error).
bool RunUserCommandLine(int argc, char** argv, int& status);
