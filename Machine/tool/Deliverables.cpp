// Installing what the build made.
#include "Machine/tool/Deliverables.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "Machine/tool/MachineLayout.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/WinPath.h"

// Fills the fields in declaration order from the build's QRN_ macros: the list, the built data
// folder, the two daemons, the photo printer and the machine tool.
BuildOutputs TheBuildOutputs() {
    return BuildOutputs{QRN_DELIVERABLES_LIST, QRN_BUILT_DATA_FOLDER, QRN_SPOOLERD, QRN_DEVICESD, QRN_PRINTPHOTO,
                        QRN_MACHINE_TOOL};
}

// Splits each line at its first tab: the name comes before it and the host path after it, with any
// later tabs staying in the path. A list that cannot be opened ends the loop at once, giving an
// empty vector.
std::vector<Deliverable> ReadDeliverables(const std::filesystem::path& list) {
    std::vector<Deliverable> out;
    std::ifstream in(list);
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        // A line with no tab, or one starting with a tab, is skipped.
        if (tab == std::string::npos || tab == 0) continue;
        out.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return out;
}

InstallFolder FolderFor(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The name must be longer than the extension, so "QRNCoIns.DLL" goes to the system folder,
    // while ".dll" alone goes to the program folder.
    return lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".dll") == 0 ? InstallFolder::eSystem
                                                                                 : InstallFolder::eProgram;
}

InstallReport InstallDeliverables(const std::vector<Deliverable>& deliverables) {
    InstallReport report;
    for (const auto& d : deliverables) {
        std::error_code ec;
        // A host path that is not a regular file, including one that does not exist, is recorded
        // as missing and skipped rather than treated as an error.
        if (!std::filesystem::is_regular_file(d.host, ec)) {
            report.missing.push_back(d.name);
            continue;
        }
        const std::u16string folder(FolderFor(d.name) == InstallFolder::eSystem ? kSystemDirectory : kProgramFolder);
        const std::u16string target = folder + u'\\' + Utf8ToUtf16(d.name);
        const auto host = MapWindowsPath(target);
        // Stops at the first name with no machine path; the returned report still lists the files
        // copied before it.
        if (!host) {
            report.error = ERROR_INVALID_NAME;
            report.message = "no machine path for " + d.name;
            return report;
        }
        // Its result is ignored, so a target that does not exist yet does not stop the copy.
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        std::filesystem::copy_file(d.host, *host, std::filesystem::copy_options::overwrite_existing, ec);
        // perms::owner_all replaces the mode with read, write and execute for the owner only,
        // which leaves every deliverable executable.
        if (!ec)
            std::filesystem::permissions(*host, std::filesystem::perms::owner_all, ec);
        if (ec) {
            // A full disk is reported as ERROR_DISK_FULL, any other copy or permission failure as
            // ERROR_WRITE_FAULT, and the loop stops there.
            report.error = ec == std::errc::no_space_on_device ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
            report.message = "cannot copy " + d.host.string() + " to " + Utf16ToUtf8(target) + ": " + ec.message();
            return report;
        }
        report.installed.push_back(target);
    }
    return report;
}

// Installs the data folder, then the built data folder, then the deliverables. A folder's error
// returns that folder's report with `installed` replaced by everything installed so far. If the
// data folder lacks a and b and the built data folder lacks only b, only b is reported missing.
InstallReport InstallSystem(const std::filesystem::path& dataFolder, const BuildOutputs& build) {
    InstallReport all;
    std::vector<std::vector<std::string>> missing;
    for (const auto& folder : {dataFolder, build.builtData}) {
        InstallReport part = Install(folder);
        all.installed.insert(all.installed.end(), part.installed.begin(), part.installed.end());
        missing.push_back(part.missing);
        if (part.error) {
            part.installed = all.installed;
            return part;
        }
    }
    // A table entry one folder lacks is the other folder's.
    for (const auto& entry : missing[0])
        if (std::find(missing[1].begin(), missing[1].end(), entry) != missing[1].end()) all.missing.push_back(entry);
    // Deliverables that were not built are appended to `missing` as they are, and this step's
    // error and message become the whole result's.
    InstallReport built = InstallDeliverables(ReadDeliverables(build.deliverablesList));
    all.installed.insert(all.installed.end(), built.installed.begin(), built.installed.end());
    all.missing.insert(all.missing.end(), built.missing.begin(), built.missing.end());
    all.error = built.error;
    all.message = built.message;
    return all;
}
