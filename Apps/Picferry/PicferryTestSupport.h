// Fixtures of the wizard's tests: a fresh machine with its temporary folder,
// photo files put on its drives, and reading back what the code wrote.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Apps/Picferry/PhotoFixtures.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/FileFaults.h"
#include "Platform/fs/KnownPaths.h"
#include "Platform/fs/ScopedMachineRoot.h"

namespace PicferryTest {

class Machine {
public:
    Machine() { std::filesystem::create_directories(PhotoFixtures::HostPath(TempFolder())); }

    // The temporary folder as GetTempPathW gives it, with its trailing backslash.
    static std::u16string TempFolder() { return std::u16string(kTempDirectory) + u"\\"; }

    // Puts a file at a Windows path of the machine; answers the path.
    std::u16string Put(const std::u16string& path, const std::vector<uint8_t>& bytes) const {
        PhotoFixtures::Write(PhotoFixtures::HostPath(path), bytes);
        return path;
    }
    std::u16string Put(const std::u16string& path, const std::string& text) const {
        return Put(path, std::vector<uint8_t>(text.begin(), text.end()));
    }
    static bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
    static std::vector<uint8_t> Read(const std::u16string& path) {
        std::ifstream in(PhotoFixtures::HostPath(path), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

private:
    ScopedMachineRoot m_root;
};

}  // namespace PicferryTest
