// Application: starting a photo editor.
//
// Every start goes through an argument vector: the program sees each path as
// one argument, exactly as it was copied, whatever blanks, quotes or percent
// signs the camera or card gave its name. Nothing is ever read by a shell,
// and environment variables are expanded only in the table's own fixed
// parameter format, never in the folder the user chose or a file name.
#include "Apps/Picferry/Application.h"

#include <stdexcept>

#include "Platform/base/Clock.h"
#include "Platform/fs/PathApi.h"
#include "Platform/shell/CommandLine.h"
#include "Platform/shell/Environment.h"
#include "Platform/shell/Process.h"

namespace {

std::u16string Expand(const std::u16string& text, const char* failure) {
    WCHAR buffer[MAX_PATH] = {};
    const DWORD n = ExpandEnvironmentStringsW(text.c_str(), buffer, MAX_PATH);
    if (n == 0 || n > MAX_PATH) throw std::runtime_error(failure);
    return buffer;
}

// A printf-style text without its conversion: "%%" is one "%".
std::u16string Unescape(std::u16string_view text) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] == u'%') ++i;
    }
    return out;
}

// The words of a fixed text, split as a command line's arguments.
std::vector<std::u16string> Words(const std::u16string& text) {
    std::vector<std::u16string> words = SplitCommandLine(u"x " + text);
    words.erase(words.begin());
    return words;
}

// Starts `program` in `folder` with `arguments`; false when it did not start.
bool Start(const std::u16string& program, const std::vector<std::u16string>& arguments, const std::u16string& folder) {
    std::vector<std::u16string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::u16string commandLine = JoinCommandLine(argv);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

}  // namespace

Application::Application(std::u16string path) : m_path(std::move(path)) {
    if (!PathFileExistsW(m_path.c_str())) throw std::invalid_argument("Invalid path passed to Application::Application");
}

std::vector<std::u16string> FormatArguments(const std::u16string& format, const std::u16string& parameter) {
    static constexpr char kFailed[] = "Failed when expanding parameter environment vars in Application::Launch";
    size_t at = std::u16string::npos;
    for (size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != u'%') continue;
        if (format[i + 1] == u's') {
            at = i;
            break;
        }
        ++i;  // "%%"
    }
    const std::u16string before = Unescape(at == std::u16string::npos ? format : format.substr(0, at));
    const std::u16string after = at == std::u16string::npos ? u"" : Unescape(format.substr(at + 2));
    std::vector<std::u16string> arguments = Words(Expand(before, kFailed));
    if (at != std::u16string::npos && !parameter.empty()) arguments.push_back(parameter);
    for (std::u16string& word : Words(Expand(after, kFailed))) arguments.push_back(std::move(word));
    return arguments;
}

void Application::Launch(const std::u16string& folder, const std::vector<std::u16string>& files) const {
    // The folder the copies went into, as it stands: percent signs in it are
    // part of its name, as they were for the copies.
    const std::u16string& F = folder;
    if (m_launchMode == eOpenEachFile) {
        // One start per copy; a photo never copied (after Abort) has no path
        // and no start. A start that fails is not looked at.
        for (const std::u16string& file : files)
            if (!file.empty()) Start(m_path, {file}, F);
    } else {
        std::u16string parameter = F;
        if (m_launchMode == eOpenFirstFile) parameter = files.empty() ? u"" : files.front();
        if (!Start(m_path, FormatArguments(m_parameterFormat, parameter), F))
            throw std::runtime_error("Failed to launch application in Application::Launch");
    }
    if (m_keystrokes.empty()) return;
    Sleep(static_cast<DWORD>(m_keystrokeDelayMs));
    std::vector<INPUT> keys = m_keystrokes;
    SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
}
