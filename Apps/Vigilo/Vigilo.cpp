// Vigilo.exe: the status monitor, started at log-on, running until the
// session ends. Its own resources (the status window, the alerts, the about
// box, their pictures and the icons) are compiled in and registered before
// the application runs.
#include "Apps/Vigilo/CStatusMonitorApp.h"
#include "Apps/Vigilo/SessionEnd.h"

bool RegisterStatusMonitorResources();

int main() {
    // First, before any other thread starts.
    SessionEnd session;
    RegisterStatusMonitorResources();
    CStatusMonitorApp app;
    return AfxWinMain(app);
}
