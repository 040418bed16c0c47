// The table of the programs' routines: one row a program.
#include "Machine/desktop/user/UserRoutines.h"

#include "Machine/desktop/user/PreferencesUser.h"
#include "Machine/desktop/user/SuppliesUser.h"
#include "Machine/desktop/user/TestPrintUser.h"

std::span<const UserRoutine> UserRoutines() {
    static constexpr UserRoutine kRoutines[] = {
        {"QRNTPA", ReadTestPrintUser},
        {"Restocker", ReadSuppliesUser},
        {"printphoto", ReadPreferencesUser},
    };
    return kRoutines;
}
