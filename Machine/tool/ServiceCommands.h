// The machine tool's commands that start and stop a machine for driving it
// by hand, each a process that returns once its work is done:
//   machine start   the device service and the spooler, returning once both
//                   answer; they run on, holding the machine's lock
//   machine logon   the programs of the Run key, as a user's log-on starts them
//   machine stop    what start and logon started, by the lock's record
// Each fails (exit status 1, the reason on `err`) when the machine is not
// created or installed, or when its folder serves something else.
#pragma once

#include <iosfwd>

int StartMachine(std::ostream& out, std::ostream& err);
int LogOnMachine(std::ostream& out, std::ostream& err);
int StopMachine(std::ostream& out, std::ostream& err);
