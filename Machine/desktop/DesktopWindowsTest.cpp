// The desktop endpoint's windows, asked directly as the server would: the
// z-order and foreground window across processes, actions forwarded to
// their owner and answered, and the requests it refuses.
#include "Machine/desktop/DesktopWindows.h"

#include <gtest/gtest.h>

#include <future>

#include "Machine/desktop/DesktopService.h"
#include "Platform/base/WaitHub.h"
#include "Platform/base/WinError.h"

namespace {

using R = DesktopRequest;

// Two processes' pids; the tool peer made below uses pid 30 in the same account (uid 1000), so it
// may list and act on the windows of both.
constexpr uint32_t kA = 10, kB = 20;

// Puts the owning pid in the high 32 bits of a handle, e.g. H(kA, 1) = 10 << 32 | 1, so a
// listing's pid can be checked against handle >> 32 and a publish of another pid's handle can be
// told apart.
uint64_t H(uint32_t pid, uint32_t n) { return uint64_t(pid) << 32 | n; }

// Every call makes a new connection id, so two peers with the same pid are still two connections;
// the last field false makes it an out-of-process peer, held to its own account.
IpcPeer PeerOf(uint32_t pid, uint32_t uid = 1000) { return IpcPeer{NewIpcConnectionId(), uid, pid, false}; }

// The title ends in one character from the handle's low four bits, e.g. H(kA, 1) gives "window 1",
// which later checks compare against. `activated` is the value a step raises to bring the window
// to the front.
WindowRecord Win(uint64_t handle, bool shown, uint64_t activated) {
    WindowRecord w;
    w.handle = handle;
    w.title = u"window " + std::u16string(1, char16_t(u'0' + (handle & 0xF)));
    w.shown = w.enabled = shown;
    w.activated = activated;
    return w;
}

// Every publish names the program "program.exe"; a description's ListedWindow is expected to carry
// it back.
std::vector<uint8_t> Published(std::vector<WindowRecord> windows) {
    return EncodePayload(PublishedWindows{u"program.exe", std::move(windows)});
}

// The serial stays at its default; the desktop assigns the real one, which the owner sees in the
// action it takes.
std::vector<uint8_t> ActionOn(uint64_t window, WindowActionKind kind, int32_t control = 0) {
    WindowAction a;
    a.kind = kind;
    a.window = window;
    a.control = control;
    return EncodePayload(a);
}

class Desk : public testing::Test {
protected:
    // Hands the request straight to the endpoint on the calling thread; nullopt means it was
    // refused as malformed or misbehaving.
    std::optional<std::vector<uint8_t>> Ask(const IpcPeer& peer, R type, const std::vector<uint8_t>& payload = {}) {
        return m_desk.HandleRequest(peer, type, payload);
    }
    // A refused or undecodable reply fails the expectation and yields an empty listing.
    WindowListing Listing(const IpcPeer& peer) {
        WindowListing listing;
        const auto reply = Ask(peer, R::eListWindows);
        EXPECT_TRUE(reply && DecodePayload(*reply, listing));
        return listing;
    }
    // Sends an action from `tool` on a thread of its own; the future holds its answer.
    std::future<WindowActionResult> Act(const IpcPeer& tool, std::vector<uint8_t> action) {
        // An action blocks inside HandleRequest until its owner answers or a connection is
        // cancelled, so it must run on another thread while the test thread plays the owner with
        // Take and Answer. tool and action are captured by value because the thread outlives the
        // call.
        return std::async(std::launch::async, [this, tool, action] {
            WindowActionResult result;
            const auto reply = Ask(tool, R::eActOnWindow, action);
            EXPECT_TRUE(reply && DecodePayload(*reply, result));
            return result;
        });
    }
    // The next action the owner takes.
    WindowAction Take(const IpcPeer& owner) {
        WindowAction action;
        // Blocks until an action is queued for this owner; once the owner's blocked requests are
        // cancelled it returns an eStop action instead.
        const auto reply = Ask(owner, R::eNextWindowAction);
        EXPECT_TRUE(reply && DecodePayload(*reply, action));
        return action;
    }
    std::optional<std::vector<uint8_t>> Answer(const IpcPeer& owner, uint64_t serial, uint32_t status,
                                               std::vector<uint8_t> payload = {}) {
        // A refused answer (from another process, a payload where none belongs, another window
        // described) comes back as nullopt.
        return Ask(owner, R::eWindowActionDone, EncodePayload(WindowActionResult{serial, status, std::move(payload)}));
    }
    // Mirrors a connection closing: CancelBlocked first ends the peer's blocked waits and the
    // actions that wait on it, then OnDisconnect drops its windows.
    void Go(const IpcPeer& peer) {
        m_desk.CancelBlocked(peer);
        m_desk.OnDisconnect(peer);
    }

    DesktopWindows m_desk;
    const IpcPeer m_a = PeerOf(kA), m_b = PeerOf(kB), m_tool = PeerOf(30);
};

TEST_F(Desk, AWindowBroughtToTheFrontGoesToTheTopAndTheForegroundIsAlwaysAShownWindow) {
    const uint64_t a1 = H(kA, 1), a2 = H(kA, 2), b1 = H(kB, 1), b2 = H(kB, 2);
    // Each step publishes a process's whole window list, front first, and gives the expected
    // z-order of all windows, top first, and the expected foreground window.
    const struct {
        const char* what;
        bool fromA;
        std::vector<WindowRecord> windows;
        std::vector<uint64_t> order;
        uint64_t foreground;
    } steps[] = {
        {"A shows a window", true, {Win(a1, true, 1)}, {a1}, a1},
        {"B shows one", false, {Win(b1, true, 1)}, {b1, a1}, b1},
        {"A makes a hidden one: on top, not in front", true, {Win(a1, true, 1), Win(a2, false, 0)}, {a2, b1, a1}, b1},
        {"A activates its first again", true, {Win(a1, true, 2), Win(a2, false, 0)}, {a1, a2, b1}, a1},
        {"B shows a second", false, {Win(b2, true, 2), Win(b1, true, 1)}, {b2, a1, a2, b1}, b2},
        {"B's second closes: the top shown one takes over", false, {Win(b1, true, 1)}, {a1, a2, b1}, a1},
        {"A hides its window", true, {Win(a1, false, 2), Win(a2, false, 0)}, {a1, a2, b1}, b1},
        {"A brings a hidden one up: no foreground for it", true, {Win(a2, false, 3), Win(a1, false, 2)}, {a2, a1, b1}, b1},
    };
    // Trace of the hidden and shown cases: in step three a2 is new, so it goes on top, but it is
    // hidden and b1 stays foreground; in step six b2 is gone and the topmost shown window is a1,
    // since a2 above b1 is hidden; in step eight a2's raised activation puts it on top with no
    // foreground.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(Ask(step.fromA ? m_a : m_b, R::ePublishWindows, Published(step.windows)));
        const WindowListing listing = Listing(m_tool);
        std::vector<uint64_t> order;
        uint64_t foreground = 0;
        for (const auto& w : listing.windows) {
            order.push_back(w.window.handle);
            if (w.foreground) foreground = w.window.handle;
            // Holds because every handle here is built by H with the pid of the process that
            // publishes it.
            EXPECT_EQ(w.pid, w.window.handle >> 32);
        }
        EXPECT_EQ(order, step.order);
        EXPECT_EQ(foreground, step.foreground);
    }
    // A process that goes takes its windows along.
    Go(m_b);
    const WindowListing after = Listing(m_tool);
    ASSERT_EQ(after.windows.size(), 2u);
    EXPECT_EQ(after.windows[0].window.handle, a2);
}

TEST_F(Desk, AnActionGoesToTheOwnerOfItsWindowAndItsAnswerToTheCaller) {
    const uint64_t a1 = H(kA, 1), b1 = H(kB, 1);
    ASSERT_TRUE(Ask(m_a, R::ePublishWindows, Published({Win(a1, true, 1)})));
    ASSERT_TRUE(Ask(m_b, R::ePublishWindows, Published({Win(b1, true, 1)})));

    // Control 7 is checked on the owner's side to show the action reaches it unchanged.
    auto click = Act(m_tool, ActionOn(a1, WindowActionKind::eClick, 7));
    const WindowAction taken = Take(m_a);
    EXPECT_EQ(taken.kind, WindowActionKind::eClick);
    EXPECT_EQ(taken.window, a1);
    EXPECT_EQ(taken.control, 7);
    EXPECT_NE(taken.serial, 0u);
    {
        // ActionsTakenLocked must be called with the wait hub's mutex; after Take and before
        // Answer the click counts as taken and unanswered.
        std::lock_guard lock(WaitHubMutex());
        EXPECT_EQ(m_desk.ActionsTakenLocked(), 1u);
    }
    // The owner's status, here an error, is passed through to the caller as it is.
    ASSERT_TRUE(Answer(m_a, taken.serial, ERROR_INVALID_STATE));
    EXPECT_EQ(click.get().status, static_cast<uint32_t>(ERROR_INVALID_STATE));

    // A description comes back with whose window it is.
    auto describe = Act(m_tool, ActionOn(a1, WindowActionKind::eDescribe));
    const WindowAction asked = Take(m_a);
    WindowRecord record = Win(a1, true, 1);
    record.controls.push_back(ControlRecord{H(kA, 3), 0, 5, u"ComboBox", u"", true, true, {}, -1, {u"Red"}, {0}});
    ASSERT_TRUE(Answer(m_a, asked.serial, ERROR_SUCCESS, EncodePayload(record)));
    const WindowActionResult described = describe.get();
    ListedWindow listed;
    ASSERT_TRUE(DecodePayload(described.payload, listed));
    EXPECT_EQ(listed.pid, kA);
    EXPECT_EQ(listed.program, u"program.exe");
    // Not foreground: B published b1 after A's a1, so b1 is in front.
    EXPECT_FALSE(listed.foreground);
    EXPECT_EQ(listed.window.controls.at(0).items, std::vector<std::u16string>{u"Red"});

    // Keys for no window in particular go to the foreground window's owner.
    auto keys = Act(m_tool, ActionOn(0, WindowActionKind::eKeys));
    const WindowAction pressed = Take(m_b);
    EXPECT_EQ(pressed.window, b1);
    ASSERT_TRUE(Answer(m_b, pressed.serial, ERROR_SUCCESS));
    EXPECT_EQ(keys.get().status, ERROR_SUCCESS);
}

TEST_F(Desk, AWindowThatIsGoneOrOfAnotherUserIsRefusedAndAnOwnerThatGoesOwesNoAnswer) {
    const uint64_t a1 = H(kA, 1);
    const struct {
        const char* what;
        IpcPeer from;
        std::vector<uint8_t> action;
        uint32_t status;
    } refused[] = {
        {"no such window", m_tool, ActionOn(H(kA, 9), WindowActionKind::eClick), ERROR_INVALID_WINDOW_HANDLE},
        {"keys with no window in front", m_tool, ActionOn(0, WindowActionKind::eKeys), ERROR_NOT_FOUND},
        {"another user", PeerOf(30, 1001), ActionOn(a1, WindowActionKind::eClick), ERROR_ACCESS_DENIED},
    };
    ASSERT_TRUE(Ask(m_a, R::ePublishWindows, Published({Win(a1, false, 0)})));
    for (const auto& r : refused) EXPECT_EQ(Act(r.from, r.action).get().status, r.status) << r.what;
    EXPECT_TRUE(Listing(PeerOf(30, 1001)).windows.empty()) << "another user's list";
    // The last field true makes an in-process peer, which sees every account's windows whatever
    // its uid.
    EXPECT_EQ(Listing(IpcPeer{NewIpcConnectionId(), 1001, 30, true}).windows.size(), 1u) << "the service itself";

    // A caller that goes before the owner took its click: the click is never performed.
    const IpcPeer leaving = PeerOf(31);
    auto abandoned = Act(leaving, ActionOn(a1, WindowActionKind::eClick, 9));
    // Cancelling before the owner took it answers the caller with ERROR_INVALID_WINDOW_HANDLE and
    // takes the click out of the owner's queue, as the next Take shows.
    m_desk.CancelBlocked(leaving);
    EXPECT_EQ(abandoned.get().status, ERROR_INVALID_WINDOW_HANDLE);
    m_desk.OnDisconnect(leaving);

    // The owner took the click and goes before it answers.
    auto click = Act(m_tool, ActionOn(a1, WindowActionKind::eClick, 1));
    const WindowAction taken = Take(m_a);
    EXPECT_EQ(taken.control, 1) << "the abandoned click is not among the owner's actions";
    // Cancelling the owner after it took the click ends the caller's wait with
    // ERROR_INVALID_WINDOW_HANDLE, and any later wait of the owner for actions returns eStop at
    // once.
    m_desk.CancelBlocked(m_a);
    EXPECT_EQ(click.get().status, ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(Take(m_a).kind, WindowActionKind::eStop) << "the owner's own wait ends";
    m_desk.OnDisconnect(m_a);
    EXPECT_TRUE(Listing(m_tool).windows.empty());
    // Its late answer is no fault of the tool's: nobody waits for it.
    EXPECT_TRUE(Answer(m_a, taken.serial, ERROR_SUCCESS));
}

TEST_F(Desk, AMalformedOrMisbehavingRequestClosesTheConnection) {
    const uint64_t a1 = H(kA, 1);
    ASSERT_TRUE(Ask(m_a, R::ePublishWindows, Published({Win(a1, true, 1)})));
    auto click = Act(m_tool, ActionOn(a1, WindowActionKind::eClick, 1));
    const WindowAction taken = Take(m_a);
    // Byte 8 is the kind, right after the 8-byte serial; 99 is no WindowActionKind.
    std::vector<uint8_t> unknownKind = ActionOn(a1, WindowActionKind::eClick);
    unknownKind[8] = 99;  // the kind follows the serial
    // Only the generation, without the U32 wait time that eWaitForChange expects after it.
    IpcWriter shortWait;
    shortWait.U64(1);
    // Used later to answer a describe of a1 with a record of another handle.
    WindowRecord otherWindow = Win(H(kA, 2), true, 1);
    const struct {
        const char* what;
        IpcPeer from;
        R type;
        std::vector<uint8_t> payload;
    } refused[] = {
        {"windows that are not a record", m_a, R::ePublishWindows, {1, 2, 3}},
        {"another process's window", m_a, R::ePublishWindows, Published({Win(H(kB, 1), true, 1)})},
        {"one window twice", m_a, R::ePublishWindows, Published({Win(a1, true, 1), Win(a1, true, 1)})},
        {"a null window", m_a, R::ePublishWindows, Published({Win(0, true, 1)})},
        {"a wait for actions with a payload", m_a, R::eNextWindowAction, {0}},
        {"a tool sending stop", m_tool, R::eActOnWindow, ActionOn(a1, WindowActionKind::eStop)},
        {"an action of no kind", m_tool, R::eActOnWindow, unknownKind},
        {"a wait without its time", m_tool, R::eWaitForChange, shortWait.bytes()},
        {"a list with a payload", m_tool, R::eListWindows, {0}},
        {"an address with bytes after it", m_a, R::eOpenedAddress, {0, 0, 0, 0, 7}},
        {"an answer from another process", m_b, R::eWindowActionDone,
         EncodePayload(WindowActionResult{taken.serial, ERROR_SUCCESS, {}})},
        {"a click answered with a payload", m_a, R::eWindowActionDone,
         EncodePayload(WindowActionResult{taken.serial, ERROR_SUCCESS, {1}})},
    };
    // Each one returns nullopt, which the server treats as closing the connection.
    for (const auto& r : refused) EXPECT_FALSE(Ask(r.from, r.type, r.payload)) << r.what;
    // The refused publishes changed nothing; the true answer still counts.
    ASSERT_EQ(Listing(m_tool).windows.size(), 1u);
    // The click stays pending through the refused answers, and the true owner's answer still
    // completes it.
    ASSERT_TRUE(Answer(m_a, taken.serial, ERROR_SUCCESS));
    EXPECT_EQ(click.get().status, ERROR_SUCCESS);

    auto describe = Act(m_tool, ActionOn(a1, WindowActionKind::eDescribe));
    const WindowAction asked = Take(m_a);
    // The answer is refused and the describe stays pending until Go ends it with
    // ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_FALSE(Answer(m_a, asked.serial, ERROR_SUCCESS, EncodePayload(otherWindow))) << "another window described";
    Go(m_a);
    EXPECT_EQ(describe.get().status, ERROR_INVALID_WINDOW_HANDLE);

    DesktopService service;
    // The service refuses a request type one past eListOpenedAddresses.
    EXPECT_FALSE(service.HandleRequest(m_tool, static_cast<uint16_t>(R::eListOpenedAddresses) + 1, {}));
}

TEST_F(Desk, AWaitForChangeEndsAtTheNextChangeOrWhenItsConnectionCloses) {
    const uint64_t seen = Listing(m_tool).generation;
    IpcWriter past;
    // A wait from a generation older than the current one returns at once with the current
    // generation.
    past.U64(seen - 1);
    past.U32(DesktopWindows::kMaxChangeWaitMs);
    const auto at = Ask(m_tool, R::eWaitForChange, past.bytes());
    ASSERT_TRUE(at);
    IpcReader r(*at);
    uint64_t now = 0;
    ASSERT_TRUE(r.U64(now) && r.Finish());
    EXPECT_EQ(now, seen) << "a change already past ends it at once";

    const auto waitFrom = [this](const IpcPeer& tool, uint64_t generation) {
        return std::async(std::launch::async, [this, tool, generation] {
            IpcWriter w;
            w.U64(generation);
            w.U32(DesktopWindows::kMaxChangeWaitMs);
            // A refused reply becomes an empty payload, which then fails to decode.
            const auto reply = Ask(tool, R::eWaitForChange, w.bytes()).value_or(std::vector<uint8_t>{});
            IpcReader answer(reply);
            uint64_t generationNow = 0;
            EXPECT_TRUE(answer.U64(generationNow) && answer.Finish());
            return generationNow;
        });
    };
    auto change = waitFrom(m_tool, seen);
    IpcWriter address;
    address.String(u"https://example.com/");
    // Recording an opened address counts as a change and raises the generation.
    ASSERT_TRUE(Ask(m_a, R::eOpenedAddress, address.bytes()));
    EXPECT_GT(change.get(), seen);

    const IpcPeer leaving = PeerOf(31);
    const uint64_t current = Listing(leaving).generation;
    auto closing = waitFrom(leaving, current);
    // CancelBlocked may run before the wait has started; the wait must still end early, so the
    // closing connection is remembered, not only woken.
    m_desk.CancelBlocked(leaving);
    // Well before the wait's own time runs out, whether it began before the close or after.
    ASSERT_EQ(closing.wait_for(std::chrono::milliseconds(DesktopWindows::kMaxChangeWaitMs / 2)),
              std::future_status::ready);
    // Nothing changed, so the wait reports the generation it started from.
    EXPECT_EQ(closing.get(), current);
    m_desk.OnDisconnect(leaving);
}

}  // namespace

namespace {

// A window with `controls` controls of `items` items each.
WindowRecord Filled(uint64_t handle, size_t controls, size_t items, size_t textLength = 1) {
    // Control handles are handle + 0x1000 + i, each control holding `items` items of `textLength`
    // characters, to reach the publish limits.
    WindowRecord w = Win(handle, false, 0);
    for (size_t i = 0; i < controls; ++i) {
        ControlRecord c;
        c.handle = handle + 0x1000 + i;
        c.className = u"ListBox";
        c.items.assign(items, std::u16string(textLength, u'x'));
        w.controls.push_back(std::move(c));
    }
    return w;
}

uint32_t PublishStatus(const std::optional<std::vector<uint8_t>>& reply) {
    // Starts at ~0u so a reply that fails to decode is not read as ERROR_SUCCESS.
    uint32_t status = ~0u;
    EXPECT_TRUE(reply && DecodeU32Payload(*reply, status));
    return status;
}

std::vector<std::u16string> Addresses(DesktopWindows& desk, const IpcPeer& peer) {
    const auto reply = desk.HandleRequest(peer, R::eListOpenedAddresses, {});
    std::vector<OpenedAddressRecord> records;
    const std::vector<uint8_t> bytes = reply.value_or(std::vector<uint8_t>{});
    IpcReader r(bytes);
    // An empty or refused reply fails the decode and yields no addresses.
    EXPECT_TRUE(DecodeList(r, records) && r.Finish());
    std::vector<std::u16string> addresses;
    for (const auto& record : records) addresses.push_back(record.address);
    return addresses;
}

std::vector<uint8_t> Address(std::u16string_view address) {
    IpcWriter w;
    w.String(address);
    return w.Take();
}

}  // namespace

TEST_F(Desk, EachAccountHasAScreenOfItsOwn) {
    const IpcPeer other = PeerOf(kB, 1001), otherTool = PeerOf(40, 1001);
    const uint64_t a1 = H(kA, 1), b1 = H(kB, 1);
    ASSERT_TRUE(Ask(m_a, R::ePublishWindows, Published({Win(a1, true, 1)})));
    ASSERT_EQ(PublishStatus(Ask(m_a, R::eOpenedAddress, Address(u"https://owner.example/"))), ERROR_SUCCESS);
    // The other account brings a window to the front and opens more addresses than are kept.
    ASSERT_TRUE(Ask(other, R::ePublishWindows, Published({Win(b1, true, 5)})));
    // Runs kMaxOpenedAddresses + 1 times, one more than are kept, so the oldest of the other
    // account's addresses is evicted.
    for (size_t i = 0; i <= DesktopWindows::kMaxOpenedAddresses; ++i)
        ASSERT_TRUE(Ask(other, R::eOpenedAddress, Address(u"https://other.example/")));

    const WindowListing owners = Listing(m_tool);
    ASSERT_EQ(owners.windows.size(), 1u);
    EXPECT_EQ(owners.windows[0].window.handle, a1);
    EXPECT_TRUE(owners.windows[0].foreground) << "the owner's window stays in front on the owner's screen";
    // The other account's publish and addresses neither moved nor evicted anything of the owner's.
    EXPECT_EQ(Addresses(m_desk, m_tool), std::vector<std::u16string>{u"https://owner.example/"});
    const WindowListing others = Listing(otherTool);
    ASSERT_EQ(others.windows.size(), 1u);
    EXPECT_EQ(others.windows[0].window.handle, b1);
    EXPECT_TRUE(others.windows[0].foreground);
    EXPECT_EQ(Addresses(m_desk, otherTool).size(), DesktopWindows::kMaxOpenedAddresses);

    // Keys for the foreground window go to the caller's own screen's.
    auto keys = Act(otherTool, ActionOn(0, WindowActionKind::eKeys));
    // The keys go to the foreground window of otherTool's own screen, b1, not a1.
    EXPECT_EQ(Take(other).window, b1);
    // The service itself sees both screens.
    EXPECT_EQ(Listing(IpcPeer{NewIpcConnectionId(), 0, 1, true}).windows.size(), 2u);
    Go(other);
    // The owner left before answering, so the keys end with ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_EQ(keys.get().status, static_cast<uint32_t>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(Listing(m_tool).windows.size(), 1u);
}

TEST_F(Desk, AReusedPidIsAnotherProcessAndTakesNoWindowOfTheFirst) {
    // Same pid and uid; the fifth field, 100 or 200, is what separates first from reused, while
    // cameBack shares first's.
    const IpcPeer first{NewIpcConnectionId(), 1000, kA, false, 100};
    const IpcPeer reused{NewIpcConnectionId(), 1000, kA, false, 200};
    const IpcPeer cameBack{NewIpcConnectionId(), 1000, kA, false, 100};
    const uint64_t a1 = H(kA, 1), a2 = H(kA, 2), a3 = H(kA, 3);
    ASSERT_EQ(PublishStatus(Ask(first, R::ePublishWindows, Published({Win(a1, true, 1)}))), ERROR_SUCCESS);
    ASSERT_EQ(PublishStatus(Ask(reused, R::ePublishWindows, Published({Win(a2, true, 1)}))), ERROR_SUCCESS);
    // Publishing a handle that another process's connection still holds is answered with a status,
    // ERROR_ALREADY_EXISTS, and changes nothing.
    EXPECT_EQ(PublishStatus(Ask(reused, R::ePublishWindows, Published({Win(a1, true, 2)}))), ERROR_ALREADY_EXISTS)
        << "a handle the first process holds";
    std::vector<uint64_t> handles;
    for (const auto& w : Listing(m_tool).windows) handles.push_back(w.window.handle);
    // a2 is newer, so it stands above a1.
    EXPECT_EQ(handles, (std::vector<uint64_t>{a2, a1}));
    // The first process itself on a new connection takes its windows along.
    ASSERT_EQ(PublishStatus(Ask(cameBack, R::ePublishWindows, Published({Win(a3, true, 1)}))), ERROR_SUCCESS);
    handles.clear();
    for (const auto& w : Listing(m_tool).windows) handles.push_back(w.window.handle);
    EXPECT_EQ(handles, (std::vector<uint64_t>{a3, a2}));
}

TEST_F(Desk, APublishOverWhatAProcessMayPublishIsRefusedAndWhatItHadStays) {
    const uint64_t a1 = H(kA, 1);
    ASSERT_EQ(PublishStatus(Ask(m_a, R::ePublishWindows, Published({Win(a1, true, 1)}))), ERROR_SUCCESS);
    std::vector<WindowRecord> tooMany;
    // kMaxPublishedWindows + 1 hidden windows; atTheLimit below keeps exactly
    // kMaxPublishedWindows.
    for (uint32_t i = 1; i <= kMaxPublishedWindows + 1; ++i) tooMany.push_back(Win(H(kA, i), false, 0));
    std::vector<WindowRecord> atTheLimit(tooMany.begin(), tooMany.end() - 1);
    WindowRecord longTitle = Win(a1, true, 1);
    longTitle.title.assign(kMaxPublishedTextLength + 1, u'x');
    WindowRecord badSelection = Filled(a1, 1, 1);
    // Two selections in a control of a single item.
    badSelection.controls[0].selected = {0, 0};
    // 64 controls of perControl items fill up to the item limit; the extra window with one more
    // item is expected to be refused, so items count across the whole publish.
    const size_t perControl = kMaxPublishedItems / 64;
    const struct {
        const char* what;
        std::vector<WindowRecord> windows;
    } refused[] = {
        {"a window too many", tooMany},
        {"a control too many", {Filled(a1, kMaxPublishedControls + 1, 0)}},
        {"an item too many", {Filled(a1, 64, perControl), Filled(H(kA, 2), 1, 1)}},
        {"a text too long", {longTitle}},
        {"too much text in all", {Filled(a1, 64, perControl, kMaxPublishedTextTotal / kMaxPublishedItems + 1)}},
        {"more selected than there are items", {badSelection}},
    };
    // Over-limit publishes get ERROR_NOT_ENOUGH_QUOTA as a status rather than a closed connection.
    for (const auto& r : refused)
        EXPECT_EQ(PublishStatus(Ask(m_a, R::ePublishWindows, Published(r.windows))), ERROR_NOT_ENOUGH_QUOTA) << r.what;
    const WindowListing kept = Listing(m_tool);
    ASSERT_EQ(kept.windows.size(), 1u);
    // Still a1's title from the first publish, so no refused publish replaced anything.
    EXPECT_EQ(kept.windows[0].window.title, u"window 1");
    IpcWriter longAddress;
    longAddress.String(std::u16string(kMaxOpenedAddressLength + 1, u'x'));
    // An address one character past kMaxOpenedAddressLength is refused the same way and is not
    // stored.
    EXPECT_EQ(PublishStatus(Ask(m_a, R::eOpenedAddress, longAddress.bytes())), ERROR_NOT_ENOUGH_QUOTA);
    EXPECT_TRUE(Addresses(m_desk, m_tool).empty());

    // Up to the limits is taken.
    EXPECT_EQ(PublishStatus(Ask(m_a, R::ePublishWindows, Published(atTheLimit))), ERROR_SUCCESS);
    // Replaces the earlier publish with a1 alone, 64 controls at the item limit.
    EXPECT_EQ(PublishStatus(Ask(m_a, R::ePublishWindows, Published({Filled(a1, 64, perControl)}))), ERROR_SUCCESS);
    EXPECT_EQ(Listing(m_tool).windows.at(0).window.controls.size(), 64u);
}
