// Creating a fresh machine.
#include "Machine/tool/MachineLayout.h"

#include <system_error>

#include "Platform/base/Format.h"
#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/registry/Registry.h"

namespace {

// A value name under the shell folder key and the path it is set to.
struct ShellFolder {
    std::u16string_view name;
    std::u16string_view path;
};

// Written in this order; a failure at one entry stops the loop, so the entries after it are not
// written.
constexpr ShellFolder kShellFolders[] = {
    {u"Personal", kMyDocumentsDirectory},
    {u"My Pictures", kMyPicturesDirectory},
};

// Creates or opens the shell folder key under HKEY_CURRENT_USER and sets each entry of
// kShellFolders as a REG_SZ value. It returns ERROR_SUCCESS, or the first failing code with
// `message` set. The key is closed whether the values were written or one failed.
DWORD WriteShellFolders(std::string& message) {
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, std::u16string(kShellFoldersKey).c_str(), 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) {
        message = FormatA("cannot create the shell folder key (error %u)", {static_cast<DWORD>(rc)});
        return static_cast<DWORD>(rc);
    }
    for (const auto& folder : kShellFolders) {
        const std::u16string name(folder.name);
        const std::u16string path(folder.path);
        // The byte count includes the terminating null: a path of 10 characters is stored as (10 +
        // 1) * 2 = 22 bytes.
        rc = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                            static_cast<DWORD>((path.size() + 1) * sizeof(WCHAR)));
        if (rc != ERROR_SUCCESS) {
            message = FormatA("cannot write the shell folder %s (error %u)", {Utf16ToUtf8(name), static_cast<DWORD>(rc)});
            break;
        }
    }
    RegCloseKey(key);
    // After the loop, rc holds the last RegSetValueExW result, which is ERROR_SUCCESS unless the
    // loop broke on a failure.
    return static_cast<DWORD>(rc);
}

}  // namespace

DWORD CreateMachine(std::string& message) {
    std::error_code ec;
    const auto root = MachineRoot();
    // Makes the root and its "C" child in one call; folders that already exist are not an error.
    std::filesystem::create_directories(root / "C", ec);
    if (ec) {
        message = "cannot create the machine root " + root.string() + ": " + ec.message();
        return ERROR_PATH_NOT_FOUND;
    }
    // CreateDirectoryW makes one level only, so this depends on kMachineFolders listing parents
    // before children. ERROR_ALREADY_EXISTS is accepted, so a second create keeps what is there.
    for (auto folder : kMachineFolders) {
        const std::u16string path(folder);
        if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            // The code is read right after the failed call, before FormatA or Utf16ToUtf8 run and
            // could change it.
            const DWORD error = GetLastError();
            message = FormatA("cannot create %s (error %u)", {Utf16ToUtf8(path), error});
            return error;
        }
    }
    // Opening the registry creates its database.
    return WriteShellFolders(message);
}
