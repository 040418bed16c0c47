// A user at the screen, for runs of the program that have none (the
// machine's demo, the end-to-end tests). The environment variable
// QRN_SIMULATED_USER names what the user does:
//   print   press Print Test Page once, wait for the result, press Close,
//           then OK on the reminder
//   close   press Close, then OK on the reminder
// The user acts through the window layer's automation, as a person would
// (posted clicks on visible, enabled buttons), on a thread of its own, and
// writes what it saw to standard output (or to the host file that
// QRN_SIMULATED_USER_LOG names), one "QRNTPA ..." line per step.
// With QRN_SIMULATED_CLOCK=manual the program runs on a manual clock that
// the user moves on once the result is shown, so no run waits for real.
// A user who waits in vain for a window says so and ends the program with
// exit code 3, so that a run without a screen never hangs.
#pragma once

#include <memory>
#include <string>
#include <thread>

class ManualClock;

class SimulatedUser {
public:
    SimulatedUser();  // starts the user when the environment asks for one
    ~SimulatedUser();
    SimulatedUser(const SimulatedUser&) = delete;
    SimulatedUser& operator=(const SimulatedUser&) = delete;

private:
    void Run(const std::string& plan);

    std::unique_ptr<ManualClock> m_clock;
    std::thread m_thread;
};
