// The programs running on this machine, as the host's process list shows
// them: a person at the screen waits for a program that has no window yet.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Whether a process of the program (its file name, "Vigilo.exe") runs on
// this machine (its QRN_MACHINE_ROOT is this one's). A process whose
// environment cannot be read is taken to be on this machine.
bool ProgramRunsOnThisMachine(std::u16string_view program);

// Why a picture cannot be written to `file`, in the system's words ("cannot
// write /x/y.png: No such file or directory"); empty when it can.
std::string WhyPictureUnwritable(const std::filesystem::path& file);
