// The table of the programs' routines: one row a program.
#include "Machine/desktop/user/UserRoutines.h"

#include "Machine/desktop/user/MonitorUser.h"
#include "Machine/desktop/user/PreferencesUser.h"
#include "Machine/desktop/user/SuppliesUser.h"
#include "Machine/desktop/user/TestPrintUser.h"
#include "Machine/desktop/user/WizardUser.h"

std::span<const UserRoutine> UserRoutines() {
    static constexpr UserRoutine kRoutines[] = {
        {"QRNTPA", ReadTestPrintUser},
        {"Restocker", ReadSuppliesUser},
        {"printphoto", ReadPreferencesUser},
        {"Vigilo", ReadMonitorUser},
        {"Picferry", ReadWizardUser},
    };
    return kRoutines;
}
