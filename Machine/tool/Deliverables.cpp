// Installing what the build made.
#include "Machine/tool/Deliverables.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "Machine/tool/MachineLayout.h"
#include "Platform/base/Utf.h"

BuildOutputs TheBuildOutputs() {
    return BuildOutputs{QRN_DELIVERABLES_LIST, QRN_BUILT_DATA_FOLDER, QRN_SPOOLERD, QRN_DEVICESD, QRN_PRINTPHOTO,
                        QRN_MACHINE_TOOL};
}

std::vector<Deliverable> ReadDeliverables(const std::filesystem::path& list) {
    std::vector<Deliverable> out;
    std::ifstream in(list);
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0) continue;
        out.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return out;
}

InstallFolder FolderFor(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".dll") == 0 ? InstallFolder::eSystem
                                                                                 : InstallFolder::eProgram;
}

std::vector<InstallFile> DeliverableFiles(const std::vector<Deliverable>& deliverables, std::vector<std::string>& missing) {
    std::vector<InstallFile> files;
    for (const auto& d : deliverables) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(d.host, ec)) {
            missing.push_back(d.name);
            continue;
        }
        const std::u16string folder(FolderFor(d.name) == InstallFolder::eSystem ? kSystemDirectory : kProgramFolder);
        files.push_back({d.host, folder + u'\\' + Utf8ToUtf16(d.name), true});
    }
    return files;
}

InstallReport InstallDeliverables(const std::vector<Deliverable>& deliverables) {
    InstallReport report;
    InstallFiles(DeliverableFiles(deliverables, report.missing), report);
    return report;
}

InstallReport InstallSystem(const std::filesystem::path& dataFolder, const BuildOutputs& build) {
    InstallReport report;
    if (!CheckInstallable(report) || !CheckDataFolder(dataFolder, report) || !CheckDataFolder(build.builtData, report))
        return report;
    std::vector<std::string> missingHere, missingThere;
    std::vector<InstallFile> files = TableFiles(dataFolder, missingHere);
    const std::vector<InstallFile> built = TableFiles(build.builtData, missingThere);
    files.insert(files.end(), built.begin(), built.end());
    // A table entry one folder lacks is the other folder's.
    for (const auto& entry : missingHere)
        if (std::find(missingThere.begin(), missingThere.end(), entry) != missingThere.end()) report.missing.push_back(entry);
    const std::vector<InstallFile> deliverables = DeliverableFiles(ReadDeliverables(build.deliverablesList), report.missing);
    files.insert(files.end(), deliverables.begin(), deliverables.end());
    // The files all or none, then the values that name them.
    if (InstallFiles(files, report)) WriteProductValues(report);
    return report;
}
