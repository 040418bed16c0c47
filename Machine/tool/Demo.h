// The main job: on the machine (fresh or not), install the system the way
// setup does, start the spooler and device services, print the test page
// with the test print program as the installer would have it printed (or a
// photo with the photo tool), and show what came of it: the job as the
// spooler reports it, the printer's device ID, and a picture of what the
// printer received. The services are stopped at the end.
#pragma once

#include <filesystem>
#include <optional>

struct DemoSettings {
    std::filesystem::path dataFolder;            // the repository's data folder
    std::optional<std::filesystem::path> photo;  // print this photo instead of the test page
};

// The process's exit code: 0 when the page printed.
int RunDemo(const DemoSettings& settings);
