// The desktop endpoint of a running devicesd: a tray menu of a program that
// runs as a process of its own closes as on Windows and shows in the tool's
// window list; a wrong menu item is answered with the items there are; a
// client that publishes more than a process may is refused while the others
// are served at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>

#include "Machine/desktop/DesktopClient.h"
#include "Machine/desktop/TestProgram.h"
#include "Machine/tool/Deliverables.h"
#include "Machine/tool/PrintRun.h"
#include "Machine/tool/ServiceDaemon.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/UnixSocketAddress.h"
#include "Platform/ui/DesktopProtocol.h"
#include "Platform/ui/WinUser.h"

namespace {

using namespace std::chrono_literals;

constexpr int32_t kPress = 1;  // the window program's button (testchild/DesktopTestChild.cpp)

class DesktopOfDevicesd : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(m_devices.Start(error)) << error;
    }
    void TearDown() override { m_devices.Stop(); }

    // The machine tool with these words; its output lines.
    std::vector<std::string> Tool(std::vector<std::string> words, DWORD expectedExit = 0) {
        words.insert(words.begin(), {"--root", MachineRoot().string()});
        const ProgramRun run = RunHostTool(QRN_MACHINE_TOOL, words, {}, m_root.path() / "tool.log", 60s);
        EXPECT_TRUE(run.ended) << run.error;
        EXPECT_EQ(run.exitCode, expectedExit) << words.back();
        return run.userLines;
    }
    static bool Said(const std::vector<std::string>& lines, std::string_view text) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
    }
    static bool MenuShown() {
        std::vector<TrayListing> trays;
        EXPECT_EQ(Desktop::ListTrays(trays), ERROR_SUCCESS);
        return std::any_of(trays.begin(), trays.end(), [](const TrayListing& t) { return t.state.menuOpen; });
    }
    void OpenMenu() {
        Tool({"tray", "click", "right"});
        ASSERT_EQ(Desktop::WaitForTrayMenu(20s), ERROR_SUCCESS);
    }

    ScopedMachineRoot m_root;
    ServiceDaemon m_devices{"devicesd", TheBuildOutputs().devicesd};
};

TEST_F(DesktopOfDevicesd, ATrayMenuIsListedAndClosesOnEscapeAClickOutsideItAndAnotherWindowInFront) {
    TestProgram tray(TRAY_TEST_CHILD);
    ASSERT_EQ(tray.Line(), "ready");

    // A wrong item names the items there are; the menu it opened stays open, and is listed.
    const auto wrong = Tool({"tray", "click", "right", "--menu", "Print"}, 1);
    EXPECT_TRUE(Said(wrong, "no item \"Print\"")) << wrong.front();
    for (const char* item : {"10  Show Status", "11  About", "12  Exit"}) EXPECT_TRUE(Said(wrong, item)) << item;
    ASSERT_TRUE(MenuShown());
    const auto listed = Tool({"window", "list"});
    EXPECT_TRUE(Said(listed, "Menu (")) << "the open menu is listed";
    EXPECT_TRUE(Said(listed, "\"&Show Status\"")) << "with its items";

    // Escape, wherever the keyboard's go.
    ASSERT_EQ(Desktop::Key(0, VK_ESCAPE), ERROR_SUCCESS);
    EXPECT_EQ(tray.Line(), "dismissed");
    EXPECT_FALSE(MenuShown());
    EXPECT_FALSE(Said(Tool({"window", "list"}), "Menu ("));

    // A click on the tray's icon, outside the menu: the menu closes and the click arrives.
    OpenMenu();
    Tool({"tray", "click", "left"});
    EXPECT_EQ(tray.Line(), "dismissed");
    EXPECT_EQ(tray.Line(), "left");

    // Another program's window comes up in front.
    OpenMenu();
    TestProgram window(DESKTOP_TEST_CHILD, {"Order form"});
    ASSERT_EQ(window.Line(), "ready");
    EXPECT_EQ(tray.Line(), "dismissed");
    Desktop::Window form;
    ASSERT_EQ(Desktop::WaitForWindow(u"Order form", form, kPress), ERROR_SUCCESS);

    // A click on a window, outside the menu.
    OpenMenu();
    ASSERT_EQ(Desktop::Click(form.handle, kPress), ERROR_SUCCESS);
    EXPECT_EQ(window.Line(), "pressed 1");
    EXPECT_EQ(tray.Line(), "dismissed");
    EXPECT_FALSE(MenuShown());
}

TEST_F(DesktopOfDevicesd, APublishOverTheLimitsIsRefusedWhileAnotherProcessIsServedWithinASecond) {
    TestProgram window(DESKTOP_TEST_CHILD, {"Order form"});
    ASSERT_EQ(window.Line(), "ready");
    Desktop::Window form;
    ASSERT_EQ(Desktop::WaitForWindow(u"Order form", form, kPress), ERROR_SUCCESS);

    // Far more hidden windows than a process may have, as one publish of this process.
    PublishedWindows flood{u"flood.exe", {}};
    const uint64_t pid = static_cast<uint64_t>(getpid());
    for (uint32_t i = 1; i <= 100'000; ++i) {
        WindowRecord w;
        w.handle = pid << 32 | i;
        flood.windows.push_back(std::move(w));
    }
    const std::vector<uint8_t> payload = EncodePayload(flood);
    IpcSocketClient flooder([] { return ServiceSocketPath(kDesktopServiceName); });
    auto refused = std::async(std::launch::async, [&] {
        std::vector<uint32_t> statuses;
        for (int round = 0; round < 3; ++round) {
            std::vector<uint8_t> reply;
            uint32_t status = ~0u;
            if (flooder.Call(static_cast<uint16_t>(DesktopRequest::ePublishWindows), payload, reply) == ERROR_SUCCESS)
                DecodeU32Payload(reply, status);
            statuses.push_back(status);
        }
        return statuses;
    });
    // Meanwhile every listing is answered within a second, with the other program's window in it.
    for (int look = 0; look < 5; ++look) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<Desktop::Window> windows;
        ASSERT_EQ(Desktop::List(windows), ERROR_SUCCESS);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
        EXPECT_TRUE(std::any_of(windows.begin(), windows.end(), [&](const Desktop::Window& w) { return w.handle == form.handle; }));
        EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), [](const Desktop::Window& w) { return w.program == u"flood.exe"; }));
    }
    ASSERT_EQ(refused.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(refused.get(), std::vector<uint32_t>(3, ERROR_NOT_ENOUGH_QUOTA));
    // The program is still served: a click reaches it.
    ASSERT_EQ(Desktop::Click(form.handle, kPress), ERROR_SUCCESS);
    EXPECT_EQ(window.Line(), "pressed 1");
}

}  // namespace
