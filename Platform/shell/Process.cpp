// Process start over posix_spawn, with the Windows command-line rules.
#include "Platform/shell/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Platform/base/DefaultLocale.h"
#include "Platform/base/Format.h"
#include "Platform/base/KernelObject.h"
#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/WinPath.h"
#include "Platform/shell/CommandLine.h"
#include "Platform/shell/ProcessObject.h"
#include "Platform/shell/UserLocale.h"

extern char** environ;

namespace {

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// The Win32 code for a missing entry: the file when its folder exists, else the path.
DWORD MissingCode(const std::filesystem::path& host) {
    std::error_code ec;
    return std::filesystem::is_directory(host.parent_path(), ec) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// The program's host file, checked the way the loader would: a regular file
// that may be run and is an ELF image. Sets the last error and answers
// nullopt otherwise.
std::optional<std::filesystem::path> ResolveProgram(std::u16string_view program) {
    // A bare name would be looked for along a search path, where any folder
    // the caller works in could supply it: only paths are run.
    if (program.empty() || program.find_first_of(u"\\/:") == std::u16string_view::npos) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return std::nullopt;
    }
    std::u16string name(program);
    const size_t base = name.find_last_of(u"\\/");
    if (name.find(u'.', base == std::u16string::npos ? 0 : base) == std::u16string::npos) name += u".exe";
    const auto full = FullWindowsPath(name);
    const auto host = full ? MapWindowsPath(*full) : std::nullopt;
    if (!host) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    struct stat st {};
    if (::stat(host->c_str(), &st) != 0) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? MissingCode(*host) : ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode) || ::access(host->c_str(), X_OK) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    // A script would need an interpreter, that is a shell: only images run.
    char magic[4] = {};
    const int fd = ::open(host->c_str(), O_RDONLY | O_CLOEXEC);
    const bool elf = fd >= 0 && ::read(fd, magic, sizeof magic) == sizeof magic && std::memcmp(magic, "\x7f" "ELF", 4) == 0;
    if (fd >= 0) ::close(fd);
    if (!elf) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return std::nullopt;
    }
    return host;
}

std::optional<std::filesystem::path> ResolveFolder(LPCWSTR folder) {
    const auto full = FullWindowsPath(WideView(folder));
    const auto host = full ? MapWindowsPath(*full) : std::nullopt;
    std::error_code ec;
    if (!host || !std::filesystem::is_directory(*host, ec)) {
        SetLastError(ERROR_DIRECTORY);
        return std::nullopt;
    }
    return host;
}

// The caller's environment block: NAME=value texts, each terminated, ending
// with an empty text.
std::vector<std::string> ParseEnvironment(const void* block, bool unicode) {
    std::vector<std::string> env;
    if (unicode) {
        for (auto* p = static_cast<const WCHAR*>(block); *p; p += WideLength(p) + 1)
            env.push_back(Utf16ToUtf8(WideView(p)));
    } else {
        for (auto* p = static_cast<const char*>(block); *p; p += std::strlen(p) + 1)
            env.push_back(Utf16ToUtf8(DefaultLocaleToWide(p)));
    }
    return env;
}

void SetVariable(std::vector<std::string>& env, const std::string& name, const std::string& value) {
    std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
    env.push_back(name + "=" + value);
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> p;
    for (auto& t : texts) p.push_back(t.data());
    p.push_back(nullptr);
    return p;
}

// Owners of the posix_spawn attribute objects.
struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};
struct SpawnAttributes {
    posix_spawnattr_t attributes;
    SpawnAttributes() { posix_spawnattr_init(&attributes); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

}  // namespace

BOOL WINAPI CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                           BOOL, DWORD creationFlags, LPVOID environment, LPCWSTR currentDirectory,
                           LPSTARTUPINFOW startupInfo, LPPROCESS_INFORMATION processInformation) {
    if (!processInformation || !startupInfo) return Fail(ERROR_INVALID_PARAMETER);
    // A suspended process would need a thread that can be resumed from here.
    if (creationFlags & CREATE_SUSPENDED) return Fail(ERROR_INVALID_PARAMETER);
    const bool haveLine = commandLine && *commandLine;
    const bool haveName = applicationName && *applicationName;
    if (!haveLine && !haveName) return Fail(ERROR_INVALID_PARAMETER);

    const std::vector<std::u16string> args =
        haveLine ? SplitCommandLine(WideView(commandLine)) : std::vector<std::u16string>{std::u16string(WideView(applicationName))};
    const auto program = ResolveProgram(haveName ? WideView(applicationName) : std::u16string_view(args[0]));
    if (!program) return FALSE;
    std::optional<std::filesystem::path> folder;
    if (currentDirectory && *currentDirectory) {
        folder = ResolveFolder(currentDirectory);
        if (!folder) return FALSE;
    }

    std::vector<std::string> argv;
    for (const auto& a : args) argv.push_back(Utf16ToUtf8(a));
    std::vector<std::string> env;
    if (environment) {
        env = ParseEnvironment(environment, creationFlags & CREATE_UNICODE_ENVIRONMENT);
    } else {
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
    }
    // The same machine, wherever the child works, and the same user.
    SetVariable(env, "QRN_MACHINE_ROOT", MachineRoot().string());
    SetVariable(env, "QRN_USER_RIGHTS", IsStandardUser() ? "standard" : "admin");
    SetVariable(env, "QRN_USER_LCID", FormatA("0x%04X", {static_cast<DWORD>(GetUserDefaultLCID())}));

    SpawnActions actions;
    SpawnAttributes attributes;
    if (folder) posix_spawn_file_actions_addchdir_np(&actions.actions, folder->c_str());
    // No handle of this process is inherited.
    posix_spawn_file_actions_addclosefrom_np(&actions.actions, 3);
    // A fresh signal state: nothing blocked, nothing ignored by inheritance.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes.attributes, &none);
    posix_spawnattr_setsigdefault(&attributes.attributes, &all);
    posix_spawnattr_setflags(&attributes.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    ChildProcess::ReapOrphans();
    auto argvPointers = Pointers(argv);
    auto envPointers = Pointers(env);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program->c_str(), &actions.actions, &attributes.attributes, argvPointers.data(),
                               envPointers.data());
    if (rc != 0) {
        return Fail(rc == ENOENT ? ERROR_FILE_NOT_FOUND
                    : rc == ENOEXEC ? ERROR_BAD_EXE_FORMAT
                    : rc == ENOMEM || rc == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY
                    : ERROR_ACCESS_DENIED);
    }
    auto child = std::make_shared<ChildProcess>(pid);
    processInformation->hProcess = RegisterHandle(std::make_shared<ProcessObject>(child, ProcessObject::Kind::eProcess));
    processInformation->hThread = RegisterHandle(std::make_shared<ProcessObject>(child, ProcessObject::Kind::eThread));
    processInformation->dwProcessId = static_cast<DWORD>(pid);
    // A Linux process's first thread has the process's id.
    processInformation->dwThreadId = static_cast<DWORD>(pid);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

namespace {

std::shared_ptr<ProcessObject> ProcessFor(HANDLE process) {
    auto object = LookupHandleAs<ProcessObject>(process);
    if (!object || object->GetKind() != ProcessObject::Kind::eProcess) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return object;
}

}  // namespace

BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
    auto object = ProcessFor(process);
    if (!object) return FALSE;
    if (!exitCode) return Fail(ERROR_INVALID_PARAMETER);
    *exitCode = object->Child().ExitCode();
    return TRUE;
}

BOOL WINAPI TerminateProcess(HANDLE process, UINT exitCode) {
    auto object = ProcessFor(process);
    if (!object) return FALSE;
    // An ended process can't be ended again.
    if (!object->Child().Terminate(exitCode)) return Fail(ERROR_ACCESS_DENIED);
    return TRUE;
}

DWORD WINAPI GetProcessId(HANDLE process) {
    auto object = ProcessFor(process);
    return object ? static_cast<DWORD>(object->Child().Pid()) : 0;
}

DWORD WINAPI GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }
