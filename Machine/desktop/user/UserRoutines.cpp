// The table of the programs' routines: one row a program.
#include "Machine/desktop/user/UserRoutines.h"

#include "Machine/desktop/user/MonitorUser.h"
#include "Machine/desktop/user/PreferencesUser.h"
#include "Machine/desktop/user/SuppliesUser.h"
#include "Machine/desktop/user/TestPrintUser.h"
#include "Machine/desktop/user/WizardUser.h"

namespace {

using namespace std::chrono_literals;

}  // namespace

std::span<const UserRoutine> UserRoutines() {
    // The wizard comes once the status monitor has looked at the card or camera.
    static constexpr UserRoutine kRoutines[] = {
        {"QRNTPA", u"QRNTPA.exe", "print|close", 30s, ReadTestPrintUser},
        {"Restocker", u"Restocker.exe", "close|order|phone N", 30s, ReadSuppliesUser},
        {"printphoto", u"printphoto", "table N full|shrink", 30s, ReadPreferencesUser},
        {"Vigilo", u"Vigilo.exe", "watch|no-reminder|hide-icon|leave-open ...", 30s, ReadMonitorUser},
        {"Picferry", u"Picferry.exe",
         "STEP, STEP ... (scan PATH, select all|N, browse PATH, folder PATH, editor N, delete, "
         "answer abort|retry|ignore, finish|cancel)",
         60s, ReadWizardUser},
    };
    return kRoutines;
}
