// Command lines as another program could start this one with (a camera's
// interface path, a folder, a queue name): the Windows splitter as the
// programs call it, and the joiner the programs start others with. Checks:
// CommandLineToArgvW gives the split's arguments in one block, each
// terminated; and a command line joined from the split arguments splits
// into them again (a program name drops the double quotes it cannot hold).
//
// Input: UTF-16 code units; a NUL ends the text as it would in a buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzText.h"
#include "Platform/base/WideString.h"
#include "Platform/shell/CommandLine.h"

using FuzzText::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text = FuzzText::WideText(data, size);
    if (text.empty()) return 0;  // the program's own path, not the input's

    const std::vector<std::u16string> split = SplitCommandLine(text);
    Check(!split.empty());
    int count = -1;
    LPWSTR* argv = CommandLineToArgvW(text.c_str(), &count);
    Check(argv != nullptr && count == static_cast<int>(split.size()));
    for (int i = 0; i < count; ++i) Check(argv[i] != nullptr && WideView(argv[i]) == split[static_cast<size_t>(i)]);
    Check(argv[count] == nullptr);
    Check(LocalFree(argv) == nullptr);

    std::vector<std::u16string> expected = split;
    std::erase(expected[0], u'"');
    Check(SplitCommandLine(JoinCommandLine(split)) == expected);
    return 0;
}
