// The first step of every test that runs the system as processes: a new
// machine in the test's machine folder with the system installed from the
// build, as setup leaves it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "Machine/tool/Deliverables.h"
#include "Platform/base/WinTypes.h"

// Creates the machine and runs setup from `dataFolder` and the build's
// outputs; a failure says which of the two failed and why.
testing::AssertionResult CreateInstalledMachine(const std::filesystem::path& dataFolder, InstallReport& installed);

// Whether setup put `file` ("Vigilo.exe") into the program folder.
bool InstalledProgram(const InstallReport& installed, std::u16string_view file);

// The text of a string number in the installed English language pack.
std::u16string InstalledPackText(UINT id);
