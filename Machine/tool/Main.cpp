// The machine tool: creates a simulated machine, installs the system into
// it, and shows what it holds.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Machine/tool/Deliverables.h"
#include "Machine/tool/Demo.h"
#include "Machine/tool/DeviceCommands.h"
#include "Machine/tool/Installer.h"
#include "Machine/tool/MachineLayout.h"
#include "Machine/tool/MachineLock.h"
#include "Machine/tool/PrintCommands.h"
#include "Machine/tool/ServiceCommands.h"
#include "Machine/tool/Show.h"
#include "Machine/tool/TrayCommands.h"
#include "Machine/tool/UserCommand.h"
#include "Machine/tool/WindowCommands.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/MachineRoot.h"

namespace {

// The repository's data folder, compiled in; --data overrides it.
constexpr const char* kDefaultDataFolder = QRN_DATA_FOLDER;

// Printed after every parse error, and when a command reaches none of main's branches.
constexpr const char* kUsage =
    "usage: machine [--root DIR] [--data DIR] COMMAND ...\n"
    "  create   make the machine's folders and registry (kept when they exist)\n"
    "  install  copy the data files and what the build made into the machine, write the product's registry values\n"
    "  show     list the machine's files and registry\n"
    "  demo [--photo FILE]  on a fresh machine: install, log on, plug the printer in, print a photo (FILE, or the\n"
    "           demo's), run the ribbon low, order supplies, copy a card's and a camera's photos\n"
    "  start    start the device service (devicesd) and the spooler (spoolerd); they run on until machine stop\n"
    "  logon    log the user on: start the programs of the Run key (the status monitor)\n"
    "  stop     end what start and logon started\n"
    "  print FILE [--queue NAME]  print a photo through the driver (on the product's queue unless NAME) and wait\n"
    "           until it has printed\n"
    "  jobs     each queue's jobs with their status and pages\n"
    "  printer|camera|card ...  the simulated printer, camera and card readers of the running devicesd\n"
    "                      (machine printer lists their commands)\n"
    "  tray show|click ...  the tray of the running machine's programs (machine tray lists its commands)\n"
    "  user PLAN [--log FILE] [--pictures DIR] [--wait SECONDS]  a person at the running machine's screen\n"
    "                      follows PLAN (machine user lists its steps); exit 1 when a wait runs out\n"
    "  window list|show|click|type|choose|check|key|close ...  every program's windows on the running\n"
    "                      machine's desktop (machine window lists its commands)\n"
    "  screen --png FILE    the whole desktop as a person at the screen sees it\n"
    "The machine root is --root, else $QRN_MACHINE_ROOT, else ./var/machine.\n";

// The commands this file runs; the others are the groups' (printer, tray, user, window ...).
constexpr std::string_view kCommands[] = {"create", "install", "show", "demo", "start", "logon", "stop", "print", "jobs"};

// Filled by Parse. `photo` is set only for demo, and `print` only for the print command.
struct Options {
    std::string command;
    std::vector<std::string> words;  // the command's words after it
    std::filesystem::path data = kDefaultDataFolder;
    std::optional<std::filesystem::path> photo;
    std::optional<PrintCommand> print;
};

// Reads the command line; an empty result, or the wrong word named.
std::string Parse(int argc, char** argv, Options& options) {
    // --root and --data may come before or after the command. The first other word is the command,
    // and every later word goes to `words`: "machine install --data d" sets data and keeps no
    // words.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--root" || arg == "--data") {
            if (i + 1 >= argc) return std::string(arg) + " wants a folder";
            const std::filesystem::path value = argv[++i];
            // The root is set while parsing, so the command run afterwards works on the new root.
            if (arg == "--root") SetMachineRoot(value);
            else options.data = value;
        } else if (options.command.empty()) {
            // Any option before the command other than --root and --data is rejected here;
            // otherwise it would be taken as the command.
            if (arg.empty() || arg[0] == '-') return "no option " + std::string(arg);
            options.command = arg;
        } else {
            options.words.emplace_back(arg);
        }
    }
    if (options.command.empty()) return "no command given";
    // Unknown commands stop here. The groups' commands never reach Parse, because main hands the
    // command line to them first.
    if (std::find(std::begin(kCommands), std::end(kCommands), options.command) == std::end(kCommands))
        return "no command \"" + options.command + "\"";
    std::string error;
    // An empty error from ParsePrintCommand means options.print was set.
    if (options.command == "print") {
        options.print = ParsePrintCommand(options.words, error);
        return error;
    }
    // Every other command takes no words except demo's --photo. The photo is made absolute here,
    // against the current folder at parse time.
    for (size_t i = 0; i < options.words.size(); ++i) {
        const std::string& word = options.words[i];
        if (options.command == "demo" && word == "--photo") {
            if (i + 1 >= options.words.size()) return "demo --photo wants a file";
            options.photo = std::filesystem::absolute(options.words[++i]);
        } else if (!word.empty() && word[0] == '-') {
            return options.command + " has no option " + word;
        } else {
            return options.command + " takes no other word, not \"" + word + "\"";
        }
    }
    return {};
}

int Create() {
    // A folder that serves a demo or started services is not made anew under them.
    if (const auto use = MachineInUse()) {
        std::cerr << "machine create: " << BusyMessage(*use) << "\n";
        return 1;
    }
    std::string message;
    if (CreateMachine(message) != ERROR_SUCCESS) {
        std::cerr << "machine create: " << message << "\n";
        return 1;
    }
    std::cout << "Created the machine at " << MachineRoot().string() << "\n";
    return 0;
}

int RunInstall(const Options& options) {
    // The installed files and missing entries are listed even when the install failed, before the
    // error is reported.
    const InstallReport report = InstallSystem(options.data, TheBuildOutputs());
    for (const auto& file : report.installed) std::cout << "  installed " << Utf16ToUtf8(file) << "\n";
    for (const auto& entry : report.missing) std::cout << "  not in the data folder yet: " << entry << "\n";
    if (report.error) {
        std::cerr << "machine install: " << report.message << "\n";
        return 1;
    }
    std::cout << "Installed into " << MachineRoot().string() << " from " << options.data.string() << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Each group looks at the command line first. When the group claims it, main returns the
    // status the group put in `status`. These run before Parse, which would reject the groups'
    // commands.
    if (int status = 0; RunDeviceCommandLine(argc, argv, status)) return status;
    if (int status = 0; RunTrayCommandLine(argc, argv, status)) return status;
    if (int status = 0; RunUserCommandLine(argc, argv, status)) return status;
    if (int status = 0; RunWindowCommandLine(argc, argv, status)) return status;
    Options options;
    // A wrong command line exits with 2 and the usage. A command that fails exits with 1.
    if (const std::string wrong = Parse(argc, argv, options); !wrong.empty()) {
        std::cerr << "machine: " << wrong << "\n" << kUsage;
        return 2;
    }
    // An exception from any command ends with status 1 and the command's name.
    try {
        if (options.command == "create") return Create();
        if (options.command == "install") return RunInstall(options);
        if (options.command == "show") {
            ShowMachine(std::cout);
            return 0;
        }
        if (options.command == "demo") return RunDemo(DemoSettings{options.data, options.photo});
        if (options.command == "start") return StartMachine(std::cout, std::cerr);
        if (options.command == "logon") return LogOnMachine(std::cout, std::cerr);
        if (options.command == "stop") return StopMachine(std::cout, std::cerr);
        // options.print is set here, because Parse returned no error for print.
        if (options.command == "print") return PrintOnMachine(*options.print, std::cout, std::cerr);
        if (options.command == "jobs") return ListJobs(std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "machine " << options.command << ": " << e.what() << "\n";
        return 1;
    }
    // Reached only if a command listed in kCommands has no branch above.
    std::cerr << kUsage;
    return 2;
}
