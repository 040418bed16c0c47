// The editor stand-in of the tests: installed as a program of the machine
// at any path, and what it recorded of its starts read back.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/base/Utf.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/WinPath.h"

namespace PicferryTest {

struct EditorStart {
    std::string program;                 // as it was started
    std::filesystem::path folder;        // on the host
    std::vector<std::string> arguments;  // after the program
};

// Copies the stand-in to the Windows path `path` of the machine.
inline void InstallEditor(const std::u16string& path) {
    const auto host = *MapWindowsPath(path);
    std::filesystem::create_directories(host.parent_path());
    std::filesystem::copy_file(EDITOR_STANDIN, host, std::filesystem::copy_options::overwrite_existing);
}

// The starts recorded so far, oldest first; only whole lines count.
inline std::vector<EditorStart> EditorStarts() {
    std::vector<EditorStart> starts;
    std::ifstream in(MachineRoot() / "C" / "editor-starts.txt", std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (in.eof()) break;  // a start still being written: no newline yet
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        if (fields.size() < 2) continue;
        starts.push_back({fields[0], fields[1], {fields.begin() + 2, fields.end()}});
    }
    return starts;
}

// The host folder of a Windows path, as the stand-in reports its folder.
inline std::filesystem::path HostFolder(const std::u16string& path) {
    return std::filesystem::weakly_canonical(*MapWindowsPath(path));
}

}  // namespace PicferryTest

#include <chrono>
#include <thread>

namespace PicferryTest {

// Waits (20 s of real time at most) until the stand-in recorded `count`
// starts: a started program runs on after its start returns.
inline std::vector<EditorStart> WaitForEditorStarts(size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<EditorStart> starts = EditorStarts();
    while (starts.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        starts = EditorStarts();
    }
    return starts;
}

}  // namespace PicferryTest
