// Stands in for a photo editor the wizard starts: records each start as one
// line of <machine root>/C/editor-starts.txt, the fields separated by tabs:
// the program's name as it was started, the host folder it was started in,
// then each argument exactly as it arrived. It then ends.
#include <filesystem>
#include <fstream>

#include "Platform/fs/MachineRoot.h"

int main(int argc, char** argv) {
    std::ofstream out(MachineRoot() / "C" / "editor-starts.txt", std::ios::app | std::ios::binary);
    std::string line = std::filesystem::path(argv[0]).filename().string() + "\t" +
                       std::filesystem::current_path().string();
    for (int i = 1; i < argc; ++i) line += std::string("\t") + argv[i];
    out << line << "\n";
    return 0;
}
