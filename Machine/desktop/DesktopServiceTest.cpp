// The desktop endpoint: who may click a tray, and the machine tool showing
// and clicking the tray of a program that runs as a process of its own.
#include "Machine/desktop/DesktopService.h"
#include "Machine/desktop/TestProgram.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include "Machine/ipc/IpcServer.h"
#include "Machine/tool/TrayCommands.h"
#include "Platform/base/WaitHub.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/UnixSocketAddress.h"
#include "Platform/shell/NotifyIcon.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/IconApi.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/WinUser.h"

namespace {

using R = TrayRequest;

// Builds a tray state with a single icon, given owner and id, whose one-by-one picture holds
// exactly one pixel. MenuOpen builds on it for tests that need an open menu.
TrayState OneIcon(uint64_t owner, uint32_t id) {
    TrayState state;
    state.icons.push_back(TrayIconRecord{owner, id, u"tip", 1, 1, {0xFF0000FFu}});
    return state;
}

// Hands a tray request straight to the handler, with no socket between them. A nullopt answer is
// the service's way of saying the connection is to be closed.
std::optional<std::vector<uint8_t>> Call(DesktopService& s, const IpcPeer& peer, R type,
                                         const std::vector<uint8_t>& payload = {}) {
    return s.HandleRequest(peer, static_cast<uint16_t>(type), payload);
}

// Reads a reply that holds exactly one status word; anything shorter or longer fails the
// expectation. The reply is dereferenced as it stands, so the caller passes one that is present.
uint32_t StatusOf(const std::optional<std::vector<uint8_t>>& reply) {
    IpcReader r(*reply);
    uint32_t status = 0;
    EXPECT_TRUE(r.U32(status) && r.Finish());
    return status;
}

// Peers are written in the order connection, uid, pid, in-process. Clicks are written in the order
// pid, icon owner, icon id, mouse message.
TEST(DesktopService, OnlyTheOwnersUserClicksAndTheOwnerGetsTheClick) {
    DesktopService service;
    const IpcPeer owner{1, 1000, 41, false};
    ASSERT_TRUE(Call(service, owner, R::ePublish, EncodePayload(OneIcon(0x99, 7))));
    // Every case comes from connection 2, and only the last one matches account, pid, owner and id
    // all at once. The first case shows that another user is refused even when the icon it names
    // is right.
    const struct {
        IpcPeer from;
        TrayClick click;
        uint32_t status;
    } cases[] = {
        {{2, 1001, 50, false}, {41, 0x99, 7, WM_RBUTTONUP}, ERROR_ACCESS_DENIED},  // another user
        {{2, 1000, 50, false}, {41, 0x99, 8, WM_RBUTTONUP}, ERROR_NOT_FOUND},      // no such icon
        {{2, 1000, 50, false}, {42, 0x99, 7, WM_RBUTTONUP}, ERROR_NOT_FOUND},      // another process
        {{2, 1000, 50, false}, {41, 0x99, 7, WM_RBUTTONUP}, ERROR_SUCCESS},
    };
    // The four clicks go in order, so at most one action can be queued, and only the last can
    // queue it.
    for (const auto& c : cases) EXPECT_EQ(StatusOf(Call(service, c.from, R::eClick, EncodePayload(c.click))), c.status);
    // Only the click that was let through reaches the owner.
    const auto next = Call(service, owner, R::eNextAction);
    // The click that was let through is already queued, so the owner's request has something to
    // return at once.
    ASSERT_TRUE(next);
    TrayAction action;
    ASSERT_TRUE(DecodePayload(*next, action));
    EXPECT_EQ(action.kind, TrayAction::eClick);
    EXPECT_EQ(action.owner, 0x99u);
    EXPECT_EQ(action.id, 7u);
    EXPECT_EQ(action.mouseMessage, static_cast<uint32_t>(WM_RBUTTONUP));

    // Malformed payloads close the connection; a tray of a gone process goes with it.
    EXPECT_FALSE(Call(service, owner, R::ePublish, {1, 2, 3}));
    EXPECT_FALSE(Call(service, owner, R::eList, {0}));
    EXPECT_FALSE(service.HandleRequest(owner, 99, {}));
    // The disconnect removes the owner's tray, so the very click that succeeded above now finds
    // nothing.
    service.OnDisconnect(owner);
    EXPECT_EQ(StatusOf(Call(service, {2, 1000, 50, false}, R::eClick, EncodePayload(TrayClick{41, 0x99, 7, 0}))),
              ERROR_NOT_FOUND);
}

// Publishing with connection 1, uid 0 and pid 1. The picture's width times height no longer
// matches its pixel count, and the whole connection is refused rather than given a status.
TEST(DesktopService, ABadPictureIsRefused) {
    DesktopService service;
    TrayState state = OneIcon(1, 1);
    state.icons[0].width = 2;  // two pixels promised, one sent
    EXPECT_FALSE(Call(service, {1, 0, 1, false}, R::ePublish, EncodePayload(state)));
}

// The generation a wait for the desktop's next change answers, from `seen` on.
uint64_t ChangeAfter(DesktopService& service, const IpcPeer& tool, uint64_t seen, uint32_t waitMs) {
    // Builds the eWaitForChange payload as the seen generation followed by the longest wait. The
    // reply is a single generation word.
    IpcWriter w;
    w.U64(seen);
    w.U32(waitMs);
    const std::vector<uint8_t> reply =
        service.HandleRequest(tool, static_cast<uint16_t>(DesktopRequest::eWaitForChange), w.bytes())
            .value_or(std::vector<uint8_t>{});
    IpcReader r(reply);
    uint64_t now = 0;
    EXPECT_TRUE(r.U64(now) && r.Finish());
    return now;
}

TEST(DesktopService, ATrayThatChangesOrGoesEndsAWaitForTheDesktopsNextChange) {
    DesktopService service;
    const IpcPeer owner{1, 1000, 40, false}, tool{2, 1000, 50, false};
    // With seen 0 and a wait of 0 ms, the call returns at once with whatever generation stands
    // now.
    const uint64_t start = ChangeAfter(service, tool, 0, 0);  // the generation now
    // This waiter blocks for up to 30 s. It can end early only because publishing a tray moves the
    // desktop's generation past `start`.
    auto published = std::async(std::launch::async, [&] { return ChangeAfter(service, tool, start, 30'000); });
    ASSERT_TRUE(Call(service, owner, R::ePublish, EncodePayload(OneIcon(0x99, 7))));
    const uint64_t afterTip = published.get();
    EXPECT_GT(afterTip, start) << "a new tip";
    auto gone = std::async(std::launch::async, [&] { return ChangeAfter(service, tool, afterTip, 30'000); });
    // Losing the tray's process must move the generation a second time, so this waiter also
    // returns before its time runs out.
    service.OnDisconnect(owner);
    EXPECT_GT(gone.get(), afterTip) << "the tray's program gone";
}

// The icon is always id 7, and the menu's owner is the icon's owner. The items are taken as given.
TrayState MenuOpen(uint64_t owner, std::vector<TrayMenuItemRecord> items) {
    TrayState state = OneIcon(owner, 7);
    state.menuOpen = true;
    state.menuOwner = owner;
    state.menuItems = std::move(items);
    return state;
}

// A missing reply decodes as no bytes at all, which fails the expectation instead of crashing the
// test.
std::vector<TrayListing> TraysOf(DesktopService& s, const IpcPeer& peer) {
    const auto reply = Call(s, peer, R::eList);
    std::vector<TrayListing> trays;
    const std::vector<uint8_t> bytes = reply.value_or(std::vector<uint8_t>{});
    IpcReader r(bytes);
    EXPECT_TRUE(DecodeList(r, trays) && r.Finish());
    return trays;
}

// Asks for the owner's next tray action and decodes it. A missing or malformed reply fails the
// expectation.
TrayAction NextTrayAction(DesktopService& s, const IpcPeer& owner) {
    TrayAction action;
    const auto reply = Call(s, owner, R::eNextAction);
    EXPECT_TRUE(reply && DecodePayload(*reply, action));
    return action;
}

// Uids 1000 and 1001 are the two accounts. The owner and the tool share uid 1000.
TEST(DesktopService, AnotherAccountsTrayAndOpenMenuNeitherShowNorStandInTheWay) {
    DesktopService service;
    const IpcPeer owner{NewIpcConnectionId(), 1000, 41, false}, tool{NewIpcConnectionId(), 1000, 50, false};
    const IpcPeer stranger{NewIpcConnectionId(), 1001, 60, false};
    // The stranger's menu opens first, the owner's after it.
    ASSERT_EQ(StatusOf(Call(service, stranger, R::ePublish, EncodePayload(MenuOpen(0x77, {{13, 0, u"Call support"}})))),
              ERROR_SUCCESS);
    ASSERT_EQ(StatusOf(Call(service, owner, R::ePublish, EncodePayload(MenuOpen(0x99, {{10, 0, u"Show"}})))),
              ERROR_SUCCESS);
    // The tool sees only its own account's tray, pid 41, even though the stranger's tray was
    // published first. The stranger in turn sees its own, pid 60.
    const auto trays = TraysOf(service, tool);
    ASSERT_EQ(trays.size(), 1u);
    EXPECT_EQ(trays[0].pid, 41u);
    EXPECT_EQ(TraysOf(service, stranger).at(0).pid, 60u);
    // Item 13 sits only in the stranger's menu, and the tool's account cannot reach that menu.
    EXPECT_EQ(StatusOf(Call(service, tool, R::eChoose, U32Payload(13))), ERROR_NOT_FOUND) << "the stranger's item";
    EXPECT_EQ(StatusOf(Call(service, tool, R::eChoose, U32Payload(10))), ERROR_SUCCESS);
    const TrayAction chosen = NextTrayAction(service, owner);
    EXPECT_EQ(chosen.kind, TrayAction::eChoose);
    EXPECT_EQ(chosen.id, 10u);
    // The owner's menu is gone with the choice; the stranger's does not answer the owner's wait.
    EXPECT_EQ(StatusOf(Call(service, tool, R::eWaitMenu, U32Payload(50))), static_cast<uint32_t>(WAIT_TIMEOUT));
    EXPECT_EQ(StatusOf(Call(service, stranger, R::eWaitMenu, U32Payload(50))), ERROR_SUCCESS);
}

// Each refused state is exactly one over a limit: kMaxTrayIcons + 1 icons (i runs from 0 through
// the limit), a tip one character too long, and one menu item too many.
TEST(DesktopService, ATrayOverWhatAProcessMayPublishIsRefused) {
    DesktopService service;
    const IpcPeer owner{NewIpcConnectionId(), 1000, 41, false};
    TrayState icons;
    for (uint32_t i = 0; i <= kMaxTrayIcons; ++i) icons.icons.push_back(TrayIconRecord{1, i, u"", 0, 0, {}});
    TrayState longTip = OneIcon(1, 1);
    longTip.icons[0].tip.assign(kMaxTrayTextLength + 1, u'x');
    TrayState items = MenuOpen(1, {});
    items.menuItems.assign(kMaxTrayMenuItems + 1, TrayMenuItemRecord{1, 0, u"x"});
    // Going over a quota answers with a status and keeps the connection open. Nothing gets
    // published.
    for (const TrayState& refused : {icons, longTip, items})
        EXPECT_EQ(StatusOf(Call(service, owner, R::ePublish, EncodePayload(refused))), ERROR_NOT_ENOUGH_QUOTA);
    EXPECT_TRUE(TraysOf(service, owner).empty());
}

// An open tray menu beside a window of the same account and one of another account.
class OpenMenu : public testing::Test {
protected:
    // The window is published with activation 1 before the menu opens. Publishing it later would
    // take the foreground and close the menu.
    void SetUp() override {
        // The window comes up first: one that comes to the front later closes the menu.
        Publish(m_windows, {Window(m_windowHandle, 1)});
        // The handle's upper half, 70, matches the stranger's pid. Without that match the publish
        // would be refused.
        Publish(m_stranger, {Window(uint64_t(70) << 32 | 1, 1)});
        ASSERT_EQ(StatusOf(Call(m_service, m_owner, R::ePublish,
                                EncodePayload(MenuOpen(0x99, {{10, 0, u"&Show Status"}, {0, MF_SEPARATOR, u""},
                                                              {12, MF_GRAYED, u"Exit"}})))),
                  ERROR_SUCCESS);
    }
    // Makes a shown, enabled window. An `activated` value higher than the one published before
    // brings the window to the top and into the foreground.
    static WindowRecord Window(uint64_t handle, uint64_t activated) {
        WindowRecord w;
        w.handle = handle;
        w.title = u"Status";
        w.shown = w.enabled = true;
        w.activated = activated;
        return w;
    }
    // Publishes the process's whole window list under one program name and asserts success. Any
    // earlier list from that process is replaced.
    void Publish(const IpcPeer& peer, std::vector<WindowRecord> windows) {
        const auto reply = m_service.HandleRequest(peer, static_cast<uint16_t>(DesktopRequest::ePublishWindows),
                                                   EncodePayload(PublishedWindows{u"Vigilo.exe", std::move(windows)}));
        ASSERT_EQ(StatusOf(reply), ERROR_SUCCESS);
    }
    // Lists the windows as `peer` sees them: any open menus first, then windows from the top of
    // the stack down.
    std::vector<ListedWindow> Windows(const IpcPeer& peer) {
        WindowListing listing;
        const auto reply = m_service.HandleRequest(peer, static_cast<uint16_t>(DesktopRequest::eListWindows), {});
        EXPECT_TRUE(reply && DecodePayload(*reply, listing));
        return listing.windows;
    }
    // Sends an action; one that reaches the window's owner is answered as the owner would.
    uint32_t Act(const IpcPeer& from, WindowActionKind kind, uint64_t window, bool reachesOwner,
                 std::vector<KeyStroke> keys = {}) {
        // The caller's Act blocks until the window's owner answers or the time limit runs out. For
        // an action that reaches the owner, a second thread plays that owner.
        WindowAction action;
        action.kind = kind;
        action.window = window;
        action.keys = std::move(keys);
        std::future<void> owner;
        // The owner thread takes the next action and reports success with an empty payload, which
        // FitsAction accepts for a click.
        if (reachesOwner)
            owner = std::async(std::launch::async, [&] {
                const auto reply =
                    m_service.HandleRequest(m_windows, static_cast<uint16_t>(DesktopRequest::eNextWindowAction), {});
                WindowAction taken;
                ASSERT_TRUE(reply && DecodePayload(*reply, taken));
                m_service.HandleRequest(m_windows, static_cast<uint16_t>(DesktopRequest::eWindowActionDone),
                                        EncodePayload(WindowActionResult{taken.serial, ERROR_SUCCESS, {}}));
            });
        // This call returns only once the owner thread's answer is in, or at once when the action
        // never reaches the owner.
        const auto reply =
            m_service.HandleRequest(from, static_cast<uint16_t>(DesktopRequest::eActOnWindow), EncodePayload(action));
        WindowActionResult result;
        EXPECT_TRUE(reply && DecodePayload(*reply, result));
        // Joins the owner thread, if one ran, so it never outlives this call's locals.
        if (owner.valid()) owner.get();
        return result.status;
    }
    // True when the peer's first listed tray shows its menu as open. The listing is fetched twice.
    bool MenuListed(const IpcPeer& peer) {
        return !TraysOf(m_service, peer).empty() && TraysOf(m_service, peer)[0].state.menuOpen;
    }

    DesktopService m_service;
    // Shares pid 41 with the tray's process, which the tray clicks below refer to.
    const IpcPeer m_owner{NewIpcConnectionId(), 1000, 41, false};     // the tray's process
    // The upper half of m_windowHandle carries this pid 42.
    const IpcPeer m_windows{NewIpcConnectionId(), 1000, 42, false};   // a process with a window
    const IpcPeer m_tool{NewIpcConnectionId(), 1000, 50, false};
    const IpcPeer m_stranger{NewIpcConnectionId(), 1001, 70, false};  // another account's process
    const uint64_t m_windowHandle = uint64_t(42) << 32 | 1;
};

// Two entries: the menu, then m_windows' window. The stranger's window stands on account 1001's
// screen, which this account does not see.
TEST_F(OpenMenu, TheWindowListShowsTheOpenMenuOnTopWithItsItems) {
    const auto windows = Windows(m_tool);
    ASSERT_EQ(windows.size(), 2u);
    const ListedWindow& menu = windows[0];
    EXPECT_EQ(menu.window.className, kMenuWindowClass);
    EXPECT_EQ(menu.pid, 41u);
    EXPECT_TRUE(menu.window.shown);
    EXPECT_GT(menu.window.rect.right - menu.window.rect.left, 0);
    EXPECT_LE(menu.window.rect.right, GetSystemMetrics(SM_CXSCREEN));
    // The separator drops out of the list. The grayed Exit stays in it, marked disabled.
    ASSERT_EQ(menu.window.controls.size(), 2u) << "the separator is no item";
    EXPECT_EQ(menu.window.controls[0].id, 10);
    EXPECT_EQ(menu.window.controls[0].text, u"&Show Status");
    EXPECT_TRUE(menu.window.controls[0].enabled);
    EXPECT_FALSE(menu.window.controls[1].enabled);
    EXPECT_EQ(windows[1].window.handle, m_windowHandle);
    // Another account sees neither the menu nor the window.
    const auto strangers = Windows(m_stranger);
    // The one window the stranger sees is its own, which was published in SetUp.
    ASSERT_EQ(strangers.size(), 1u);
    EXPECT_NE(strangers[0].window.className, kMenuWindowClass);
}

TEST_F(OpenMenu, ClosesOnEscapeOnAClickOutsideItAndWhenAnotherWindowTakesTheForeground) {
    // A key-down and a key-up. Only the key-down counts as pressing Escape.
    const std::vector<KeyStroke> escape{{VK_ESCAPE, false}, {VK_ESCAPE, true}};
    // Counts upward so that each publish in the last closer is newer than the window's previous
    // activation.
    uint64_t activations = 1;
    const struct {
        const char* what;
        std::function<void()> does;
        bool clicksTheTray;
    } closers[] = {
        {"Escape for the foreground",
         [&] { EXPECT_EQ(Act(m_tool, WindowActionKind::eKeys, 0, false, escape), ERROR_SUCCESS); }, false},
        {"Escape on a window",
         [&] { EXPECT_EQ(Act(m_tool, WindowActionKind::eKeys, m_windowHandle, false, escape), ERROR_SUCCESS); }, false},
        {"a click on a window",
         [&] { EXPECT_EQ(Act(m_tool, WindowActionKind::eClick, m_windowHandle, true), ERROR_SUCCESS); }, false},
        {"a click on a tray icon",
         [&] {
             // Sent while the menu is open, this click both closes the menu and still reaches the
             // icon. That is why its case expects a click after the dismissal.
             EXPECT_EQ(StatusOf(Call(m_service, m_tool, R::eClick, EncodePayload(TrayClick{41, 0x99, 7, WM_LBUTTONUP}))),
                       ERROR_SUCCESS);
         },
         true},
        {"a window brought to the front", [&] { Publish(m_windows, {Window(m_windowHandle, ++activations)}); }, false},
    };
    // The menu's own process brings its window to the front as it opens the menu: it stays open.
    const IpcPeer menusProcess{NewIpcConnectionId(), 1000, 41, false};
    // A second connection of the menu's own pid 41 brings its window forward. This takes the
    // foreground, yet the menu must stay open.
    Publish(menusProcess, {Window(uint64_t(41) << 32 | 1, 1)});
    ASSERT_TRUE(MenuListed(m_tool));
    // Each round raises the stranger's activation, so its window really does come to the front of
    // its own screen.
    uint64_t strangerActivations = 1;
    for (const auto& c : closers) {
        SCOPED_TRACE(c.what);
        // The closer of the previous round closed the menu, so every round opens it afresh.
        ASSERT_EQ(StatusOf(Call(m_service, m_owner, R::ePublish, EncodePayload(MenuOpen(0x99, {{10, 0, u"Show"}})))),
                  ERROR_SUCCESS);
        // Nothing another account does closes it.
        Publish(m_stranger, {Window(uint64_t(70) << 32 | 1, ++strangerActivations)});
        // The stranger has no right to the owner account's window. Its Escape is refused before
        // any menu is looked at, so the menu stays open.
        EXPECT_EQ(Act(m_stranger, WindowActionKind::eKeys, m_windowHandle, false, escape), ERROR_ACCESS_DENIED);
        ASSERT_TRUE(MenuListed(m_tool));
        c.does();
        EXPECT_FALSE(MenuListed(m_tool));
        EXPECT_NE(Windows(m_tool).at(0).window.className, kMenuWindowClass) << "no menu in the window list";
        // The menu's process is told to close it, before the click that closed it reaches the icon.
        const TrayAction told = NextTrayAction(m_service, m_owner);
        EXPECT_EQ(told.kind, TrayAction::eDismiss);
        EXPECT_EQ(told.owner, 0x99u);
        if (c.clicksTheTray) {
            EXPECT_EQ(NextTrayAction(m_service, m_owner).kind, TrayAction::eClick);
        }
    }
}

// Runs a real IPC server over a socket under a scoped machine root. The tool reaches it through a
// socket client.
class DesktopTray : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_server.Start(), ERROR_SUCCESS); }
    void TearDown() override { m_server.Stop(); }

    // Runs the tool's command; answers its exit status, with what it said in m_said.
    int Tool(const std::vector<std::string>& words) {
        // A command that fails to parse answers -1 without running anything. Otherwise the tool's
        // output and its errors are joined into m_said.
        std::string error;
        const auto command = ParseTrayCommand(words, error);
        EXPECT_TRUE(command) << error;
        if (!command) return -1;
        std::ostringstream out, err;
        const int status = RunTrayCommand(*command, m_tool, out, err);
        m_said = out.str() + err.str();
        return status;
    }
    // Fetches the raw tray list over the socket, the same way the tool itself gets it.
    std::vector<TrayListing> Listing() {
        std::vector<uint8_t> reply;
        EXPECT_EQ(m_tool.Call(static_cast<uint16_t>(R::eList), {}, reply), ERROR_SUCCESS);
        IpcReader r(reply);
        std::vector<TrayListing> trays;
        EXPECT_TRUE(DecodeList(r, trays) && r.Finish());
        return trays;
    }

    // Members are built in the order they are declared. The root therefore exists before the
    // server and client are made, and outlives them.
    ScopedMachineRoot m_root;
    DesktopService m_service;
    // The server keeps a reference to m_service, which is declared above it and so is built before
    // it.
    IpcServer m_server{ServiceSocketPath(kDesktopServiceName), m_service};
    IpcSocketClient m_tool{[] { return ServiceSocketPath(kDesktopServiceName); }};
    std::string m_said;
};

// The child prints "ready" once its tray is published.
TEST_F(DesktopTray, TheToolShowsAndClicksTheTrayOfAnotherProcess) {
    TestProgram program(TRAY_TEST_CHILD);
    ASSERT_EQ(program.Line(), "ready");

    ASSERT_EQ(Tool({"tray", "show"}), 0) << m_said;
    EXPECT_NE(m_said.find("1  \"Test tray\"  (process " + std::to_string(program.pid()) + ", icon 7)"),
              std::string::npos)
        << m_said;
    // The picture shows the program's own icon where it stands.
    const auto trays = Listing();
    ASSERT_EQ(trays.size(), 1u);
    std::vector<RECT> boxes;
    // One default icon view, drawn only to learn the box where a single icon stands. The bitmap
    // itself is thrown away.
    std::vector<TrayIconView> views{TrayIconView{}};
    HBITMAP layout = Automation::DrawTray(views, nullptr, &boxes);  // where the one icon stands
    DeleteObject(layout);
    // The pixel at the centre of that box must be the child's own icon color, not a placeholder.
    HBITMAP picture = DrawPublishedTray(trays);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    EXPECT_EQ(GetPixel(dc, (boxes[0].left + boxes[0].right) / 2, (boxes[0].top + boxes[0].bottom) / 2),
              RGB(0, 0xC0, 0));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(picture);
    const auto png = std::filesystem::path(testing::TempDir()) / "desktop-tray.png";
    ASSERT_EQ(Tool({"tray", "show", "--png", png.string()}), 0) << m_said;
    EXPECT_GT(std::filesystem::file_size(png), 0u);

    // After each command, the child prints what it received as one line. A menu item chosen by its
    // text or by its id comes back as "command" and the item's id.
    const struct {
        std::vector<std::string> words;
        const char* heard;
    } clicks[] = {
        {{"tray", "click", "left"}, "left"},
        {{"tray", "click", "double", "--icon", "1"}, "double"},
        {{"tray", "click", "right", "--menu", "about"}, "command 11"},     // by its text, any case
        {{"tray", "click", "right", "--menu", "Show Status"}, "command 10"},  // without its '&'
        {{"tray", "click", "right", "--menu", "10"}, "command 10"},        // by its id
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.words.back());
        ASSERT_EQ(Tool(c.words), 0) << m_said;
        EXPECT_EQ(program.Line(), c.heard);
    }

    // There is only one icon, so icon 2 fails with exit status 1 and a message naming it.
    EXPECT_EQ(Tool({"tray", "click", "left", "--icon", "2"}), 1);
    EXPECT_NE(m_said.find("there is no icon 2"), std::string::npos) << m_said;
    // An item the menu lacks: the menu stays open, and the tool shows it.
    EXPECT_EQ(Tool({"tray", "click", "right", "--menu", "Print"}), 1);
    EXPECT_NE(m_said.find("no item \"Print\""), std::string::npos) << m_said;
    for (const char* item : {"10  Show Status", "11  About", "12  Exit"})
        EXPECT_NE(m_said.find(item), std::string::npos) << "the error lists the items there are: " << m_said;
    // The failed choice left the menu open, so showing the tray still lists its items.
    ASSERT_EQ(Tool({"tray", "show"}), 0);
    EXPECT_NE(m_said.find("12  Exit"), std::string::npos) << m_said;

    // Chooses Exit, item 12, through a raw request instead of the tool. The child reports the
    // command and then exits with status 0.
    IpcWriter exit;
    exit.U32(12);
    std::vector<uint8_t> reply;
    ASSERT_EQ(m_tool.Call(static_cast<uint16_t>(R::eChoose), exit.bytes(), reply), ERROR_SUCCESS);
    EXPECT_EQ(program.Line(), "command 12");
    EXPECT_EQ(program.Wait(), 0);
    // The program's tray went with it.
    {
        // TrayCountLocked must be read under the hub mutex. The tray is dropped when the child's
        // connection goes, so the test waits up to 20 s for the count to reach zero.
        std::unique_lock lock(WaitHubMutex());
        ASSERT_TRUE(WaitOnHub(lock, 20'000, {&m_service}, [&] { return m_service.TrayCountLocked() == 0; }));
    }
    ASSERT_EQ(Tool({"tray", "show"}), 0);
    EXPECT_NE(m_said.find("The tray is empty."), std::string::npos);
}

// The desktop endpoint, counting the trays published to it.
class CountingDesktop final : public IpcHandler {
public:
    // Forwards every request unchanged and counts the publishes. The counter is atomic because
    // server threads raise it while the test reads it.
    std::optional<std::vector<uint8_t>> HandleRequest(const IpcPeer& peer, uint16_t type,
                                                      std::span<const uint8_t> payload) override {
        if (type == static_cast<uint16_t>(R::ePublish)) ++publishes;
        return m_service.HandleRequest(peer, type, payload);
    }
    bool MayBlock(uint16_t type) const override { return m_service.MayBlock(type); }
    void CancelBlocked(const IpcPeer& peer) override { m_service.CancelBlocked(peer); }
    void OnDisconnect(const IpcPeer& peer) override { m_service.OnDisconnect(peer); }

    std::atomic<int> publishes{0};

private:
    DesktopService m_service;
};

// Uses the real notify-icon path, so the count shows when a process publishes its tray to the
// endpoint.
TEST(DesktopTrayPublishing, ATraySetAgainUnchangedIsPublishedOnlyToAnEndpointThatLostIt) {
    ScopedMachineRoot root;
    ClearTray();
    CountingDesktop desktop;
    auto server = std::make_unique<IpcServer>(ServiceSocketPath(kDesktopServiceName), desktop);
    ASSERT_EQ(server->Start(), ERROR_SUCCESS);
    // A hidden popup window to own the icon.
    HWND owner = CreateWindowWithProcW(0, &DefWindowProcW, u"tray owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                       nullptr, nullptr);
    const std::vector<uint32_t> blue(16 * 16, 0xFF0000FFu);
    HICON icon = CreateIconFromArgb(16, 16, blue);
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = owner;
    data.uID = 7;
    data.uFlags = NIF_ICON | NIF_TIP;
    data.hIcon = icon;
    // Copies the eight visible characters. The rest of szTip stays zero from the `{}`
    // initialization.
    std::copy_n(u"33 of 40", 8, data.szTip);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    // The count is checked right after the call returns, so the add must be published before
    // Shell_NotifyIconW returns.
    EXPECT_EQ(desktop.publishes, 1);
    // A monitor that sets its icon and tip on every poll.
    for (int poll = 0; poll < 5; ++poll) ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
    EXPECT_EQ(desktop.publishes, 1);
    std::copy_n(u"32 of 40", 8, data.szTip);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
    EXPECT_EQ(desktop.publishes, 2) << "a changed tip is news";

    // The endpoint goes and comes back empty: the next unchanged set
    // publishes the tray again, once the process has seen it go.
    server->Stop();
    // A new endpoint that knows no trays at all.
    CountingDesktop again;
    server = std::make_unique<IpcServer>(ServiceSocketPath(kDesktopServiceName), again);
    ASSERT_EQ(server->Start(), ERROR_SUCCESS);
    // Polls up to 2000 times, sleeping 10 ms between polls (about 20 s), until the process notices
    // that the endpoint was lost and publishes its tray again.
    for (int poll = 0; poll < 2'000 && again.publishes == 0; ++poll) {
        ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
        if (again.publishes == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(again.publishes, 1);

    // Deleting the icon changes the tray, so it is published once more.
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    EXPECT_EQ(again.publishes, 2) << "a removed icon is news";
    DestroyIcon(icon);
    DestroyWindow(owner);
    server->Stop();
    // Clears the tray so later tests start without this icon.
    ClearTray();
}

// Each of these word lists must fail to parse with an error message, so nothing is ever sent.
TEST_F(DesktopTray, BadCommandsAreRefusedBeforeAnythingHappens) {
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"tray"}, {"tray", "click"}, {"tray", "click", "middle"}, {"tray", "show", "--menu", "x"},
             {"tray", "click", "left", "--icon", "0"}, {"tray", "click", "left", "--icon"}, {"tray", "wave"}}) {
        std::string error;
        EXPECT_FALSE(ParseTrayCommand(words, error)) << words.back();
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
