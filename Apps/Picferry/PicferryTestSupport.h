// Fixtures of the wizard's tests: a fresh machine with its temporary folder,
// photo files put on its drives, and reading back what the code wrote.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Apps/Picferry/PhotoFixtures.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/FileFaults.h"
#include "Platform/fs/KnownPaths.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"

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

// A card of 40 photos whose first (A_SLOW.PNG) takes a while to decode, so
// the workers are still at it when the user leaves page 1 right away.
inline void PutSlowCard(const Machine& machine) {
    static const std::vector<uint8_t> slow = PhotoFixtures::Png(5000, 4000, 7);
    machine.Put(u"E:\\DCIM\\A_SLOW.PNG", slow);
    for (int i = 0; i < 39; ++i)
        machine.Put(u"E:\\DCIM\\IMG_" + std::u16string(1, char16_t(u'A' + i % 26)) +
                        std::u16string(1, char16_t(u'a' + i / 26)) + u".JPG",
                    PhotoFixtures::Jpeg(800, 600, uint8_t(i)));
}

// The files of a folder of the machine by host name, with their bytes.
inline std::map<std::string, std::vector<uint8_t>> FilesOf(const std::u16string& folder) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& e : std::filesystem::directory_iterator(PhotoFixtures::HostPath(folder)))
        if (e.is_regular_file()) files[e.path().filename().string()] = Machine::Read(ToWindowsPath(e.path()));
    return files;
}

}  // namespace PicferryTest
