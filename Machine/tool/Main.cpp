// The machine tool: creates a simulated machine, installs the system into
// it, and shows what it holds.
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "Machine/tool/Installer.h"
#include "Machine/tool/MachineLayout.h"
#include "Machine/tool/Show.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/MachineRoot.h"

namespace {

// The repository's data folder, compiled in; --data overrides it.
constexpr const char* kDefaultDataFolder = QRN_DATA_FOLDER;

constexpr const char* kUsage =
    "usage: machine [--root DIR] [--data DIR] create|install|show|demo\n"
    "  create   make the machine's folders and registry (kept when they exist)\n"
    "  install  copy the data files into the machine and write the product's registry values\n"
    "  show     list the machine's files and registry\n"
    "  demo     create, install and show, with an explanation\n"
    "The machine root is --root, else $QRN_MACHINE_ROOT, else ./var/machine.\n";

struct Options {
    std::string command;
    std::filesystem::path data = kDefaultDataFolder;
};

bool Parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if ((arg == "--root" || arg == "--data") && i + 1 < argc) {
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
    const InstallReport report = Install(options.data);
    for (const auto& file : report.installed) std::cout << "  installed " << Utf16ToUtf8(file) << "\n";
    for (const auto& entry : report.missing) std::cout << "  not in the data folder yet: " << entry << "\n";
    if (report.error) {
        std::cerr << "machine install: " << report.message << "\n";
        return 1;
    }
    std::cout << "Installed into " << MachineRoot().string() << " from " << options.data.string() << "\n";
    return 0;
}

constexpr const char* kExplanation = R"(
What a new user has now
  The machine is a folder standing in for a Windows PC: drive C is its "C"
  folder, and the registry (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER) is the
  database registry.db beside it. Every program of the system sees only this
  machine, under the Windows names shown above.

  Setup has put the printer-model files and colour tables into the system
  folder C:\WINDOWS\system32 and the phone-number list into the program
  folder C:\Program Files\Varnel\Varnel Photo Printer 770. Files the data
  folder does not have yet are listed as missing above.

  In the registry, the product key records the installation language
  (INSTALL_LANGUAGE, English), which picks the language of every text the
  programs show. The Run key's VarnelStatusMonitor starts the status monitor
  at log-on; its quoted path also tells the printer's co-installer where the
  program folder is. The user's shell folders point at My Documents and My
  Pictures, where the photo wizard puts copied photos by default.
)";

int Demo(const Options& options) {
    if (int rc = Create()) return rc;
    if (int rc = RunInstall(options)) return rc;
    std::cout << "\n";
    ShowMachine(std::cout);
    std::cout << kExplanation;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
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
        if (options.command == "demo") return Demo(options);
    } catch (const std::exception& e) {
        std::cerr << "machine " << options.command << ": " << e.what() << "\n";
        return 1;
    }
    std::cerr << kUsage;
    return 2;
}
