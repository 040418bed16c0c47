// Stands in for the test print program in the co-installer's tests: writes
// the arguments it was started with, one a line, to
// <machine root>/C/tpa-args.txt (appending, so every start is seen), in one
// write so a reader sees each start whole.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "Platform/fs/MachineRoot.h"

int main(int argc, char** argv) {
    std::string record;
    for (int i = 1; i < argc; ++i) record += std::string(argv[i]) + "\n";
    record += "--\n";
    const auto path = MachineRoot() / "C" / "tpa-args.txt";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return 1;
    const bool written = write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
    close(fd);
    return written ? 0 : 1;
}
