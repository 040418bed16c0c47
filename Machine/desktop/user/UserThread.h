// A person following a plan (UserPlan.h) on a thread of this process,
// beside the programs it meets: the demo's and the whole-system tests'
// users, while the programs run as processes of their own.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Machine/desktop/user/DesktopUser.h"
#include "Machine/desktop/user/UserPlan.h"

class UserThread {
public:
    // Reads the whole plan (UserPlanError: no thread starts) and starts
    // following it as `user`; `wait` as for ReadUserPlan.
    UserThread(std::string_view plan, DesktopUser user, std::chrono::milliseconds wait = Desktop::kDefaultWait);
    ~UserThread();  // stops the user and waits for it
    UserThread(const UserThread&) = delete;
    UserThread& operator=(const UserThread&) = delete;

    // Ends the user's waits for something to come (DesktopUser::StopWith):
    // its program has ended, or the caller is done with it.
    void Stop();
    // Signalled once the user has ended, for WaitForMultipleObjects.
    HANDLE Ended() const { return m_ended; }
    // Waits for the user to end: empty when it followed the whole plan,
    // else why not ("gave up waiting for: ...", "stopped while waiting for: ...").
    std::string Finish();

private:
    void Follow(DesktopUser user, std::stop_token stop);

    std::vector<UserPlanStep> m_steps;
    HANDLE m_ended = nullptr;
    std::string m_outcome;  // written by the user's thread before it signals m_ended
    std::jthread m_thread;
};
