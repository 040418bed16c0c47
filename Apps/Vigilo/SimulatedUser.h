// A user at the screen, for runs of the status monitor that have none (the
// machine's demo, the end-to-end tests). The environment variable
// QRN_SIMULATED_USER names what the user does besides looking; its words:
//   watch        look only
//   no-reminder  answer each low-cartridge alert with "don't remind me", then close it
//   hide-icon    hide each printer's tray icon through its menu, confirming the question
//   leave-open   read each multiple-sources alert and leave it open
// Looking, the user says each status window that appears and goes (by its
// title), each new tip of its tray icon and each alert that opens; a
// multiple-sources alert is read (its message) and closed, unless the plan
// says to leave it open. It also says what
// a shown status window says each time that changes, and takes pictures of
// it, of the tray and of the alerts (UserScript's pictures). Lines go through UserScript ("Vigilo ..."
// lines). The user stops when the program ends.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <thread>

#include "Platform/ui/UiTypes.h"

class UserScript;

class SimulatedUser {
public:
    SimulatedUser();  // starts the user when the environment asks for one
    ~SimulatedUser();
    SimulatedUser(const SimulatedUser&) = delete;
    SimulatedUser& operator=(const SimulatedUser&) = delete;

private:
    void Run(const std::string& plan);
    void LookAtShownWindow(UserScript& user, HWND window);

    std::atomic<bool> m_stop{false};
    // What the user last read, on its own thread only.
    std::map<HWND, std::u16string> m_statusShown;
    int m_pictures = 0;
    std::thread m_thread;
};
