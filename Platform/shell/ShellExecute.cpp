// The shell's opener of web addresses: a recorder, and the desktop's opener
// when asked for.
#include "Platform/shell/ShellExecute.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>

#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/shell/ShellProgram.h"
#include "Platform/ui/WindowPublishing.h"

// The process environment is passed to the opener, so it searches the same PATH; the test depends
// on this.
extern char** environ;

namespace {

// Every request from every thread is kept here, oldest first; the mutex guards the vector.
struct Recorder {
    std::mutex lock;
    std::vector<ShellExecuteRequest> requests;
};

Recorder& TheRecorder() {
    static Recorder* recorder = new Recorder();  // outlives every static user
    return *recorder;
}

// The size check comes first, so substr never asks for more than the text holds.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// Only the exact value "1" turns the opener on; "true", "01" or an empty value leave it off.
bool OpenersEnabled() {
    const char* value = std::getenv("QRN_OPEN_URLS");
    return value && std::string(value) == "1";
}

// Runs the desktop's opener with the address as its one argument and waits
// for it: the opener hands the address to the browser and ends. The address
// was checked to be printable ASCII starting with the scheme, so it can never
// be read as an option of the opener.
void RunDesktopOpener(const std::string& address) {
    // posix_spawnp takes non-const char* arguments, so writable copies are made for argv.
    std::string program = "xdg-open";
    std::string argument = address;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // If the spawn fails the function just returns; ShellExecuteW still reports the address as
    // opened.
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return;
    int status = 0;
    // The wait is retried when a signal interrupts it, so the opener has ended before
    // ShellExecuteW returns. Its exit status is not used.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

bool IsOpenableWebAddress(std::u16string_view address) {
    size_t scheme = 0;
    if (StartsWithNoCase(address, u"http://")) scheme = 7;
    else if (StartsWithNoCase(address, u"https://")) scheme = 8;
    else return false;
    if (address.size() == scheme) return false;
    // The scan covers the whole address, scheme included. It rejects the blank (0x20), anything
    // below it, and anything above '~' (0x7E), so DEL and all non-ASCII units fail.
    for (char16_t c : address)
        if (c <= u' ' || c > u'~') return false;
    return true;
}

HINSTANCE WINAPI ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                               INT showCommand) {
    ShellExecuteRequest request{owner,
                                std::u16string(WideView(verb)),
                                std::u16string(WideView(file)),
                                std::u16string(WideView(parameters)),
                                std::u16string(WideView(directory)),
                                showCommand,
                                false};
    // A program of the machine is tried first; nullopt means the request names none, and it is
    // judged as a web address below.
    if (const auto program = StartShellProgram(request.verb, request.file, request.parameters, request.directory,
                                               showCommand)) {
        // A failed start is recorded too, with opened false.
        request.opened = program->result > 32;
        request.processId = program->processId;
        auto& r = TheRecorder();
        std::lock_guard guard(r.lock);
        r.requests.push_back(std::move(request));
        SetLastError(program->result > 32 ? ERROR_SUCCESS : program->error);
        return reinterpret_cast<HINSTANCE>(program->result);
    }
    const bool openVerb = request.verb.empty() || EqualsNoCase(request.verb, u"open");
    // All three conditions must hold: verb open or none, no parameters, and an openable address.
    request.opened = openVerb && request.parameters.empty() && IsOpenableWebAddress(request.file);
    // The flag and the UTF-8 address are taken before the move below, because request.file is not
    // used after it has been moved.
    const bool opened = request.opened;
    const std::string address = opened ? Utf16ToUtf8(request.file) : std::string();
    {
        auto& r = TheRecorder();
        std::lock_guard guard(r.lock);
        r.requests.push_back(std::move(request));
    }
    if (!opened) {
        SetLastError(ERROR_NO_ASSOCIATION);
        return reinterpret_cast<HINSTANCE>(SE_ERR_NOASSOC);
    }
    TellDesktopOpenedAddress(Utf8ToUtf16(address));
    if (OpenersEnabled()) RunDesktopOpener(address);
    // Any value above 32 means success to callers.
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

// The vector is copied under the lock, so the caller reads a snapshot that other threads cannot
// change.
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
