// The machine tool: creates a simulated machine, installs the system into
// it, and shows what it holds.
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "Machine/tool/Deliverables.h"
#include "Machine/tool/Demo.h"
#include "Machine/tool/DeviceCommands.h"
#include "Machine/tool/Installer.h"
#include "Machine/tool/MachineLayout.h"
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

constexpr const char* kUsage =
    "usage: machine [--root DIR] [--data DIR] create|install|show|demo [--photo FILE]\n"
    "  create   make the machine's folders and registry (kept when they exist)\n"
    "  install  copy the data files and what the build made into the machine, write the product's registry values\n"
    "  show     list the machine's files and registry\n"
    "  demo     on a fresh machine: install, log on, plug the printer in, print a photo (FILE, or the demo's),\n"
    "           run the ribbon low, order supplies, copy a card's and a camera's photos\n"
    "  printer|camera|card ...  the simulated printer, camera and card readers of the running devicesd\n"
    "                      (machine printer lists their commands)\n"
    "  tray show|click ...  the tray of the running machine's programs (machine tray lists its commands)\n"
    "  user PLAN [--log FILE] [--pictures DIR] [--wait SECONDS]  a person at the running machine's screen\n"
    "                      follows PLAN (machine user lists its steps); exit 1 when a wait runs out\n"
    "  window list|show|click|type|choose|check|key|close ...  every program's windows on the running\n"
    "                      machine's desktop (machine window lists its commands)\n"
    "  screen --png FILE    the whole desktop as a person at the screen sees it\n"
    "The machine root is --root, else $QRN_MACHINE_ROOT, else ./var/machine.\n";

struct Options {
    std::string command;
    std::filesystem::path data = kDefaultDataFolder;
    std::optional<std::filesystem::path> photo;
};

bool Parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--photo" && i + 1 < argc) {
            options.photo = std::filesystem::absolute(argv[++i]);
        } else if ((arg == "--root" || arg == "--data") && i + 1 < argc) {
            const std::filesystem::path value = argv[++i];
            if (arg == "--root") SetMachineRoot(value);
            else options.data = value;
        } else if (!arg.empty() && arg[0] != '-' && options.command.empty()) {
            options.command = arg;
        } else {
            return false;
        }
    }
    return !options.command.empty();
}

int Create() {
    std::string message;
    if (CreateMachine(message) != ERROR_SUCCESS) {
        std::cerr << "machine create: " << message << "\n";
        return 1;
    }
    std::cout << "Created the machine at " << MachineRoot().string() << "\n";
    return 0;
}

int RunInstall(const Options& options) {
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
    if (int status = 0; RunDeviceCommandLine(argc, argv, status)) return status;
    if (int status = 0; RunTrayCommandLine(argc, argv, status)) return status;
    if (int status = 0; RunUserCommandLine(argc, argv, status)) return status;
    if (int status = 0; RunWindowCommandLine(argc, argv, status)) return status;
    Options options;
    if (!Parse(argc, argv, options)) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        if (options.command == "create") return Create();
        if (options.command == "install") return RunInstall(options);
        if (options.command == "show") {
            ShowMachine(std::cout);
            return 0;
        }
        if (options.command == "demo") return RunDemo(DemoSettings{options.data, options.photo});
    } catch (const std::exception& e) {
        std::cerr << "machine " << options.command << ": " << e.what() << "\n";
        return 1;
    }
    std::cerr << kUsage;
    return 2;
}
