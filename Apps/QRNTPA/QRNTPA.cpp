// QRNTPA.exe: the test print program. Its own resources (the dialogs and the
// logo) are compiled in and registered before the application runs.
#include "Apps/QRNTPA/CTestPageApp.h"

bool RegisterTestPrintResources();

int main() {
    RegisterTestPrintResources();
    CTestPageApp app;
    return AfxWinMain(app);
}
