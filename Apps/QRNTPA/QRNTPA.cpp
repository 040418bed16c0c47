// QRNTPA.exe: the test print program. Its own resources (the dialogs and the
// logo) are compiled in and registered before the application runs.
#include "Apps/QRNTPA/CTestPageApp.h"
#include "Apps/QRNTPA/SimulatedUser.h"

bool RegisterTestPrintResources();

int main() {
    RegisterTestPrintResources();
    CTestPageApp app;
    // A user at the screen, when the machine asks for one (QRN_SIMULATED_USER).
    SimulatedUser user;
    return AfxWinMain(app);
}
