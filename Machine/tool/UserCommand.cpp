// `machine user`: a plan followed at the running machine's screen.
#include "Machine/tool/UserCommand.h"

#include <charconv>
#include <iostream>

#include "Machine/desktop/user/UserPlan.h"
#include "Machine/tool/ToolCommandLine.h"

namespace {

// Printed after a usage error, followed by the plan language's own step usage.
constexpr const char* kUsage =
    "usage: machine [--root DIR] user PLAN [--log FILE] [--pictures DIR] [--wait SECONDS]\n"
    "  PLAN: steps separated by ';', each a step or a program's routine (QRNTPA print, Restocker phone 2 ...);\n"
    "        a TITLE with blanks in double quotes\n"
    "  --wait: how long every step and routine waits for its program and its windows\n";

// The longest --wait: a run without a screen must end.
constexpr long kMaxWaitSeconds = 3600;

}  // namespace

// words[1] is the plan, kept as text. Options follow in pairs, and a repeated option overrides its
// earlier value.
std::optional<UserCommand> ParseUserCommand(const std::vector<std::string>& words, std::string& error) {
    if (words.size() < 2 || words[0] != "user") {
        error = "user wants a PLAN";
        return std::nullopt;
    }
    UserCommand command;
    command.plan = words[1];
    for (size_t at = 2; at < words.size(); at += 2) {
        const std::string& option = words[at];
        if (at + 1 >= words.size()) {
            error = option + " wants a value";
            return std::nullopt;
        }
        const std::string& value = words[at + 1];
        if (option == "--log") {
            command.log = value;
        } else if (option == "--pictures") {
            command.pictures = value;
        } else if (option == "--wait") {
            long seconds = 0;
            const auto [end, rc] = std::from_chars(value.data(), value.data() + value.size(), seconds);
            // The whole word must be a decimal number from 0 to kMaxWaitSeconds, so --wait 5
            // stores 5000 ms.
            if (rc != std::errc() || end != value.data() + value.size() || seconds < 0 || seconds > kMaxWaitSeconds) {
                error = "--wait takes seconds from 0 to " + std::to_string(kMaxWaitSeconds) + ", not " + value;
                return std::nullopt;
            }
            command.wait = std::chrono::seconds(seconds);
        } else {
            error = "no option " + option;
            return std::nullopt;
        }
    }
    return command;
}

int RunUserCommand(const UserCommand& command, std::ostream& err) {
    try {
        DesktopUser user("user", command.log, command.pictures);
        // Without --wait, WaitEveryStep is not called and RunUserPlan gets Desktop::kDefaultWait
        // instead.
        if (command.wait) user.WaitEveryStep(*command.wait);
        RunUserPlan(command.plan, user, command.wait.value_or(Desktop::kDefaultWait));
        return 0;
    } catch (const UserPlanError& e) {
        err << "machine user: the plan cannot be followed: " << e.what() << "\n";
    } catch (const DesktopUser::GaveUp& e) {
        err << "machine user: gave up waiting for " << e.what() << "\n";
    }
    return 1;
}

// Returns false when the words do not start with user. --root is applied before parsing.
bool RunUserCommandLine(int argc, char** argv, int& status) {
    const std::vector<std::string> words = CommandWords(argc, argv);
    if (words.empty() || words[0] != "user") return false;
    UseRootOption(argc, argv);
    std::string error;
    const auto command = ParseUserCommand(words, error);
    if (!command) {
        std::cerr << "machine: " << error << "\n" << kUsage << PlanStepsUsage() << "\n";
        status = 2;
        return true;
    }
    status = RunUserCommand(*command, std::cerr);
    return true;
}
