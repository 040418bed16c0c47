// The user of the status monitor (Vigilo.exe), as the routine "Vigilo". Its
// words say what the user does besides looking:
//   watch        look only
//   no-reminder  answer each low-cartridge alert with "don't remind me", then close it
//   hide-icon    hide each printer's tray icon through its menu, confirming the question
//   leave-open   read each multiple-sources alert and leave it open
// Looking, the user says each status window that appears and goes (by its
// title; a new window has its template's title until it has named its
// printer), what a shown status window says each time that changes, each
// new tip of its tray icon and each alert that opens; a multiple-sources
// alert is read (its message) and closed, unless the words say to leave it
// open. It takes pictures of the status windows, the tray and the
// low-cartridge alerts. It looks on until the monitor whose windows it saw
// has ended, or until its caller stops it.
#pragma once

#include "Machine/desktop/user/UserRoutines.h"

UserAction ReadMonitorUser(std::string_view words, std::string& error);
