// The main job: on a fresh machine, install the system the way setup does,
// start the device service and the spooler, and go through the steps a new
// user meets (DemoRun.h), each through the real programs and DLLs in
// processes of their own, telling each on the console and in an HTML report
// with the pictures of the windows and of the printed pages. The services
// are stopped at the end.
#pragma once

#include <filesystem>
#include <optional>

struct DemoSettings {
    std::filesystem::path dataFolder;            // the repository's data folder
    std::optional<std::filesystem::path> photo;  // print this photo instead of the demo's own
};

// The process's exit code: 0 when every step worked.
int RunDemo(const DemoSettings& settings);
