// The simulated user's steps.
#include "Platform/ui/UserScript.h"

#include <cstdlib>

#include "Platform/base/Utf.h"
#include "Platform/ui/Automation.h"

UserScript::UserScript(std::string program) : m_program(std::move(program)) {}

// Opens the log once per process, on the first call. An unset or empty QRN_SIMULATED_USER_LOG, or
// a file that cannot be opened, leaves the user writing to standard output.
std::FILE* UserScript::Log() {
    static std::FILE* log = [] {
        const char* path = std::getenv("QRN_SIMULATED_USER_LOG");
        // Appended to: a program started by another one (the test print
        // program by the status monitor) inherits the log and shares it.
        std::FILE* file = path && *path ? std::fopen(path, "a") : nullptr;
        return file ? file : stdout;
    }();
    return log;
}

void UserScript::Say(std::string_view what, std::u16string_view text) {
    // The label is printed with a precision because a string_view need not end in a NUL; the text
    // is written as UTF-8.
    std::fprintf(Log(), "%s %.*s: %s\n", m_program.c_str(), static_cast<int>(what.size()), what.data(),
                 Utf16ToUtf8(text).c_str());
    // Flushed after every line, so lines reach a shared log in order and none is lost to the _Exit
    // in GiveUp.
    std::fflush(Log());
}

void UserScript::GiveUp(std::string_view waitingFor) {
    Say("gave up waiting for", Utf8ToUtf16(waitingFor));
    // _Exit runs no destructors, so a SimulatedUserThread is not joined; the program ends at once
    // with exit code 3.
    std::_Exit(kGaveUp);
}

HWND UserScript::WaitForDialog(std::u16string_view title, int id, std::string_view name,
                               std::chrono::milliseconds wait) {
    HWND found = nullptr;
    // The predicate keeps the handle it last accepted. A window that exists but lacks control
    // `id`, or is not shown, keeps the wait going.
    const auto shown = [&] {
        HWND hwnd = Automation::FindTopWindow(title);
        found = hwnd && Automation::IsShown(hwnd) && Automation::FindControl(hwnd, id) ? hwnd : nullptr;
        return found != nullptr;
    };
    // GiveUp never returns, so a handle returned here is never null.
    if (!Automation::WaitUntil(shown, wait)) GiveUp(name);
    return found;
}

void UserScript::SayDialog(HWND dialog, std::initializer_list<int> controls) {
    Say("window", Automation::Text(dialog));
    for (int id : controls) Say("text " + std::to_string(id), Automation::ControlText(dialog, id));
}

void UserScript::Picture(HWND window, std::string_view name) {
    Picture(name, [&](const std::filesystem::path& path) {
        Automation::WaitForIdle(window);
        return Automation::SaveToPng(window, path) != FALSE;
    });
}

void UserScript::Picture(std::string_view name, const std::function<bool(const std::filesystem::path&)>& save) {
    const char* folder = std::getenv("QRN_SIMULATED_USER_PICTURES");
    if (!folder || !*folder) return;
    // For program "demo" and name "setup", the file is "<folder>/demo-setup.png".
    const std::filesystem::path path = std::filesystem::path(folder) / (m_program + "-" + std::string(name) + ".png");
    std::error_code ec;
    // An error making the folder is ignored; only what `save` answers decides which line is said.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (save(path)) Say("picture", Utf8ToUtf16(path.string()));
    else Say("no picture", Utf8ToUtf16(name));
}

void UserScript::Press(HWND dialog, int id, std::chrono::milliseconds wait) {
    HWND button = Automation::FindControl(dialog, id);
    if (!Automation::WaitUntil([&] { return Automation::IsEnabled(button); }, wait))
        GiveUp("button " + std::to_string(id));
    Say("click " + std::to_string(id), Automation::Text(button));
    if (!Automation::Click(button)) GiveUp("a click on button " + std::to_string(id));
}

SimulatedUserThread::SimulatedUserThread(std::function<void(const std::string& plan)> run, std::string_view program) {
    // The program's own variable is looked up first, e.g. QRN_SIMULATED_USER_Print for program
    // "Print". An own variable that is set but empty still wins over the shared plan, so no thread
    // starts.
    const char* own = program.empty() ? nullptr : std::getenv(("QRN_SIMULATED_USER_" + std::string(program)).c_str());
    const char* plan = own ? own : std::getenv("QRN_SIMULATED_USER");
    if (plan && *plan) m_thread = std::thread([run = std::move(run), p = std::string(plan)] { run(p); });
}

SimulatedUserThread::~SimulatedUserThread() {
    // Without a plan no thread was started, and there is nothing to join.
    if (m_thread.joinable()) m_thread.join();
}
