// StDirectorySet.
#include "Apps/Picferry/StDirectorySet.h"

#include <stdexcept>

#include "Apps/Picferry/ImageFiles.h"
#include "Apps/Picferry/MassStorageImage.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/PathApi.h"

namespace {

// Gives "" when the call fails or when the path does not fit in MAX_PATH, where n is the size
// needed. An empty remembered path makes the destructor restore nothing.
std::u16string CurrentDirectory() {
    WCHAR buffer[MAX_PATH] = {};
    const DWORD n = GetCurrentDirectoryW(MAX_PATH, buffer);
    return n > 0 && n < MAX_PATH ? std::u16string(buffer, n) : std::u16string();
}

// The folder's entries as the file system lists them, without "." and "..".
std::vector<WIN32_FIND_DATAW> ListCurrentFolder() {
    std::vector<WIN32_FIND_DATAW> entries;
    WIN32_FIND_DATAW data{};
    // The pattern is relative, so this lists whatever the current directory is, the folder that
    // StDirectorySet entered. A failed search gives an empty list.
    HANDLE find = FindFirstFileW(u"*.*", &data);
    if (find == INVALID_HANDLE_VALUE) return entries;
    do {
        const std::u16string_view name(data.cFileName);
        if (name != u"." && name != u"..") entries.push_back(data);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return entries;
}

std::u16string Join(const std::u16string& folder, std::u16string_view name) {
    // Avoids a doubled backslash after a root such as "E:\".
    return folder.ends_with(u'\\') ? folder + std::u16string(name) : folder + u'\\' + std::u16string(name);
}

// A folder counts as enterable when a search inside it opens.
bool CanEnter(const std::u16string& folder) {
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(Join(folder, u"*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    return true;
}

}  // namespace

StDirectorySet::StDirectorySet(const std::u16string& path) : m_previous(CurrentDirectory()) {
    if (!SetCurrentDirectoryW(path.c_str()))
        throw std::invalid_argument("Bad path passed to StDirectorySet::StDirectorySet");
}

StDirectorySet::~StDirectorySet() {
    if (!m_previous.empty()) SetCurrentDirectoryW(m_previous.c_str());
}

bool StDirectorySet::ScanFolder(const std::u16string& path, int depth, bool failIfDeeper,
                                std::vector<std::shared_ptr<Image>>& list) {
    // `here` puts the directory back on every return, at every level of recursion and when an
    // exception passes. CurrentDirectory gives the full path even when `path` is relative.
    StDirectorySet here(path);
    const std::u16string folder = CurrentDirectory();
    for (const WIN32_FIND_DATAW& entry : ListCurrentFolder()) {
        const std::u16string full = Join(folder, entry.cFileName);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Depth 1 reads only the folder's own files; depth 2 also reads the files of its
            // subfolders, and so on.
            if (depth > 1) {
                // One folder the user may not read must not cost the whole card.
                if (!CanEnter(full)) continue;
                if (!ScanFolder(full, depth - 1, failIfDeeper, list)) return false;
            } else if (failIfDeeper) {
                // Also drops entries collected by the levels above. A false from a deeper call is
                // passed straight up.
                list.clear();
                return false;
            }
            continue;
        }
        if (!IsImageFile(full)) continue;
        const std::u16string_view name(entry.cFileName);
        const std::u16string_view extension(PathFindExtensionW(entry.cFileName));
        // The title is the file name without its extension, for example "IMG_0001.JPG" becomes
        // "IMG_0001".
        list.push_back(std::make_shared<MassStorageImage>(full, std::u16string(name.substr(0, name.size() - extension.size()))));
    }
    return true;
}
