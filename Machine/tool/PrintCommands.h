// The machine tool's printing commands, as a program of the machine prints:
//   machine print FILE [--queue NAME]  prints the photo FILE with the photo
//                   tool through the driver, and waits until it has printed
//   machine jobs    each queue's jobs, one line a job, as lpstat -o lists them
// Each fails (exit status 1, the reason on `err`) when the machine is not
// created or installed, its spooler is not running, or the queue is not there.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

struct PrintCommand {
    std::string file;
    std::u16string queue;
};
// The words after "print"; nullopt, with `error` naming the wrong word.
std::optional<PrintCommand> ParsePrintCommand(const std::vector<std::string>& words, std::string& error);

int PrintOnMachine(const PrintCommand& command, std::ostream& out, std::ostream& err);
int ListJobs(std::ostream& out, std::ostream& err);
