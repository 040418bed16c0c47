// make_respack: builds the language packs and the programs' own resource
// packs from their sources, and checks built packs.
//
//   make_respack lang <language root> <Lang> <output file>
//   make_respack program <folder> <output file> [<output.cpp> <function> [<more folders>...]]
//   make_respack check <pack file>...
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "Platform/res/ResourcePack.h"
#include "tools/make_respack/PackBuilder.h"

namespace {

// Returns 2 for wrong arguments, apart from the 1 that build and check failures return.
int Usage() {
    std::cerr << "usage: make_respack lang <language root> <Lang> <output>\n"
                 "       make_respack program <folder> <output> [<output.cpp> <function> [<folder>...]]\n"
                 "       make_respack check <pack>...\n";
    return 2;
}

// Writes beside the target and renames, so a failed build leaves no half pack.
bool WriteFile(const std::filesystem::path& path, const void* data, size_t size) {
    // Directory creation errors are ignored here; a failure then shows when the file is opened for
    // writing.
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    const auto temporary = std::filesystem::path(path.string() + ".tmp");
    {
        // The stream is in its own block so it is closed before the rename below.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) {
            std::cerr << "make_respack: cannot write " << temporary << "\n";
            return false;
        }
    }
    // The temporary file replaces the target only after its whole content was written.
    std::filesystem::rename(temporary, path, ec);
    if (ec) std::cerr << "make_respack: cannot write " << path << ": " << ec.message() << "\n";
    return !ec;
}

// Always returns 1, so any failed build exits with 1.
int Report(const Diagnostics& diag) {
    for (const auto& e : diag.Errors()) std::cerr << e << "\n";
    return 1;
}

int Check(const std::vector<std::string>& files) {
    int failures = 0;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        // An unreadable file yields no bytes and fails to parse; the stream state then picks the
        // message below.
        std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
        auto parsed = ResourcePack::Parse(std::move(bytes));
        if (!parsed.pack) {
            std::cerr << file << ": " << (in ? parsed.error : "cannot be read") << "\n";
            ++failures;
            continue;
        }
        size_t strings = 0;
        // Probes every 16-bit string number. n is 32-bit so that n <= 0xFFFF can become false.
        for (uint32_t n = 0; n <= 0xFFFF; ++n) strings += parsed.pack->String(n).has_value();
        std::cout << file << ": " << parsed.pack->Entries().size() << " resources, " << strings << " strings, "
                  << parsed.pack->SizeInBytes() << " bytes\n";
    }
    // Every file is checked even after a failure; the exit code is 1 if any failed.
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    Diagnostics diag;
    if (args[0] == "lang" && args.size() == 4) {
        auto pack = BuildLanguagePack(args[1], args[2], diag);
        if (!pack) return Report(diag);
        return WriteFile(args[3], pack->data(), pack->size()) ? 0 : 1;
    }
    // Four arguments are refused because an output.cpp needs its function name. With "program A
    // out.pack out.cpp Fn B C" the folders are A, B and C.
    if (args[0] == "program" && (args.size() == 3 || args.size() >= 5)) {
        std::vector<std::filesystem::path> folders = {args[1]};
        if (args.size() > 5) folders.insert(folders.end(), args.begin() + 5, args.end());
        auto pack = BuildProgramPack(folders, diag);
        if (!pack) return Report(diag);
        if (!WriteFile(args[2], pack->data(), pack->size())) return 1;
        if (args.size() >= 5) {
            // The embedded source is named after the last path component of the first folder. The
            // pack file is written before it.
            const std::string source = EmbedPackAsCpp(*pack, args[4], std::filesystem::path(args[1]).filename().string());
            if (!WriteFile(args[3], source.data(), source.size())) return 1;
        }
        return 0;
    }
    if (args[0] == "check" && args.size() >= 2) return Check({args.begin() + 1, args.end()});
    return Usage();
}
