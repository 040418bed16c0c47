// The machine tool's options before a command's words.
#include "Machine/tool/ToolCommandLine.h"

#include <string_view>

#include "Platform/fs/MachineRoot.h"

namespace {

bool IsToolOption(std::string_view word) { return word == "--root" || word == "--data"; }

// Skips option-and-value pairs starting at argv[1], so machine --root D tray show gives 3. An
// option with no value after it is not skipped and becomes the first command word.
int FirstCommandWord(int argc, char** argv) {
    int at = 1;
    while (at + 1 < argc && IsToolOption(argv[at])) at += 2;
    return at;
}

}  // namespace

std::vector<std::string> CommandWords(int argc, char** argv) {
    const int first = FirstCommandWord(argc, argv);
    return first < argc ? std::vector<std::string>(argv + first, argv + argc) : std::vector<std::string>{};
}

// Only --root takes effect here; --data pairs are stepped over.
void UseRootOption(int argc, char** argv) {
    const int first = FirstCommandWord(argc, argv);
    for (int i = 1; i < first; i += 2)
        if (std::string_view(argv[i]) == "--root") SetMachineRoot(argv[i + 1]);
}
