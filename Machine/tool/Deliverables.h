// The system's built deliverables and where setup puts them: the DLLs into
// the system folder, the programs into the program folder. The build lists
// them (every component whose output keeps its Windows file name) together
// with where it made them, and the other files it builds (the language
// packs and help files) in a folder of their own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Machine/tool/Installer.h"

// What the build made, and the service daemons and tools it made with them.
struct BuildOutputs {
    std::filesystem::path deliverablesList;  // "<Windows name>\t<host path>" lines
    std::filesystem::path builtData;         // language packs, help files
    std::filesystem::path spoolerd;
    std::filesystem::path devicesd;
    std::filesystem::path printPhoto;
    std::filesystem::path machineTool;  // the machine tool itself, for its device commands
};
BuildOutputs TheBuildOutputs();

struct Deliverable {
    std::string name;             // "QRNLM.dll", "QRNTPA.exe"
    std::filesystem::path host;   // where the build made it
};

// The list's entries in order; an unreadable list gives none.
std::vector<Deliverable> ReadDeliverables(const std::filesystem::path& list);

// A DLL goes to the system folder, anything else to the program folder.
InstallFolder FolderFor(const std::string& name);

// The files of the deliverables the build made, executable where they go;
// one the build has not made is added to `missing`.
std::vector<InstallFile> DeliverableFiles(const std::vector<Deliverable>& deliverables, std::vector<std::string>& missing);

// Copies each deliverable into the machine (MachineRoot()), keeping it
// executable, all or none (InstallFiles), and reports each Windows path;
// one the build has not made is listed as missing.
InstallReport InstallDeliverables(const std::vector<Deliverable>& deliverables);

// Setup's whole file work: the data folder's files, the built files
// (language packs and help) and the deliverables, all or none, then the
// product's registry values; a machine whose programs run and whose
// services have its modules loaded is installed all the same. Refuses a
// standard user and a machine not created, changing nothing. An entry counts
// as missing only when no folder has it.
InstallReport InstallSystem(const std::filesystem::path& dataFolder, const BuildOutputs& build);
