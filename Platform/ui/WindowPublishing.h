// This process's windows on the machine's desktop endpoint. Once the process
// has a top-level window, a thread of its own publishes its windows there
// after they change (once the changes have settled, and only when what it
// would publish differs from what the endpoint holds), and another takes the
// actions sent to them on the connection they were published on, each
// performed on a thread of its own (Platform/ui/WindowActions.h). An
// endpoint that goes away and comes back gets them again. Without a desktop
// endpoint (no machine service listens) nothing is published and the
// windows work in the process all the same.
#pragma once

#include <string_view>
#include <vector>

#include "Platform/ui/DesktopProtocol.h"

// Starts publishing; called for every top-level window made, it starts once.
void StartPublishingWindows();
// Publishes what changed since the last publish now, without waiting for
// the changes to settle.
void PublishWindowsNow();

// Hands key strokes to the desktop's foreground window, whichever process
// owns it; false when no desktop endpoint answers.
bool SendKeysThroughDesktop(const std::vector<KeyStroke>& keys);
// Tells the desktop that this process opened a web address through the shell.
void TellDesktopOpenedAddress(std::u16string_view address);
