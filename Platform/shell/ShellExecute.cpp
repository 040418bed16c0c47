// ShellExecuteW: programs started, everything else recorded.
#include "Platform/shell/ShellExecute.h"

#include <sys/stat.h>

#include <mutex>

#include "Platform/base/KernelObject.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/WinPath.h"
#include "Platform/shell/CommandLine.h"
#include "Platform/shell/Process.h"

namespace {

constexpr INT_PTR kOpened = 42;

struct Recorder {
    std::mutex lock;
    std::vector<ShellExecuteRequest> requests;
};

Recorder& TheRecorder() {
    static Recorder recorder;
    return recorder;
}

std::u16string Text(LPCWSTR text) { return text ? std::u16string(WideView(text)) : std::u16string(); }

// "http://...", "mailto:...": a scheme of two or more letters, then a colon
// (one letter and a colon is a drive).
bool IsAddress(std::u16string_view file) {
    const size_t colon = file.find(u':');
    if (colon == std::u16string_view::npos || colon < 2) return false;
    for (size_t i = 0; i < colon; ++i) {
        const char16_t c = file[i];
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (i > 0 && c >= u'0' && c <= u'9') ||
                        (i > 0 && (c == u'+' || c == u'-' || c == u'.'));
        if (!ok) return false;
    }
    return true;
}

bool IsProgram(std::u16string_view path) {
    return path.size() >= 4 && EqualsNoCase(path.substr(path.size() - 4), u".exe");
}

INT_PTR ResultForError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND: return SE_ERR_FNF;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DIRECTORY: return SE_ERR_PNF;
        case ERROR_BAD_EXE_FORMAT: return ERROR_BAD_FORMAT_RESULT;
        case ERROR_NOT_ENOUGH_MEMORY: return SE_ERR_OOM;
        default: return SE_ERR_ACCESSDENIED;
    }
}

// The full path of `file`: as it is, or inside `directory` when relative.
std::optional<std::u16string> FullPath(const std::u16string& file, const std::u16string& directory) {
    const bool drive = file.size() >= 2 && file[1] == u':';
    const bool rooted = !file.empty() && (file[0] == u'\\' || file[0] == u'/');
    const bool relative = !drive && !rooted;
    if (relative && !directory.empty()) {
        std::u16string joined = directory;
        if (joined.back() != u'\\' && joined.back() != u'/') joined += u'\\';
        return FullWindowsPath(joined + file);
    }
    return FullWindowsPath(file);
}

INT_PTR Execute(ShellExecuteRequest& request) {
    const std::u16string& verb = request.operation;
    const bool open = verb.empty() || EqualsNoCase(verb, u"open");
    if (request.file.empty()) return SE_ERR_FNF;
    if (IsAddress(request.file)) return kOpened;  // the browser would show it

    // A bare name is never searched for.
    if (request.file.find_first_of(u"\\/:") == std::u16string::npos && request.directory.empty()) return SE_ERR_FNF;
    const auto full = FullPath(request.file, request.directory);
    const auto host = full ? MapWindowsPath(*full) : std::nullopt;
    if (!host) return SE_ERR_PNF;
    struct stat st {};
    if (::stat(host->c_str(), &st) != 0) {
        std::error_code ec;
        return std::filesystem::is_directory(host->parent_path(), ec) ? SE_ERR_FNF : SE_ERR_PNF;
    }
    if (S_ISDIR(st.st_mode) || !IsProgram(*full)) return open || EqualsNoCase(verb, u"explore") ? kOpened : SE_ERR_NOASSOC;
    if (!open) return SE_ERR_NOASSOC;

    std::u16string line = QuoteProgramName(*full);
    if (!request.parameters.empty()) line += u" " + request.parameters;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(request.showCommand);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(full->c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        request.directory.empty() ? nullptr : request.directory.c_str(), &startup, &process))
        return ResultForError(GetLastError());
    request.processId = process.dwProcessId;
    // The caller gets no handle; the child is reaped once it ends.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return kOpened;
}

}  // namespace

HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                               INT showCommand) {
    ShellExecuteRequest request{hwnd, Text(operation), Text(file), Text(parameters), Text(directory), showCommand, 0, 0};
    request.result = Execute(request);
    SetLastError(request.result > 32 ? ERROR_SUCCESS
                 : request.result == SE_ERR_FNF ? ERROR_FILE_NOT_FOUND
                 : request.result == SE_ERR_PNF ? ERROR_PATH_NOT_FOUND
                 : request.result == SE_ERR_NOASSOC ? ERROR_NO_ASSOCIATION
                 : GetLastError());
    auto& r = TheRecorder();
    {
        std::lock_guard guard(r.lock);
        r.requests.push_back(request);
    }
    return reinterpret_cast<HINSTANCE>(request.result);
}

std::vector<ShellExecuteRequest> RecordedShellExecuteRequests() {
    auto& r = TheRecorder();
    std::lock_guard guard(r.lock);
    return r.requests;
}

void ClearRecordedShellExecuteRequests() {
    auto& r = TheRecorder();
    std::lock_guard guard(r.lock);
    r.requests.clear();
}
