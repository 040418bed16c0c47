// Stands in for the photo transfer wizard until it is installed: records the
// source it was started for, one line per start, in
// <machine root>/C/Picferry-starts.txt, and ends.
#include <fstream>

#include "Platform/fs/MachineRoot.h"

int main(int argc, char** argv) {
    std::ofstream out(MachineRoot() / "C" / "Picferry-starts.txt", std::ios::app);
    out << (argc > 1 ? argv[1] : "") << "\n";
    return 0;
}
