// A user at the screen, for runs of the status monitor that have none (the
// machine's demo, the end-to-end tests). The environment variable
// QRN_SIMULATED_USER names what the user does besides looking; its words:
//   watch        look only
//   no-reminder  answer each low-cartridge alert with "don't remind me", then close it
//   hide-icon    hide each printer's tray icon through its menu
// Looking, the user says each status window that appears and goes (by its
// title), each new tip of its tray icon and each alert that opens; a
// multiple-sources alert is read (its message) and closed. Lines go through UserScript ("Vigilo ..."
// lines). The user stops when the program ends.
#pragma once

#include <atomic>
#include <string>
#include <thread>

class SimulatedUser {
public:
    SimulatedUser();  // starts the user when the environment asks for one
    ~SimulatedUser();
    SimulatedUser(const SimulatedUser&) = delete;
    SimulatedUser& operator=(const SimulatedUser&) = delete;

private:
    void Run(const std::string& plan);

    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
