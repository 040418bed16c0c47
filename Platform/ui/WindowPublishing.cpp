// Publishing this process's windows to the machine's desktop endpoint.
#include "Platform/ui/WindowPublishing.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>

#include "Platform/base/NoDestructor.h"
#include "Platform/base/WaitHub.h"
#include "Platform/base/WinError.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/UnixSocketAddress.h"
#include "Platform/ui/Window.h"
#include "Platform/ui/WindowActions.h"
#include "Platform/ui/WindowSnapshot.h"

namespace {

using namespace std::chrono_literals;

// The changes that come with one (a dialog filling its controls) go out with it.
constexpr auto kSettleTime = 20ms;
// An endpoint that went away is looked for again, less often the longer it stays away.
constexpr auto kFirstRetry = 500ms;
constexpr auto kLastRetry = 30s;

struct Publisher {
    std::shared_ptr<IpcTransport> transport =
        std::make_shared<IpcSocketClient>([] { return ServiceSocketPath(kDesktopServiceName); });
    std::mutex publishing;      // one publish at a time, from the snapshot to the answer
    std::vector<uint8_t> sent;  // guarded by `publishing`: the windows last sent, or tried
    bool held = false;          // guarded by `publishing`: the endpoint holds `sent`
    // Guarded by the hub mutex.
    bool listening = false;     // the action thread waits on the endpoint
    bool lost = false;          // the endpoint that held the windows went away
    bool retryNow = false;
};

Publisher& ThePublisher() {
    static NoDestructor<Publisher> publisher;  // its threads run until the process ends
    return *publisher;
}

uint16_t Type(DesktopRequest request) { return static_cast<uint16_t>(request); }

void TakeActions(IpcConnectionId connection);

void StartListening(IpcConnectionId connection) {
    Publisher& p = ThePublisher();
    std::lock_guard lock(WaitHubMutex());
    if (p.listening) return;
    p.listening = true;
    std::thread(TakeActions, connection).detach();
}

// Sends the windows unless the endpoint holds them as they are; `again`
// sends once more what could not be sent before. Whether the endpoint holds them.
bool Publish(bool again) {
    Publisher& p = ThePublisher();
    std::lock_guard guard(p.publishing);
    PublishedWindows state;
    {
        std::lock_guard lock(WaitHubMutex());
        state = SnapshotWindowsLocked();
    }
    std::vector<uint8_t> bytes = EncodePayload(state);
    if (bytes == p.sent && (p.held || !again)) return p.held;
    p.sent = std::move(bytes);
    std::vector<uint8_t> reply;
    IpcConnectionId connection = 0;
    uint32_t status = ERROR_SUCCESS;
    // Windows the endpoint refused (more than a process may publish) are not held there.
    p.held = p.transport->Call(Type(DesktopRequest::ePublishWindows), p.sent, reply, 0, &connection) == ERROR_SUCCESS &&
             DecodeU32Payload(reply, status) && status == ERROR_SUCCESS;
    if (p.held) StartListening(connection);
    return p.held;
}

void PublishLoop() {
    Publisher& p = ThePublisher();
    auto retryIn = kFirstRetry;
    uint64_t seen = 0;
    for (;;) {
        bool again = false;
        {
            std::unique_lock lock(WaitHubMutex());
            HubWaiter waiter;
            const WaitKey keys[] = {UiCore::WindowsChangeKey(), &p};
            HubListening listening(waiter, keys);
            // Without an endpoint to look for, only a change of the windows is news.
            const auto deadline = std::chrono::steady_clock::now() + (p.lost ? retryIn : 24h);
            while (UiCore::WindowsGenerationLocked() == seen && !p.retryNow &&
                   std::chrono::steady_clock::now() < deadline)
                waiter.SleepUntil(lock, deadline);
            again = p.lost && (p.retryNow || UiCore::WindowsGenerationLocked() == seen);
            p.retryNow = false;
        }
        std::this_thread::sleep_for(kSettleTime);
        {
            std::lock_guard lock(WaitHubMutex());
            seen = UiCore::WindowsGenerationLocked();
        }
        const bool held = Publish(again);
        std::lock_guard lock(WaitHubMutex());
        if (held) {
            p.lost = false;
            retryIn = kFirstRetry;
        } else if (again) {
            retryIn = std::min<std::chrono::milliseconds>(retryIn * 2, kLastRetry);
        }
    }
}

void Answer(const WindowAction& action, IpcConnectionId connection) {
    const WindowActionResult result = PerformWindowAction(action);
    std::vector<uint8_t> reply;
    ThePublisher().transport->Call(Type(DesktopRequest::eWindowActionDone), EncodePayload(result), reply, connection);
}

// Takes the actions sent to the windows until the endpoint says stop or goes
// away, on the connection they were published on; each is performed on a
// thread of its own, so that one waiting for a busy window does not hold up
// the keys sent to another.
void TakeActions(IpcConnectionId connection) {
    Publisher& p = ThePublisher();
    for (;;) {
        std::vector<uint8_t> reply;
        WindowAction action;
        if (p.transport->Call(Type(DesktopRequest::eNextWindowAction), {}, reply, connection) != ERROR_SUCCESS ||
            !DecodePayload(reply, action) || action.kind == WindowActionKind::eStop)
            break;
        try {
            std::thread(Answer, action, connection).detach();
        } catch (const std::system_error&) {
            Answer(action, connection);
        }
    }
    {
        std::lock_guard guard(p.publishing);
        p.held = false;
    }
    std::lock_guard lock(WaitHubMutex());
    p.listening = false;
    p.lost = true;
    p.retryNow = true;
    WakeWaitsOn(&p);
}

}  // namespace

void StartPublishingWindows() {
    static std::once_flag started;
    std::call_once(started, [] {
        ThePublisher();
        std::thread(PublishLoop).detach();
    });
}

void PublishWindowsNow() { Publish(false); }

bool SendKeysThroughDesktop(const std::vector<KeyStroke>& keys) {
    WindowAction action;
    action.kind = WindowActionKind::eKeys;
    action.keys = keys;
    std::vector<uint8_t> reply;
    return ThePublisher().transport->Call(Type(DesktopRequest::eActOnWindow), EncodePayload(action), reply) ==
           ERROR_SUCCESS;
}

void TellDesktopOpenedAddress(std::u16string_view address) {
    IpcWriter w;
    w.String(address);
    std::vector<uint8_t> reply;
    ThePublisher().transport->Call(Type(DesktopRequest::eOpenedAddress), w.bytes(), reply);
}
