// This process publishing its windows to a desktop endpoint of its own:
// what differs goes out once, what does not stays home, and an endpoint that
// went away and came back empty gets the windows again.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "Machine/desktop/DesktopService.h"
#include "Machine/ipc/IpcServer.h"
#include "Platform/base/WaitHub.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/ipc/UnixSocketAddress.h"
#include "Platform/ui/WinUser.h"
#include "Platform/ui/WindowPublishing.h"

namespace {

// The desktop endpoint, counting the windows published to it.
class CountingDesktop final : public IpcHandler {
public:
    std::optional<std::vector<uint8_t>> HandleRequest(const IpcPeer& peer, uint16_t type,
                                                      std::span<const uint8_t> payload) override {
        auto reply = m_service.HandleRequest(peer, type, payload);
        if (type == static_cast<uint16_t>(DesktopRequest::ePublishWindows)) {
            std::lock_guard lock(WaitHubMutex());
            PublishedWindows published;
            if (DecodePayload(payload, published)) last = std::move(published);
            ++publishes;
            WakeWaitsOn(this);
        }
        return reply;
    }
    bool MayBlock(uint16_t type) const override { return m_service.MayBlock(type); }
    void CancelBlocked(const IpcPeer& peer) override { m_service.CancelBlocked(peer); }
    void OnDisconnect(const IpcPeer& peer) override { m_service.OnDisconnect(peer); }

    // Waits until `count` publishes came; whether they did.
    bool WaitFor(int count) {
        std::unique_lock lock(WaitHubMutex());
        return WaitOnHub(lock, 20'000, {this}, [&] { return publishes >= count; });
    }
    int Publishes() {
        std::lock_guard lock(WaitHubMutex());
        return publishes;
    }
    std::u16string LastTitle() {
        std::lock_guard lock(WaitHubMutex());
        return last.windows.empty() ? u"" : last.windows.front().title;
    }

private:
    DesktopService m_service;
    int publishes = 0;  // guarded by the hub mutex, as is `last`
    PublishedWindows last;
};

TEST(WindowPublishing, OnlyWhatDiffersIsPublishedAndAnEndpointThatLostTheWindowsGetsThemAgain) {
    ScopedMachineRoot root;
    auto desktop = std::make_unique<CountingDesktop>();
    auto server = std::make_unique<IpcServer>(ServiceSocketPath(kDesktopServiceName), *desktop);
    ASSERT_EQ(server->Start(), ERROR_SUCCESS);
    HWND window = CreateWindowWithProcW(0, &DefWindowProcW, u"Published", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                        nullptr, nullptr, nullptr);
    ASSERT_TRUE(desktop->WaitFor(1));
    PublishWindowsNow();
    const int settled = desktop->Publishes();
    EXPECT_EQ(desktop->LastTitle(), u"Published");

    // A program that sets the same title on every poll publishes nothing.
    for (int poll = 0; poll < 5; ++poll) {
        SetWindowTextW(window, u"Published");
        PublishWindowsNow();
    }
    EXPECT_EQ(desktop->Publishes(), settled);
    SetWindowTextW(window, u"Retitled");
    PublishWindowsNow();
    PublishWindowsNow();
    EXPECT_EQ(desktop->Publishes(), settled + 1) << "a new title is news, once";
    EXPECT_EQ(desktop->LastTitle(), u"Retitled");

    // The endpoint goes and comes back empty; the windows, unchanged, are published to it again.
    server->Stop();
    auto again = std::make_unique<CountingDesktop>();
    server = std::make_unique<IpcServer>(ServiceSocketPath(kDesktopServiceName), *again);
    ASSERT_EQ(server->Start(), ERROR_SUCCESS);
    ASSERT_TRUE(again->WaitFor(1));
    EXPECT_EQ(again->LastTitle(), u"Retitled");

    DestroyWindow(window);
    ASSERT_TRUE(again->WaitFor(2)) << "a window gone is news";
    EXPECT_EQ(again->LastTitle(), u"");
    server->Stop();
}

}  // namespace
