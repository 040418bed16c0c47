// The editor stand-in of the tests: installed as a program of the machine
// at any path, and what it recorded of its starts and of the keys its
// window received read back.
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

struct EditorKey {
    std::string program;  // as it was started
    bool up = false;      // released; else pressed
    unsigned virtualKey = 0;
    bool operator==(const EditorKey&) const = default;
};

// The keys the stand-ins' windows received so far, oldest first; only whole lines count.
inline std::vector<EditorKey> EditorKeys() {
    std::vector<EditorKey> keys;
    std::ifstream in(MachineRoot() / "C" / "editor-keys.txt", std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (in.eof()) break;  // a key still being written: no newline yet
        std::stringstream split(line);
        EditorKey key;
        std::string upOrDown;
        if (std::getline(split, key.program, '\t') && std::getline(split, upOrDown, '\t') && (split >> key.virtualKey)) {
            key.up = upOrDown == "up";
            keys.push_back(key);
        }
    }
    return keys;
}

// The host folder of a Windows path, as the stand-in reports its folder.
inline std::filesystem::path HostFolder(const std::u16string& path) {
    return std::filesystem::weakly_canonical(*MapWindowsPath(path));
}

}  // namespace PicferryTest

#include <chrono>
#include <thread>

namespace PicferryTest {

// What `read` answers once it holds `count` records, or after 20 s of real
// time: a started program runs on after its start returns, and keys come
// through the desktop after their sender's call returns.
template <typename Read>
auto WaitForRecords(Read read, size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto records = read();
    while (records.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        records = read();
    }
    return records;
}

inline std::vector<EditorStart> WaitForEditorStarts(size_t count) { return WaitForRecords(EditorStarts, count); }
inline std::vector<EditorKey> WaitForEditorKeys(size_t count) { return WaitForRecords(EditorKeys, count); }

}  // namespace PicferryTest
