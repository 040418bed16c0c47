// What a command of the machine tool needs of the machine before it acts,
// and what to run when it is missing: the machine created, the system
// installed into it, its services started.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Whether the machine folder holds a machine (its registry or its drive C).
// Looks without opening the registry, which would create one.
bool MachineCreated();
// Whether setup has run on the created machine: the Run value it writes is there.
bool SystemInstalled();

// A value of the Run key: a program started at log-on.
struct RunProgram {
    std::u16string value;    // the value's name
    std::u16string command;  // its command line
};
// Every program the Run key starts, in the order the values were written.
std::vector<RunProgram> RunKeyPrograms();

enum class MachineNeed { eCreated, eInstalled };
// nullopt when the machine is as needed; else what is missing and what to
// run: "there is no machine at var/machine (run: machine create)".
std::optional<std::string> MachineMissing(MachineNeed need);
