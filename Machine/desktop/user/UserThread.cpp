// A plan followed on a thread of its own.
#include "Machine/desktop/user/UserThread.h"

#include "Platform/sync/Event.h"
#include "Platform/sync/Sync.h"

// m_steps is read before any thread exists, so a UserPlanError leaves nothing to join. The event
// is manual-reset and starts unsignalled, so it stays signalled once set.
UserThread::UserThread(std::string_view plan, DesktopUser user, std::chrono::milliseconds wait)
    : m_steps(ReadUserPlan(plan, wait)), m_ended(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    m_thread = std::jthread([this, user = std::move(user)](std::stop_token stop) mutable {
        Follow(std::move(user), std::move(stop));
    });
}

// Stop comes before join, so a pending wait ends instead of running its full time. The handle is
// closed only after the thread that sets it has ended.
UserThread::~UserThread() {
    Stop();
    if (m_thread.joinable()) m_thread.join();
    CloseHandle(m_ended);
}

void UserThread::Follow(DesktopUser user, std::stop_token stop) {
    user.StopWith(std::move(stop));
    try {
        FollowUserPlan(m_steps, user);
    } catch (const DesktopUser::GaveUp& e) {
        m_outcome = std::string("gave up waiting for: ") + e.what();
    } catch (const DesktopUser::Stopped& e) {
        m_outcome = std::string("stopped while waiting for: ") + e.what();
    } catch (const std::exception& e) {
        // An edge of the user's own: whatever went wrong ends it, told.
        m_outcome = e.what();
    }
    // Set only after m_outcome is written, so a caller woken by Ended() reads the final outcome
    // from Finish.
    SetEvent(m_ended);
}

void UserThread::Stop() { m_thread.request_stop(); }

// After the first join, joinable() is false, so later calls return the same outcome at once.
std::string UserThread::Finish() {
    if (m_thread.joinable()) m_thread.join();
    return m_outcome;
}
