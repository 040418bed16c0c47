// One photo editor or viewer found on this computer, and how the wizard
// starts it on the copied photos: on the destination folder, on the first
// copied file, or once on each copied file.
#pragma once

#include <string>
#include <vector>

#include "Platform/ui/KeyboardInput.h"

class Application {
public:
    enum LaunchMode : int { eOpenFolder = 1, eOpenFirstFile = 2, eOpenEachFile = 3 };

    // Throws std::invalid_argument "Invalid path passed to Application::Application"
    // when nothing exists at `path`.
    explicit Application(std::u16string path);

    // Takes m_title from the product name of the program's version resource,
    // in the translation that best fits the user's locale. False when the
    // program has none; throws std::runtime_error when the resource has no
    // translation list or no product name for the chosen translation.
    bool AutodetectTitle();

    // Starts the program (see Application.cpp) in `folder` for the copies
    // `files`; throws std::runtime_error when it cannot be started.
    void Launch(const std::u16string& folder, const std::vector<std::u16string>& files) const;

    std::u16string m_path;
    std::u16string m_title;
    int m_launchMode = eOpenFolder;
    bool m_quotePaths = false;
    std::u16string m_parameterFormat = u"%s";
    std::vector<INPUT> m_keystrokes;
    int m_keystrokeDelayMs = 0;
};

// The arguments a parameter format gives for `parameter`: the format's own
// words (its "%%" read as "%", then its environment variables expanded),
// with `parameter` put in whole, as one argument, where the "%s" stands and
// never expanded. An empty parameter adds no argument.
std::vector<std::u16string> FormatArguments(const std::u16string& format, const std::u16string& parameter);
