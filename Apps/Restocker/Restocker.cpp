// Restocker.exe: the supplies ordering program. Its own resources (the order
// dialog, its pictures and the logo) are compiled in and registered before
// the application runs.
#include "Apps/Restocker/COrderSuppliesApp.h"
#include "Apps/Restocker/SimulatedUser.h"

bool RegisterRestockerResources();

int main() {
    RegisterRestockerResources();
    COrderSuppliesApp app;
    // A user at the screen, when the machine asks for one (QRN_SIMULATED_USER).
    SimulatedUser user;
    return AfxWinMain(app);
}
