// The user of the supplies ordering program (Restocker.exe), as the routine
// "Restocker":
//   close      read the order dialog, then press Close
//   order      read it, then press Order Supplies Online
//   phone <n>  read it, pick phone entry n (0 the first), then press Close
// Reading the dialog says its title, its texts, whether the low and empty
// warnings show, the phone entries and the one selected; after ordering the
// user says which web address the program opened (the desktop's list of
// opened addresses), or "nothing".
#pragma once

#include "Machine/desktop/user/UserRoutines.h"

UserAction ReadSuppliesUser(std::string_view words, std::string& error);
