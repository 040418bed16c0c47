// The machine tool's command line as each group of commands reads it: the
// tool's options (--root DIR, --data DIR) come first, then the command's words.
#pragma once

#include <string>
#include <vector>

// The words after the tool's options; empty when there are none.
std::vector<std::string> CommandWords(int argc, char** argv);
// Makes the machine root the options name (--root) the one the command works on.
void UseRootOption(int argc, char** argv);
