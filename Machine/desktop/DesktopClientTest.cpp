// The desktop across processes: programs started as processes of their own
// publish their windows to the desktop endpoint, and this process lists them,
// acts on them and takes their pictures through the desktop client.
#include "Machine/desktop/DesktopClient.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <thread>

#include "Machine/desktop/DesktopService.h"
#include "Machine/desktop/TestProgram.h"
#include "Machine/ipc/IpcServer.h"
#include "Platform/base/WaitHub.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/ipc/UnixSocketAddress.h"
#include "Platform/shell/ShellExecute.h"
#include "Platform/ui/WinUser.h"

namespace {

using namespace std::chrono_literals;

// The child's controls (testchild/DesktopTestChild.cpp).
constexpr int32_t kPress = 1, kPressed = 2, kBox = 3, kEdit = 4, kColours = 5;
constexpr WORD kF11 = 0x7A, kEscape = 0x1B;

class DesktopOfPrograms : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_server.Start(), ERROR_SUCCESS); }
    void TearDown() override { m_server.Stop(); }

    // Starts the test program with a window of this title, once it is on the desktop.
    std::unique_ptr<TestProgram> Start(const std::string& title, Desktop::Window& window) {
        auto program = std::make_unique<TestProgram>(DESKTOP_TEST_CHILD, std::vector<std::string>{title});
        EXPECT_EQ(program->Line(), "ready");
        EXPECT_EQ(Desktop::WaitForWindow(std::u16string(title.begin(), title.end()), window, kPress), ERROR_SUCCESS);
        return program;
    }
    // The window as the list shows it after the next change that makes `holds` true.
    Desktop::Window Listed(uint64_t handle, const std::function<bool(const Desktop::Window&)>& holds) {
        Desktop::Window seen;
        EXPECT_EQ(Desktop::WaitUntil([&](const std::vector<Desktop::Window>& windows) {
                      for (const auto& w : windows)
                          if (w.handle == handle && holds(w)) {
                              seen = w;
                              return true;
                          }
                      return false;
                  }),
                  ERROR_SUCCESS);
        return seen;
    }
    std::vector<Desktop::Window> List() {
        std::vector<Desktop::Window> windows;
        EXPECT_EQ(Desktop::List(windows), ERROR_SUCCESS);
        return windows;
    }
    // Waits until an owner took an action sent to it and has not answered it.
    void WaitForActionTaken() {
        std::unique_lock lock(WaitHubMutex());
        const auto& windows = m_service.Windows();
        ASSERT_TRUE(WaitOnHub(lock, 20'000, {windows.PendingKey()}, [&] { return windows.ActionsTakenLocked() == 1; }));
    }

    ScopedMachineRoot m_root;
    DesktopService m_service;
    IpcServer m_server{ServiceSocketPath(kDesktopServiceName), m_service};
};

// The colour of one pixel of a PNG file.
COLORREF PixelOf(const std::filesystem::path& png, int x, int y) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    COLORREF colour = CLR_INVALID;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && x < cairo_image_surface_get_width(s) &&
        y < cairo_image_surface_get_height(s)) {
        cairo_surface_flush(s);
        const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
        const uint32_t argb = reinterpret_cast<const uint32_t*>(row)[x];
        colour = RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
    }
    cairo_surface_destroy(s);
    return colour;
}

TEST_F(DesktopOfPrograms, AButtonClickedFromAnotherProcessChangesWhatTheListShows) {
    Desktop::Window window;
    auto program = Start("Desktop test", window);
    EXPECT_EQ(window.pid, static_cast<uint32_t>(program->pid()));
    EXPECT_EQ(window.program, u"desktop_test_child");
    EXPECT_TRUE(window.foreground);
    EXPECT_EQ(window.rect.left, 100);
    EXPECT_EQ(window.client.top - window.rect.top, GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYDLGFRAME));
    ASSERT_NE(window.Find(kPressed), nullptr);
    EXPECT_EQ(window.Find(kPressed)->text, u"Not pressed");
    EXPECT_EQ(window.Find(kPress)->rect.left, 10);
    EXPECT_EQ(window.Find(kPress)->className, u"Button");

    ASSERT_EQ(Desktop::Click(window.handle, kPress), ERROR_SUCCESS);
    EXPECT_EQ(program->Line(), "pressed 1");
    Listed(window.handle, [](const Desktop::Window& w) { return w.Find(kPressed)->text == u"Pressed 1"; });
    // Once the window is idle the list already has what it settled to.
    ASSERT_EQ(Desktop::Click(window.handle, kPress), ERROR_SUCCESS);
    ASSERT_EQ(Desktop::WaitForIdle(window.handle), ERROR_SUCCESS);
    const auto now = List();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].Find(kPressed)->text, u"Pressed 2");
    EXPECT_EQ(program->Line(), "pressed 2");
}

TEST_F(DesktopOfPrograms, InputReachesTheControlsAndDescribeReadsTheirItemsAndStates) {
    Desktop::Window window;
    auto program = Start("Desktop test", window);
    Desktop::Window described;
    ASSERT_EQ(Desktop::Describe(window.handle, described), ERROR_SUCCESS);
    EXPECT_EQ(described.pid, window.pid);
    EXPECT_EQ(described.Find(kBox)->check, static_cast<int32_t>(BST_UNCHECKED));
    EXPECT_EQ(described.Find(kPress)->check, -1);
    EXPECT_EQ(described.Find(kColours)->items, (std::vector<std::u16string>{u"Red", u"Green", u"Blue"}));
    EXPECT_TRUE(described.Find(kColours)->selected.empty());

    ASSERT_EQ(Desktop::Check(window.handle, kBox, true), ERROR_SUCCESS);
    ASSERT_EQ(Desktop::Check(window.handle, kBox, true), ERROR_SUCCESS);  // already so: no click
    ASSERT_EQ(Desktop::Choose(window.handle, kColours, 2), ERROR_SUCCESS);
    ASSERT_EQ(Desktop::SetText(window.handle, kEdit, u"typed"), ERROR_SUCCESS);
    ASSERT_EQ(Desktop::Type(window.handle, kEdit, u" on"), ERROR_SUCCESS);
    ASSERT_EQ(Desktop::WaitForIdle(window.handle), ERROR_SUCCESS);
    ASSERT_EQ(Desktop::Describe(window.handle, described), ERROR_SUCCESS);
    EXPECT_EQ(described.Find(kBox)->check, static_cast<int32_t>(BST_CHECKED));
    EXPECT_EQ(described.Find(kColours)->selected, std::vector<int32_t>{2});
    EXPECT_EQ(described.Find(kEdit)->text, u"typed on");
    ASSERT_EQ(Desktop::Check(window.handle, kBox, false), ERROR_SUCCESS);
    ASSERT_EQ(Desktop::Describe(window.handle, described), ERROR_SUCCESS);
    EXPECT_EQ(described.Find(kBox)->check, static_cast<int32_t>(BST_UNCHECKED));

    const struct {
        const char* what;
        uint32_t status;
        uint32_t expected;
    } refused[] = {
        {"a control the window lacks", Desktop::Click(window.handle, 99), ERROR_NOT_FOUND},
        {"an item the combo box lacks", Desktop::Choose(window.handle, kColours, 3), ERROR_NOT_FOUND},
        {"a button has no items", Desktop::Choose(window.handle, kPress, 0), ERROR_NOT_SUPPORTED},
        {"a button is not ticked", Desktop::Check(window.handle, kPress, true), ERROR_NOT_SUPPORTED},
        {"a window never published", Desktop::Click(window.handle + 2, kPress), ERROR_INVALID_WINDOW_HANDLE},
    };
    for (const auto& r : refused) EXPECT_EQ(r.status, r.expected) << r.what;
}

TEST_F(DesktopOfPrograms, AWindowsPictureIsDrawnByItsOwnProcessAndTheScreenComposesThem) {
    Desktop::Window window;
    auto program = Start("Desktop test", window);
    const auto folder = std::filesystem::path(testing::TempDir());
    const auto png = folder / "desktop-window.png", screen = folder / "desktop-screen.png";
    ASSERT_EQ(Desktop::SaveWindowPng(window.handle, png), ERROR_SUCCESS);
    // Inside the button, clear of its edges and its text.
    const RECT button = window.Find(kPress)->rect;
    EXPECT_EQ(PixelOf(png, button.left + 8, button.top + 4), GetSysColor(COLOR_BTNFACE));
    ASSERT_EQ(Desktop::SaveScreenPng(screen), ERROR_SUCCESS);
    EXPECT_EQ(PixelOf(screen, window.client.left + button.left + 8, window.client.top + button.top + 4),
              GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(PixelOf(screen, window.rect.right - 8, window.rect.top + 8), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_EQ(PixelOf(screen, 2, 2), GetSysColor(COLOR_BACKGROUND));
}

TEST_F(DesktopOfPrograms, AnActionInFlightWhenItsWindowOrProcessGoesAnswersThatTheWindowIsGone) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "the process is killed" : "the window closes");
        Desktop::Window window;
        auto program = Start("Desktop test", window);
        program->Send("stall");
        ASSERT_EQ(program->Line(), "stalled");
        uint32_t status = ERROR_SUCCESS;
        std::thread click([&] { status = Desktop::Click(window.handle, kPress); });
        WaitForActionTaken();
        if (killed) {
            program->Kill();
        } else {
            program->Send("release");
            EXPECT_EQ(program->Line(), "closed");
        }
        click.join();
        EXPECT_EQ(status, ERROR_INVALID_WINDOW_HANDLE);
        EXPECT_EQ(Desktop::WaitForClose(window.handle), ERROR_SUCCESS);
    }
}

TEST_F(DesktopOfPrograms, TheWindowShownOrActivatedLastIsOnTopAndTakesTheKeyboard) {
    Desktop::Window first, second;
    auto one = Start("First", first);
    auto two = Start("Second", second);
    auto order = List();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0].handle, second.handle);
    EXPECT_TRUE(order[0].foreground);
    EXPECT_FALSE(order[1].foreground);

    one->Send("front");
    Listed(first.handle, [](const Desktop::Window& w) { return w.foreground; });
    order = List();
    EXPECT_EQ(order[0].handle, first.handle);

    // The second program's SendInput reaches the first program's window.
    two->Send("send " + std::to_string(kF11));
    EXPECT_EQ(two->Line(), "sent");
    EXPECT_EQ(one->Line(), "key down " + std::to_string(kF11));
    EXPECT_EQ(one->Line(), "key up " + std::to_string(kF11));
    // A key for no window in particular goes the same way; one for a window goes to it.
    ASSERT_EQ(Desktop::Key(0, kEscape), ERROR_SUCCESS);
    EXPECT_EQ(one->Line(), "key down " + std::to_string(kEscape));
    EXPECT_EQ(one->Line(), "key up " + std::to_string(kEscape));
    ASSERT_EQ(Desktop::Key(second.handle, kEscape), ERROR_SUCCESS);
    EXPECT_EQ(two->Line(), "key down " + std::to_string(kEscape));

    // The first window goes: the second is the foreground window again.
    ASSERT_EQ(Desktop::Close(first.handle), ERROR_SUCCESS);
    EXPECT_EQ(one->Line(), "closed");
    Listed(second.handle, [](const Desktop::Window& w) { return w.foreground; });
}

TEST_F(DesktopOfPrograms, APeerOfAnotherUserNeitherSeesNorTouchesTheWindows) {
    Desktop::Window window;
    auto program = Start("Desktop test", window);
    ASSERT_GT(ShellExecuteW(nullptr, u"open", u"https://example.com/order", nullptr, nullptr, SW_SHOWNORMAL),
              reinterpret_cast<HINSTANCE>(32));
    std::vector<Desktop::OpenedAddress> opened;
    ASSERT_EQ(Desktop::OpenedAddresses(opened), ERROR_SUCCESS);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].address, u"https://example.com/order");
    EXPECT_EQ(opened[0].pid, static_cast<uint32_t>(getpid()));

    const IpcPeer stranger{NewIpcConnectionId(), getuid() + 1, 4242, false};
    const auto ask = [&](DesktopRequest type, const std::vector<uint8_t>& payload) {
        auto reply = m_service.HandleRequest(stranger, static_cast<uint16_t>(type), payload);
        EXPECT_TRUE(reply.has_value());
        return reply.value_or(std::vector<uint8_t>{});
    };
    WindowListing listing;
    ASSERT_TRUE(DecodePayload(ask(DesktopRequest::eListWindows, {}), listing));
    EXPECT_TRUE(listing.windows.empty());
    const auto listed = ask(DesktopRequest::eListOpenedAddresses, {});
    IpcReader addresses(listed);
    std::vector<OpenedAddressRecord> records;
    ASSERT_TRUE(DecodeList(addresses, records));
    EXPECT_TRUE(records.empty());
    for (const WindowActionKind kind : {WindowActionKind::eDescribe, WindowActionKind::eClick, WindowActionKind::eClose,
                                        WindowActionKind::ePicture}) {
        WindowAction action;
        action.kind = kind;
        action.window = window.handle;
        action.control = kPress;
        WindowActionResult result;
        ASSERT_TRUE(DecodePayload(ask(DesktopRequest::eActOnWindow, EncodePayload(action)), result));
        EXPECT_EQ(result.status, ERROR_ACCESS_DENIED);
    }
    // Nothing reached the program: its own user's click is the first it hears.
    ASSERT_EQ(Desktop::Click(window.handle, kPress), ERROR_SUCCESS);
    EXPECT_EQ(program->Line(), "pressed 1");
}

TEST(DesktopWithoutEndpoint, EveryCallSaysThatNoDesktopAnswers) {
    ScopedMachineRoot root;
    std::vector<Desktop::Window> windows;
    Desktop::Window window;
    EXPECT_EQ(Desktop::List(windows), ERROR_SERVICE_NOT_ACTIVE);
    EXPECT_EQ(Desktop::WaitForWindow(u"Any", window, 0, 10ms), ERROR_SERVICE_NOT_ACTIVE);
    EXPECT_EQ(Desktop::Click(0x1234, 1), ERROR_SERVICE_NOT_ACTIVE);
    EXPECT_EQ(Desktop::SaveScreenPng(std::filesystem::path(testing::TempDir()) / "none.png"), ERROR_SERVICE_NOT_ACTIVE);
    EXPECT_NE(Desktop::ErrorText(ERROR_SERVICE_NOT_ACTIVE).find("no desktop endpoint"), std::string::npos);
}

}  // namespace
