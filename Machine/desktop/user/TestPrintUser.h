// The user of the test print program (QRNTPA.exe), as the routine "QRNTPA":
//   print   press Print Test Page once, wait for the result, press Close,
//           then OK on the reminder
//   close   press Close, then OK on the reminder
// The user reads the dialog (its texts and buttons), says the result the
// progress window shows and whether the buttons were enabled meanwhile, and
// takes pictures of the dialog and the reminder.
#pragma once

#include "Machine/desktop/user/UserRoutines.h"

UserAction ReadTestPrintUser(std::string_view words, std::string& error);
