// Command lines: the Windows splitting rules and this process's own line.
#include "Platform/shell/CommandLine.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/WinPath.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// An absolute host path under the machine root in its Windows form; any
// other name as it is (a program started here has its Windows name there).
std::u16string ProgramPathText(const std::string& hostPath) {
    if (hostPath.empty() || hostPath[0] != '/') return Utf8ToUtf16(hostPath);
    std::u16string windows = ToWindowsPath(hostPath);
    return windows.empty() ? Utf8ToUtf16(hostPath) : windows;
}

// This program's file, for a command line without a program name.
std::u16string ThisProgram() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::u16string() : ProgramPathText(exe.string());
}

// The process's argv as the kernel keeps it: NUL-separated bytes.
std::vector<std::string> HostArguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        args.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

}  // namespace

HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) {
    void* block = (flags & LMEM_ZEROINIT) ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
    if (!block) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return block;
}

HLOCAL WINAPI LocalFree(HLOCAL memory) {
    std::free(memory);
    return nullptr;
}

std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
    std::vector<std::u16string> args;
    size_t i = 0;
    // The program name: no escapes, a quote only opens and closes it.
    std::u16string program;
    if (i < line.size() && line[i] == u'"') {
        ++i;
        while (i < line.size() && line[i] != u'"') program += line[i++];
        if (i < line.size()) ++i;  // the closing quote
    } else {
        while (i < line.size() && !IsBlank(line[i])) program += line[i++];
    }
    args.push_back(std::move(program));

    while (true) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i >= line.size()) break;
        std::u16string arg;
        bool quoted = false;
        while (i < line.size() && (quoted || !IsBlank(line[i]))) {
            if (line[i] == u'\\') {
                size_t slashes = 0;
                while (i < line.size() && line[i] == u'\\') ++slashes, ++i;
                if (i < line.size() && line[i] == u'"') {
                    // 2n backslashes and a quote: n backslashes, the quote
                    // toggles; 2n + 1: n backslashes and a literal quote.
                    arg.append(slashes / 2, u'\\');
                    if (slashes % 2) {
                        arg += u'"';
                        ++i;
                    }
                } else {
                    arg.append(slashes, u'\\');
                }
            } else if (line[i] == u'"') {
                if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                    // Two quotes inside a quoted part stand for one.
                    arg += u'"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += line[i++];
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

std::u16string QuoteArgument(std::u16string_view argument) {
    if (!argument.empty() && argument.find_first_of(u" \t\"") == std::u16string_view::npos)
        return std::u16string(argument);
    std::u16string out = u"\"";
    size_t slashes = 0;
    for (char16_t c : argument) {
        if (c == u'\\') {
            ++slashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        out.append(c == u'"' ? 2 * slashes + 1 : slashes, u'\\');
        slashes = 0;
        out += c;
    }
    // Before the closing quote, too.
    out.append(2 * slashes, u'\\');
    out += u'"';
    return out;
}

std::u16string QuoteProgramName(std::u16string_view program) {
    std::u16string name;
    for (char16_t c : program)
        if (c != u'"') name += c;
    if (name.empty() || name.find_first_of(u" \t") != std::u16string::npos) return u"\"" + name + u"\"";
    return name;
}

std::u16string JoinCommandLine(const std::vector<std::u16string>& arguments) {
    std::u16string line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i) line += u' ';
        line += i == 0 ? QuoteProgramName(arguments[i]) : QuoteArgument(arguments[i]);
    }
    return line;
}

LPWSTR WINAPI GetCommandLineW() {
    static std::u16string line;
    static std::once_flag once;
    std::call_once(once, [] {
        std::vector<std::u16string> args;
        for (const auto& a : HostArguments()) args.push_back(args.empty() ? ProgramPathText(a) : Utf8ToUtf16(a));
        if (args.empty()) args.push_back(ThisProgram());
        line = JoinCommandLine(args);
    });
    return line.data();
}

LPWSTR* WINAPI CommandLineToArgvW(LPCWSTR commandLine, int* numArgs) {
    if (!numArgs) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::u16string> args;
    if (!commandLine || !*commandLine) args.push_back(ThisProgram());
    else args = SplitCommandLine(WideView(commandLine));

    // One block: the pointer array (null-terminated), then the texts.
    size_t chars = 0;
    for (const auto& a : args) chars += a.size() + 1;
    const size_t pointerBytes = (args.size() + 1) * sizeof(LPWSTR);
    auto* block = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, pointerBytes + chars * sizeof(WCHAR)));
    if (!block) return nullptr;
    auto* pointers = reinterpret_cast<LPWSTR*>(block);
    auto* text = reinterpret_cast<WCHAR*>(block + pointerBytes);
    for (size_t i = 0; i < args.size(); ++i) {
        pointers[i] = text;
        std::memcpy(text, args[i].data(), args[i].size() * sizeof(WCHAR));
        text[args[i].size()] = 0;
        text += args[i].size() + 1;
    }
    pointers[args.size()] = nullptr;
    *numArgs = static_cast<int>(args.size());
    return pointers;
}
