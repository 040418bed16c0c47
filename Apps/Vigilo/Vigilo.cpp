// Vigilo.exe: the status monitor, started at log-on, running until the
// session ends. Its own resources (the status window, the alerts, the about
// box, their pictures and the icons) are compiled in and registered before
// the application runs.
#include "Apps/Vigilo/CStatusMonitorApp.h"
#include "Apps/Vigilo/SessionEnd.h"
#include "Apps/Vigilo/SimulatedUser.h"

bool RegisterStatusMonitorResources();

int main() {
    // First, before any other thread starts.
    SessionEnd session;
    RegisterStatusMonitorResources();
    CStatusMonitorApp app;
    // A user at the screen, when the machine asks for one (QRN_SIMULATED_USER).
    SimulatedUser user;
    return AfxWinMain(app);
}
