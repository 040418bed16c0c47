// A program for the process tests: started by CreateProcessW, it does what
// its first argument says.
//   report  writes <machine root>/C/report.txt: its arguments, its command
//           line, its host working folder and the user settings it received
//   exit N  ends with exit code N
//   abort   aborts;  segv  dies of an access violation
//   wait    waits until it is killed
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/base/Utf.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/shell/CommandLine.h"

// Under AddressSanitizer the child must still die of its own signal, so the
// test sees the exit code Windows gives for it, not the sanitizer's report.
extern "C" const char* __asan_default_options() { return "handle_segv=0"; }

namespace {

// Dies of the signal as a plain program does: a sanitizer's own handler,
// which would report and exit instead, is set aside with the kernel's call
// directly (the library call is the sanitizer's).
[[noreturn]] void DieOf(int signal) {
    struct {
        void* handler;
        unsigned long flags;
        void* restorer;
        unsigned long mask;
    } action{nullptr, 0, nullptr, 0};  // SIG_DFL
    syscall(SYS_rt_sigaction, signal, &action, nullptr, sizeof action.mask);
    syscall(SYS_tgkill, getpid(), gettid(), signal);
    _exit(101);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "report") {
        std::ofstream out(MachineRoot() / "C" / "report.txt");
        for (int i = 0; i < argc; ++i) out << "arg=" << argv[i] << "\n";
        out << "line=" << Utf16ToUtf8(GetCommandLineW()) << "\n";
        out << "cwd=" << std::filesystem::current_path().string() << "\n";
        for (const char* name : {"QRN_MACHINE_ROOT", "QRN_USER_RIGHTS", "QRN_USER_LCID", "QRN_TEST_VALUE"}) {
            const char* value = std::getenv(name);
            out << name << "=" << (value ? value : "(none)") << "\n";
        }
        return 0;
    }
    if (mode == "exit" && argc > 2) return std::atoi(argv[2]);
    if (mode == "abort") DieOf(SIGABRT);
    if (mode == "segv") DieOf(SIGSEGV);
    if (mode == "wait")
        while (true) pause();
    return 100;
}
