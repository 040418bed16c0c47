// Restocker.exe: the supplies ordering program. Its own resources (the order
// dialog, its pictures and the logo) are compiled in and registered before
// the application runs.
#include "Apps/Restocker/COrderSuppliesApp.h"

bool RegisterRestockerResources();

int main() {
    RegisterRestockerResources();
    COrderSuppliesApp app;
    return AfxWinMain(app);
}
