// Starting a program of the machine for ShellExecuteW.
#include "Platform/shell/ShellProgram.h"

#include <sys/stat.h>

#include <string>

#include "Platform/base/KernelObject.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/WinPath.h"
#include "Platform/shell/CommandLine.h"
#include "Platform/shell/Process.h"
#include "Platform/shell/ShellExecute.h"

namespace {

// Results for StartShellProgram; only kStarted is above 32.
constexpr INT_PTR kStarted = 42;
constexpr INT_PTR kPathNotFound = 3;
constexpr INT_PTR kBadFormat = 11;

// Compares the last four units case-insensitively: "A.EXE" matches, and so does ".exe" alone.
bool IsProgramName(std::u16string_view path) {
    return path.size() >= 4 && EqualsNoCase(path.substr(path.size() - 4), u".exe");
}

// The full path of `file`: as it is when it names its drive or root, else
// inside `directory`. A bare name without a directory is no path.
std::optional<std::u16string> ProgramPath(std::u16string_view file, std::u16string_view directory) {
    // A second unit ':' marks a drive, as in "C:\\Photos".
    const bool drive = file.size() >= 2 && file[1] == u':';
    const bool rooted = !file.empty() && (file[0] == u'\\' || file[0] == u'/');
    if (drive || rooted) return FullWindowsPath(file);
    // Without a directory, a relative name like "child.exe" gives no path, so no search path is
    // ever used.
    if (directory.empty()) return std::nullopt;
    std::u16string joined(directory);
    // A separator is added only when the directory does not already end in one. For example,
    // "C:\\Program Files\\Varnel" with "child.exe" gives "C:\\Program Files\\Varnel\\child.exe".
    if (joined.back() != u'\\' && joined.back() != u'/') joined += u'\\';
    joined += file;
    return FullWindowsPath(joined);
}

// Turns CreateProcessW's last error into a ShellExecuteW result; any error not listed becomes
// SE_ERR_ACCESSDENIED.
INT_PTR ResultForError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND: return SE_ERR_FNF;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DIRECTORY: return kPathNotFound;
        case ERROR_BAD_EXE_FORMAT: return kBadFormat;
        case ERROR_NOT_ENOUGH_MEMORY: return SE_ERR_OOM;
        default: return SE_ERR_ACCESSDENIED;
    }
}

}  // namespace

std::optional<ShellProgramStart> StartShellProgram(std::u16string_view verb, std::u16string_view file,
                                                   std::u16string_view parameters, std::u16string_view directory,
                                                   INT showCommand) {
    if (!verb.empty() && !EqualsNoCase(verb, u"open")) return std::nullopt;
    if (!IsProgramName(file)) return std::nullopt;
    const auto full = ProgramPath(file, directory);
    const auto host = full ? MapWindowsPath(*full) : std::nullopt;
    struct stat st {};
    // The file must exist on the host and be a regular file. A folder named "x.exe" is refused
    // here, and the caller then answers with SE_ERR_NOASSOC.
    if (!host || ::stat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;

    // The path is quoted, so spaces in it do not split the program name from the parameters.
    std::u16string line = QuoteProgramName(*full);
    if (!parameters.empty()) {
        line += u' ';
        line += parameters;
    }
    // A string_view need not end in a null, so the directory is copied before c_str is passed.
    const std::u16string folder(directory);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // STARTF_USESHOWWINDOW makes the child take the caller's show command.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(showCommand);
    PROCESS_INFORMATION process{};
    ShellProgramStart start;
    // The command line is passed through data(), because CreateProcessW takes a writable buffer.
    if (!CreateProcessW(full->c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
        // The error is kept next to the result, so ShellExecuteW can set it as the last error.
        start.error = GetLastError();
        start.result = ResultForError(start.error);
        return start;
    }
    // The caller gets no handle; the child is reaped once it has ended.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    start.result = kStarted;
    start.processId = process.dwProcessId;
    return start;
}
