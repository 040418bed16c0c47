// Setup's work: files from the data folder, then the registry values.
#include "Machine/tool/Installer.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <system_error>

#include "Machine/devinstall/DriverPackage.h"
#include "Machine/tool/MachineLayout.h"
#include "Platform/base/Format.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/FileReplacement.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/WinPath.h"
#include "Platform/registry/Registry.h"

namespace {

// '*' and '?' wildcards, letters in any case, as Windows matches file names.
bool Matches(std::string_view pattern, std::string_view name) {
    // An empty pattern matches only an empty name, which ends every recursion.
    if (pattern.empty()) return name.empty();
    if (pattern[0] == '*') {
        // A star tries every split, from none of the name to all of it: for "*.tli" against
        // "QRNviv.TLI", skip 6 leaves ".TLI", which the rest of the pattern matches.
        for (size_t skip = 0; skip <= name.size(); ++skip)
            if (Matches(pattern.substr(1), name.substr(skip))) return true;
        return false;
    }
    // The pattern still has characters but the name has none, so only a star, handled above, could
    // match.
    if (name.empty()) return false;
    // Passing the byte through unsigned char keeps bytes above 127 from reaching toupper as
    // negative values.
    const bool same = pattern[0] == '?' || std::toupper(static_cast<unsigned char>(pattern[0])) ==
                                               std::toupper(static_cast<unsigned char>(name[0]));
    return same && Matches(pattern.substr(1), name.substr(1));
}

std::u16string FolderOf(InstallFolder folder) {
    // Any value other than eSystem goes to the program folder.
    return std::u16string(folder == InstallFolder::eSystem ? kSystemDirectory : kProgramFolder);
}

// The files of the data folder a table entry names, in name order.
std::vector<std::filesystem::path> Sources(const std::filesystem::path& dataFolder, std::string_view pattern) {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    // Any error stops the listing quietly; a missing folder gives no files, so the entry is
    // reported as missing.
    for (std::filesystem::directory_iterator it(dataFolder, ec), end; !ec && it != end; it.increment(ec)) {
        // Subfolders are skipped.
        if (it->is_regular_file(ec) && Matches(pattern, it->path().filename().string())) found.push_back(it->path());
    }
    // Paths compare by character value, so "QRNgray.tli" sorts before "QRNviv.TLI" ('g' < 'v').
    std::sort(found.begin(), found.end());
    return found;
}

// Returns false so callers can return it directly; each call overwrites the report, and callers
// stop at the first failure.
bool Fail(InstallReport& report, DWORD error, std::string message) {
    report.error = error;
    report.message = std::move(message);
    return false;
}

bool SetValue(HKEY root, std::u16string_view keyPath, std::u16string_view name, DWORD type, const void* data,
              DWORD size, InstallReport& report) {
    HKEY key = nullptr;
    const std::u16string path(keyPath);
    // Opens the key or creates it along with the missing parents.
    LONG rc = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr);
    if (rc == ERROR_SUCCESS) {
        const std::u16string valueName(name);
        rc = RegSetValueExW(key, valueName.c_str(), 0, type, static_cast<const BYTE*>(data), size);
        // The key is closed whether or not the value was written.
        RegCloseKey(key);
    }
    // A failure to open and a failure to write give the same message with the code.
    if (rc != ERROR_SUCCESS)
        return Fail(report, static_cast<DWORD>(rc),
                    FormatA("cannot write %s\\%s (error %u)", {Utf16ToUtf8(keyPath), Utf16ToUtf8(name), static_cast<DWORD>(rc)}));
    return true;
}

// The printer's driver package, with the co-installer the device installer
// loads when the printer is plugged in.
bool WriteDriverPackage(InstallReport& report) {
    const std::u16string key = std::u16string(kPrinterClassKey) + u"\\" + std::u16string(kDriverPackageSubkey);
    const std::u16string matching(kPrinterHardwareId), driver(kPrinterDriverName);
    std::u16string coInstallers(kPrinterCoInstallers);
    // A REG_MULTI_SZ list ends with an empty string: the one terminator closes the last entry and
    // the other closes the list.
    coInstallers += u'\0';
    coInstallers += u'\0';
    // Sizes are in bytes: a 5-character REG_SZ with one terminator is (5 + 1) * 2 = 12. The
    // multi-string passes 0 because its two terminators are already in the text.
    const auto bytes = [](const std::u16string& text, size_t terminators) {
        return static_cast<DWORD>((text.size() + terminators) * sizeof(WCHAR));
    };
    // && stops at the first failed write, leaving its error in the report.
    return SetValue(HKEY_LOCAL_MACHINE, key, kMatchingDeviceIdValue, REG_SZ, matching.c_str(), bytes(matching, 1), report) &&
           SetValue(HKEY_LOCAL_MACHINE, key, kDriverDescValue, REG_SZ, driver.c_str(), bytes(driver, 1), report) &&
           SetValue(HKEY_LOCAL_MACHINE, key, kCoInstallersValue, REG_MULTI_SZ, coInstallers.data(),
                    bytes(coInstallers, 0), report);
}

}  // namespace

bool WriteProductValues(InstallReport& report) {
    // The DWORD is stored from its address, 4 bytes.
    if (!SetValue(HKEY_LOCAL_MACHINE, kProductKey, u"INSTALL_LANGUAGE", REG_DWORD, &kInstallLanguage,
                  sizeof kInstallLanguage, report))
        return false;
    // The status monitor starts at log-on; its quoted command also tells the
    // co-installer where the program folder is.
    const std::u16string command = u"\"" + std::u16string(kProgramFolder) + u"\\" +
                                   std::u16string(kStatusMonitorProgram) + u"\"";
    // The size includes the terminator from c_str.
    if (!SetValue(HKEY_LOCAL_MACHINE, kInstallPathRegKey, kInstallPathRegValueName, REG_SZ, command.c_str(),
                  static_cast<DWORD>((command.size() + 1) * sizeof(WCHAR)), report))
        return false;
    // Written only after both product values.
    return WriteDriverPackage(report);
}

std::vector<InstallFile> TableFiles(const std::filesystem::path& dataFolder, std::vector<std::string>& missing) {
    std::vector<InstallFile> files;
    for (const auto& entry : kInstallTable) {
        // A pattern can give several files; none is recorded as missing, not as an error.
        const auto sources = Sources(dataFolder, entry.source);
        if (sources.empty()) missing.emplace_back(entry.source);
        for (const auto& source : sources)
            files.push_back({source, FolderOf(entry.folder) + u'\\' + Utf8ToUtf16(source.filename().string()), false});
    }
    return files;
}

bool InstallFiles(const std::vector<InstallFile>& files, InstallReport& report) {
    // Inside the machine a file is its account's alone.
    constexpr mode_t kProgramMode = 0700;
    constexpr mode_t kDataMode = 0600;
    std::vector<FileReplacement> written;
    written.reserve(files.size());
    for (const auto& file : files) {
        const auto host = MapWindowsPath(file.target);
        if (!host) return Fail(report, ERROR_INVALID_NAME, "no machine path for " + Utf16ToUtf8(file.target));
        // noTarget takes the not-found error for a target that does not exist yet.
        std::error_code ec, noTarget;
        // A folder at the target would make the later rename fail, so it is refused before
        // anything is written.
        if (std::filesystem::is_directory(std::filesystem::symlink_status(*host, noTarget)))
            return Fail(report, ERROR_ACCESS_DENIED,
                        "cannot install " + Utf16ToUtf8(file.target) + ": a folder is in its place");
        (void)std::filesystem::status(file.source, ec);  // a source that cannot be read installs nothing
        const mode_t mode = file.program ? kProgramMode : kDataMode;
        // A replacement is only created when the source's status could be read; otherwise ec
        // already holds the reason.
        auto replacement = ec ? std::optional<FileReplacement>() : FileReplacement::Create(*host, mode, ec);
        if (replacement) {
            replacement->CopyFrom(file.source);
            replacement->Finish();
            // Creating, copying and finishing all report through this one error.
            ec = replacement->error();
        }
        // A full disk keeps its own code; every other failure is ERROR_WRITE_FAULT.
        if (ec)
            return Fail(report, ec == std::errc::no_space_on_device ? ERROR_DISK_FULL : ERROR_WRITE_FAULT,
                        "cannot copy " + file.source.string() + " to " + Utf16ToUtf8(file.target) + ": " + ec.message());
        // Held until the commit loop; the target itself is still untouched at this point.
        written.push_back(std::move(*replacement));
    }
    // Every file is whole beside its target; a rename in the same folder
    // over a file fails only where a folder stands, refused above.
    for (size_t i = 0; i < written.size(); ++i) {
        if (!written[i].Commit())
            return Fail(report, ERROR_WRITE_FAULT,
                        "cannot put " + Utf16ToUtf8(files[i].target) + " in place: " + written[i].error().message());
        report.installed.push_back(files[i].target);
    }
    return true;
}

bool CheckInstallable(InstallReport& report) {
    // Checked first, so a refused user changes nothing.
    if (IsStandardUser())
        return Fail(report, ERROR_ACCESS_DENIED, "installing needs an administrator (QRN_USER_RIGHTS is standard)");
    for (auto folder : {kSystemDirectory, kProgramFolder}) {
        const std::u16string path(folder);
        const DWORD attributes = GetFileAttributesW(path.c_str());
        // A path that is missing or is a file means the machine was not created.
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return Fail(report, ERROR_PATH_NOT_FOUND, "the machine has no " + Utf16ToUtf8(path) + " (run: machine create)");
    }
    return true;
}

bool CheckDataFolder(const std::filesystem::path& dataFolder, InstallReport& report) {
    std::error_code ec;
    // Any error counts as no folder.
    if (std::filesystem::is_directory(dataFolder, ec)) return true;
    return Fail(report, ERROR_PATH_NOT_FOUND, "no data folder " + dataFolder.string());
}

InstallReport Install(const std::filesystem::path& dataFolder) {
    InstallReport report;
    // Rights, then the machine's folders, then the data folder; the first refusal ends the
    // install.
    if (!CheckInstallable(report) || !CheckDataFolder(dataFolder, report)) return report;
    // The registry values are written only once every file is in place; missing entries are
    // collected along the way.
    if (InstallFiles(TableFiles(dataFolder, report.missing), report)) WriteProductValues(report);
    return report;
}
