// The machine tool's window commands: what they take on the command line,
// and a run of them against a program's window on a live desktop endpoint.
#include "Machine/tool/WindowCommands.h"

#include <gtest/gtest.h>

#include <sstream>

#include "Machine/desktop/DesktopClient.h"
#include "Machine/desktop/DesktopService.h"
#include "Machine/desktop/TestProgram.h"
#include "Machine/ipc/IpcServer.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/ipc/UnixSocketAddress.h"

namespace {

using Kind = WindowCommand::Kind;
using Words = std::vector<std::string>;

// Each row is a command line and the fields the parser must fill. Fields a kind does not use are
// expected at their defaults: zero, false, or an empty window.
TEST(WindowCommandLine, TakesEachCommandWithItsWords) {
    const struct {
        Words words;
        Kind kind;
        std::string window;
        int32_t control;
        int32_t index;
        bool flag;  // --add, or on
        WORD key;
        bool png;
    } accepted[] = {
        {{"window", "list"}, Kind::eList, "", 0, 0, false, 0, false},
        {{"window", "show", "Print Test Page"}, Kind::eShow, "Print Test Page", 0, 0, false, 0, false},
        {{"window", "show", "0x1a2b00020000", "--png", "w.png"}, Kind::eShow, "0x1a2b00020000", 0, 0, false, 0, true},
        {{"window", "click", "Print", "1"}, Kind::eClick, "Print", 1, 0, false, 0, false},
        {{"window", "type", "Print", "1002", "two words"}, Kind::eType, "Print", 1002, 0, false, 0, false},
        {{"window", "choose", "Photos", "1001", "3", "--add"}, Kind::eChoose, "Photos", 1001, 3, true, 0, false},
        {{"window", "check", "Alert", "1005", "on"}, Kind::eCheck, "Alert", 1005, 0, true, 0, false},
        {{"window", "check", "Alert", "1005", "off"}, Kind::eCheck, "Alert", 1005, 0, false, 0, false},
        {{"window", "key", "foreground", "F11"}, Kind::eKey, "foreground", 0, 0, false, 0x7A, false},
        {{"window", "key", "Alert", "escape"}, Kind::eKey, "Alert", 0, 0, false, 0x1B, false},
        {{"window", "key", "Alert", "13"}, Kind::eKey, "Alert", 0, 0, false, 0x0D, false},
        {{"window", "close", "Alert"}, Kind::eClose, "Alert", 0, 0, false, 0, false},
        {{"screen", "--png", "s.png"}, Kind::eScreen, "", 0, 0, false, 0, true},
    };
    // SCOPED_TRACE names the verb and first argument, such as "show Print Test Page", so a failing
    // row can be told apart.
    for (const auto& a : accepted) {
        SCOPED_TRACE(a.words[1] + " " + (a.words.size() > 2 ? a.words[2] : ""));
        std::string error;
        const auto c = ParseWindowCommand(a.words, error);
        ASSERT_TRUE(c) << error;
        EXPECT_EQ(c->kind, a.kind);
        EXPECT_EQ(c->window, a.window);
        EXPECT_EQ(c->control, a.control);
        EXPECT_EQ(c->index, a.index);
        // The one flag column stands for add on choose and for checked on every other kind. So
        // "check Alert 1005 on" expects checked true, and "--add" expects add true.
        EXPECT_EQ(c->kind == Kind::eChoose ? c->add : c->checked, a.flag);
        EXPECT_EQ(c->key, a.key);
        EXPECT_EQ(c->png.has_value(), a.png);
        // The parser makes the png path absolute, so a relative "w.png" comes back as a full path.
        if (c->png) EXPECT_TRUE(c->png->is_absolute());
    }
    std::string error;
    // TEXT arrives as UTF-8 and is kept as UTF-16: the two UTF-8 bytes of é become the one unit
    // U+00E9.
    EXPECT_EQ(ParseWindowCommand({"window", "type", "W", "4", "héllo"}, error)->text, u"h\u00e9llo");
}

// Every refused line must give nullopt and a non-empty error. The cases are a missing or
// non-numeric id, "foreground" outside key, a negative item number, --png after choose, "yes" for
// on/off, an unknown key name, extra words, and --png without its file.
TEST(WindowCommandLine, RefusesWhatIsNotACommandBeforeAnythingHappens) {
    const Words refused[] = {
        {"window"},
        {"window", "wave"},
        {"window", "click", "Print"},
        {"window", "click", "Print", "one"},
        {"window", "click", "foreground", "1"},
        {"window", "choose", "Photos", "1001", "-1"},
        {"window", "choose", "Photos", "1001", "2", "--png", "x.png"},
        {"window", "check", "Alert", "1005", "yes"},
        {"window", "key", "Alert", "NoSuchKey"},
        {"window", "list", "extra"},
        {"window", "show", "W", "--png"},
        {"screen"},
        {"screen", "out.png"},
    };
    for (const auto& words : refused) {
        std::string error;
        // The last word of each line labels the failure message.
        EXPECT_FALSE(ParseWindowCommand(words, error)) << words.back();
        EXPECT_FALSE(error.empty()) << words.back();
    }
}

// Starts a desktop service behind an IPC server on the service's socket path, inside a scratch
// machine root. It then launches the test child with the title "Tool test" and waits for its
// window before running commands against it.
TEST(WindowCommandRun, ListsShowsAndClicksAProgramsWindowAndSaysWhyItCannot) {
    ScopedMachineRoot root;
    DesktopService service;
    IpcServer server(ServiceSocketPath(kDesktopServiceName), service);
    ASSERT_EQ(server.Start(), ERROR_SUCCESS);
    TestProgram program(DESKTOP_TEST_CHILD, {"Tool test"});
    // The child's lines, read one at a time through Line(), report what it saw; "ready" comes
    // first.
    ASSERT_EQ(program.Line(), "ready");
    Desktop::Window window;
    ASSERT_EQ(Desktop::WaitForWindow(u"Tool test", window, 1), ERROR_SUCCESS);

    std::string said;
    // Parses and runs one command line, and out and err together land in said. A line that will
    // not parse fails the test and returns -1.
    const auto run = [&](const Words& words) {
        std::string error;
        const auto command = ParseWindowCommand(words, error);
        EXPECT_TRUE(command) << error;
        std::ostringstream out, err;
        const int status = command ? RunWindowCommand(*command, out, err) : -1;
        said = out.str() + err.str();
        return status;
    };
    // list prints each window's title, program, process, state and rectangle, then its controls by
    // id, type and text.
    ASSERT_EQ(run({"window", "list"}), 0) << said;
    EXPECT_NE(said.find("\"Tool test\" (desktop_test_child, process " + std::to_string(program.pid()) +
                        ") shown, foreground, at 100,80 320x240"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("1  Button \"Press\""), std::string::npos) << said;

    // Clicking control 1 shows up in the child as "pressed 1".
    ASSERT_EQ(run({"window", "click", "Tool test", "1"}), 0) << said;
    EXPECT_EQ(program.Line(), "pressed 1");
    // The check is made before show, so the shown control 3 carries [x]. show also lists item 2,
    // "Blue", indented, and writes the png.
    ASSERT_EQ(run({"window", "check", "Tool test", "3", "on"}), 0) << said;
    const auto png = std::filesystem::path(testing::TempDir()) / "tool-window.png";
    ASSERT_EQ(run({"window", "show", "Tool test", "--png", png.string()}), 0) << said;
    EXPECT_NE(said.find("3  Button \"Box\" [x]"), std::string::npos) << said;
    EXPECT_NE(said.find("        2   \"Blue\""), std::string::npos) << said;
    EXPECT_GT(std::filesystem::file_size(png), 0u);

    const struct {
        Words words;
        const char* reason;
    } failures[] = {
        {{"window", "click", "No such window", "1"}, "machine window: there is no window titled \"No such window\""},
        {{"window", "click", "Tool test", "42"}, "machine window: no such control or item"},
        {{"window", "close", "0x1"}, "machine window: the window is gone"},
    };
    // Each failure exits with 1 and names its reason; a handle of 0x1 names no live window.
    for (const auto& f : failures) {
        EXPECT_EQ(run(f.words), 1);
        EXPECT_NE(said.find(f.reason), std::string::npos) << said;
    }
    // The child's window was listed as foreground above, so Escape reaches it as key down 27.
    ASSERT_EQ(run({"window", "key", "foreground", "Escape"}), 0) << said;
    EXPECT_EQ(program.Line(), "key down 27");
    // The child reports the key's release, key up 27, before it reports closed.
    ASSERT_EQ(run({"window", "close", "Tool test"}), 0) << said;
    EXPECT_EQ(program.Line(), "key up 27");
    EXPECT_EQ(program.Line(), "closed");
    // With the server stopped, the tool finds no endpoint and exits 1.
    server.Stop();
    EXPECT_EQ(run({"window", "list"}), 1);
    EXPECT_NE(said.find("no desktop endpoint"), std::string::npos) << said;
}

}  // namespace
