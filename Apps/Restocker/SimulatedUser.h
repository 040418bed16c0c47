// A user at the screen, for runs of the supplies ordering program that have
// none (the end-to-end tests, a machine without a screen). The environment
// variable QRN_SIMULATED_USER names what the user does:
//   close      read the order dialog, then press Close
//   order      read it, then press Order Supplies Online
//   phone <n>  read it, pick phone entry n, then press Close
// Reading the dialog writes its title, its texts, the phone entries and the
// one selected; after ordering the user says which address the browser was
// asked to open. Lines go through UserScript ("Restocker ..." lines).
#pragma once

#include <string>
#include <thread>

class SimulatedUser {
public:
    SimulatedUser();  // starts the user when the environment asks for one
    ~SimulatedUser();
    SimulatedUser(const SimulatedUser&) = delete;
    SimulatedUser& operator=(const SimulatedUser&) = delete;

private:
    static void Run(const std::string& plan);

    std::thread m_thread;
};
