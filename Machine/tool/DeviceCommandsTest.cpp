// The tool's device commands: what they accept, what they ask of the device
// service and show, and the error when no service runs.
#include "Machine/tool/DeviceCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Machine/devices/printer/PrinterUsb.h"
#include "Machine/devices/service/DeviceServer.h"
#include "Machine/devices/service/DeviceService.h"
#include "Platform/base/Utf.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/ipc/IpcInProcessTransport.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/UnixSocketAddress.h"

namespace {

namespace fs = std::filesystem;
using Kind = DeviceCommand::Kind;

std::vector<std::string> Words(std::string line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Each line must parse to the expected kind, action and argument. "printer show" expects eIdle and
// 0, the struct's defaults, because show sets neither. Error codes are taken by name, as hex with
// a 0x or 0X prefix, or as decimal. Ribbon counts are taken from 0 up to 9999 inclusive.
TEST(DeviceCommands, PrinterCommandsParse) {
    struct Case {
        const char* line;
        Kind kind;
        PrinterAction action;
        uint32_t arg;
    };
    const Case kCases[] = {
        {"printer show", Kind::ePrinterShow, PrinterAction::eIdle, 0},
        {"printer plug", Kind::ePrinterControl, PrinterAction::ePlug, 0},
        {"printer unplug", Kind::ePrinterControl, PrinterAction::eUnplug, 0},
        {"printer busy", Kind::ePrinterControl, PrinterAction::eBusy, 0},
        {"printer idle", Kind::ePrinterControl, PrinterAction::eIdle, 0},
        {"printer clear", Kind::ePrinterControl, PrinterAction::eClearError, 0},
        {"printer error cover-open", Kind::ePrinterControl, PrinterAction::eError, Printer::Flags::kCoverOpen},
        {"printer error jam", Kind::ePrinterControl, PrinterAction::eError, Printer::Flags::kPaperJam},
        {"printer error head-fault", Kind::ePrinterControl, PrinterAction::eError, Printer::Flags::kHeadFault},
        {"printer error 0x2008", Kind::ePrinterControl, PrinterAction::eError, 0x2008},
        {"printer error 0XFFFF", Kind::ePrinterControl, PrinterAction::eError, 0xFFFF},
        {"printer error 4", Kind::ePrinterControl, PrinterAction::eError, 4},
        {"printer ribbon 0", Kind::ePrinterControl, PrinterAction::ePrintsRemaining, 0},
        {"printer ribbon 12", Kind::ePrinterControl, PrinterAction::ePrintsRemaining, 12},
        {"printer ribbon 9999", Kind::ePrinterControl, PrinterAction::ePrintsRemaining, 9999},
    };
    for (const auto& c : kCases) {
        std::string error;
        const auto command = ParseDeviceCommand(Words(c.line), error);
        // ASSERT rather than EXPECT, because the checks below dereference the optional and must
        // not run on nullopt.
        ASSERT_TRUE(command) << c.line << ": " << error;
        EXPECT_EQ(command->kind, c.kind) << c.line;
        EXPECT_EQ(command->printerAction, c.action) << c.line;
        EXPECT_EQ(command->printerArg, c.arg) << c.line;
        // A successful parse leaves `error` as it was, and here it is empty at the start of each
        // case.
        EXPECT_TRUE(error.empty());
    }
}

TEST(DeviceCommands, CameraCommandsParse) {
    std::string error;
    // The expected folder drops "photos/.." from the path, and the result is compared as UTF-16.
    auto c = ParseDeviceCommand(Words("camera plug /srv/photos/../card"), error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->kind, Kind::eCameraControl);
    EXPECT_EQ(c->camera.action, CameraAction::ePlug);
    EXPECT_EQ(c->camera.folder, u"/srv/card");
    EXPECT_FALSE(c->camera.readOnly);

    // A relative folder is the tool's, made absolute before it travels.
    c = ParseDeviceCommand(Words("camera plug --read-only card"), error);
    ASSERT_TRUE(c) << error;
    // The expectation is built from current_path() the same way, so the test holds whatever
    // directory it runs in.
    EXPECT_EQ(c->camera.folder, Utf8ToUtf16((fs::current_path() / "card").string()));
    EXPECT_TRUE(c->camera.readOnly);

    // A machine path is left for the service to map onto its machine.
    c = ParseDeviceCommand({"camera", "plug", "C:\\Documents and Settings\\User\\My Documents\\My Pictures"}, error);
    ASSERT_TRUE(c) << error;
    // Kept exactly as typed, backslashes and spaces included, and not joined with the current
    // directory.
    EXPECT_EQ(c->camera.folder, u"C:\\Documents and Settings\\User\\My Documents\\My Pictures");

    // The behaviours a camera may show, and its packet size, in any order.
    c = ParseDeviceCommand(
        Words("camera plug --refuse-all-images /srv/card --packet-size 1024 --response-id-zero --session-ends-with-handle"),
        error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->camera.folder, u"/srv/card");
    EXPECT_EQ(c->camera.packetSize, 1024u);
    EXPECT_EQ(c->camera.quirks, kCameraQuirksAll);
    c = ParseDeviceCommand(Words("camera plug --response-id-zero /srv/card"), error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->camera.quirks, kCameraQuirkResponseIdZero);
    // A packet size and busy time that are not given stay 0. The service test below shows such a
    // camera with packet size 512.
    EXPECT_EQ(c->camera.packetSize, 0u);
    EXPECT_EQ(c->camera.busySeconds, 0u);
    // Held by another program for a while after plug-in.
    for (const auto& [words, seconds] : std::vector<std::pair<std::string, uint32_t>>{
             {"camera plug --busy-for 8 /srv/card", 8}, {"camera plug /srv/card --busy-for 3600", 3600},
             {"camera plug --busy-for 0 /srv/card", 0}}) {
        c = ParseDeviceCommand(Words(words), error);
        ASSERT_TRUE(c) << words << ": " << error;
        EXPECT_EQ(c->camera.busySeconds, seconds) << words;
        EXPECT_EQ(c->camera.folder, u"/srv/card") << words;
    }
    // Out of range, negative, not a number, and a missing value all give the same message. It is
    // matched with find, so the message may carry more around it.
    for (const char* words : {"camera plug --busy-for 3601 /srv/card", "camera plug --busy-for -1 /srv/card",
                              "camera plug --busy-for eight /srv/card", "camera plug /srv/card --busy-for"}) {
        EXPECT_FALSE(ParseDeviceCommand(Words(words), error)) << words;
        EXPECT_NE(error.find("--busy-for takes 0 to 3600 seconds"), std::string::npos) << words << ": " << error;
    }

    c = ParseDeviceCommand(Words("camera unplug"), error);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->camera.action, CameraAction::eUnplug);
    c = ParseDeviceCommand(Words("camera show"), error);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->kind, Kind::eCameraShow);
}

// Each wrong line must give exactly this message. "printer error 0" is refused with a pointer to
// clear, while 0x10000, past 16 bits, counts as unknown. A missing or empty value is quoted as "".
// An unknown option such as --fast is reported like a second folder would be.
TEST(DeviceCommands, WrongCommandsSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> words;
        const char* error;
    };
    const Case kCases[] = {
        {{}, "no device named"},
        {{"printer"}, "no printer command given"},
        {{"camera"}, "no camera command given"},
        {{"scanner", "show"}, "unknown device \"scanner\""},
        {{"printer", "dance"}, "unknown printer command \"dance\""},
        {{"printer", "show", "all"}, "printer show takes no argument"},
        {{"printer", "busy", "1"}, "printer busy takes no argument"},
        {{"printer", "error"}, "printer error takes one argument"},
        {{"printer", "error", "a", "b"}, "printer error takes one argument"},
        {{"printer", "error", "lava"}, "unknown printer error \"lava\""},
        {{"printer", "error", "0"}, "error 0 sets no error; use printer clear"},
        {{"printer", "error", "0x10000"}, "unknown printer error \"0x10000\""},
        {{"printer", "error", "0x"}, "unknown printer error \"0x\""},
        {{"printer", "error", "-4"}, "unknown printer error \"-4\""},
        {{"printer", "ribbon", "10000"}, "ribbon prints must be a number from 0 to 9999, not \"10000\""},
        {{"printer", "ribbon", "-1"}, "ribbon prints must be a number from 0 to 9999, not \"-1\""},
        {{"printer", "ribbon", "12x"}, "ribbon prints must be a number from 0 to 9999, not \"12x\""},
        {{"printer", "ribbon", ""}, "ribbon prints must be a number from 0 to 9999, not \"\""},
        {{"camera", "plug"}, "camera plug needs the folder of the card's photos"},
        {{"camera", "plug", "--read-only"}, "camera plug needs the folder of the card's photos"},
        {{"camera", "plug", "a", "b"}, "camera plug takes one folder and its options, not \"b\""},
        {{"camera", "plug", "--fast", "a"}, "camera plug takes one folder and its options, not \"--fast\""},
        {{"camera", "plug", "--packet-size", "256", "a"}, "camera plug --packet-size takes 64, 512 or 1024, not \"256\""},
        {{"camera", "plug", "a", "--packet-size"}, "camera plug --packet-size takes 64, 512 or 1024, not \"\""},
        {{"camera", "show", "x"}, "camera show takes no argument"},
        {{"camera", "fault"}, "unknown camera command \"fault\""},
        {{"card"}, "no card command given"},
        {{"card", "eject"}, "unknown card command \"eject\""},
        {{"card", "insert"}, "card insert needs the folder of the card's files"},
        {{"card", "insert", "a", "b"}, "card insert takes one folder and --reader, not \"b\""},
        {{"card", "insert", "a", "--reader", "usb"}, "card insert --reader takes printer or other, not \"usb\""},
        {{"card", "remove", "a"}, "card remove takes only --reader, not \"a\""},
        {{"card", "remove", "--reader"}, "card remove --reader takes printer or other, not \"\""},
        {{"card", "show", "x"}, "card show takes no argument"},
    };
    for (const auto& c : kCases) {
        std::string error;
        // The expected message is streamed so a failure names its case.
        EXPECT_FALSE(ParseDeviceCommand(c.words, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

// A fresh machine root with nothing listening. The expected reason names the root and its
// run/devices.sock socket, then suggests install and start.
TEST(DeviceCommands, NoServiceRunningIsAClearError) {
    ScopedMachineRoot root;
    // The client is given a function that yields the socket path from the service name, and takes
    // no fixed path.
    IpcSocketClient transport([] { return ServiceSocketPath(kDeviceServiceName); });
    const std::string reason = "the device service is not running for the machine at " + root.path().string() +
                               " (nothing listens at " + (root.path() / "run" / "devices.sock").string() +
                               ") (run: machine install, then machine start)\n";
    struct Case {
        const char* line;
        const char* named;  // how the message names the command
    };
    const Case kCases[] = {{"printer show", "printer show"},
                           {"printer error jam", "printer error"},
                           {"camera plug /tmp", "camera plug"},
                           {"camera show", "camera show"}};
    // Every line here parses, since /tmp is already absolute. Whether the folder exists is left to
    // the service, so each line fails only when run.
    for (const auto& c : kCases) {
        std::string error;
        const auto command = ParseDeviceCommand(Words(c.line), error);
        ASSERT_TRUE(command) << error;
        std::ostringstream out, err;
        EXPECT_EQ(RunDeviceCommand(*command, transport, out, err), 1) << c.line;
        EXPECT_TRUE(out.str().empty()) << c.line;
        // The prefix uses the command's text without its arguments, e.g. "printer error" for
        // "printer error jam". Nothing goes to `out`.
        EXPECT_EQ(err.str(), "machine " + std::string(c.named) + ": " + reason);
    }
}

// Three cases. A non-device command returns false and touches nothing. A device command with a
// usage error gives 2. A runtime failure gives 1.
TEST(DeviceCommands, CommandLineTakesOnlyDeviceCommands) {
    ScopedMachineRoot root;
    // Taken after ScopedMachineRoot is set up, so the comparison is against the test's own root.
    const fs::path before = MachineRoot();
    // -1 is a sentinel that neither 0, 1 nor 2 can be, so it shows whether status was written.
    int status = -1;
    std::string other = (root.path() / "other").string();
    {
        std::vector<std::string> args = {"machine", "--root", other, "show"};
        std::vector<char*> argv;
        // The char pointers point into `args`, which must outlive `argv`. Non-const data() makes
        // them writable, as argv's type requires.
        for (auto& a : args) argv.push_back(a.data());
        EXPECT_FALSE(RunDeviceCommandLine(static_cast<int>(argv.size()), argv.data(), status));
        EXPECT_EQ(status, -1);
        // --root is not applied when the command is not a device command.
        EXPECT_EQ(MachineRoot(), before);  // untouched for the tool's other commands
    }
    {
        // "--data x" is passed over as an option with a value before --root, and the device words
        // after them are still found.
        std::vector<std::string> args = {"machine", "--data", "x", "--root", other, "printer", "dance"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        // RunDeviceCommandLine writes to the process's stderr, not to a stream it is given, so
        // stderr is captured.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(RunDeviceCommandLine(static_cast<int>(argv.size()), argv.data(), status));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2);
        // rfind at position 0 checks that the text starts with the message followed by the usage
        // text.
        EXPECT_EQ(err.rfind("machine: unknown printer command \"dance\"\nusage: machine", 0), 0u) << err;
    }
    {
        std::vector<std::string> args = {"machine", "--root", other, "camera", "show"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        testing::internal::CaptureStderr();
        EXPECT_TRUE(RunDeviceCommandLine(static_cast<int>(argv.size()), argv.data(), status));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1);
        // The machine of --root is the one asked.
        EXPECT_NE(err.find("not running for the machine at " + other), std::string::npos) << err;
    }
}

// The commands against a device service in this process.
struct DeviceCommandsService : ::testing::Test {
    // Declaration order matters. The root comes first, then the service, then the server, which
    // takes the service, then the transport, which takes the server. Each later member holds an
    // earlier one, so the order must not change.
    ScopedMachineRoot root;
    DeviceService service;
    DeviceServer server{service};
    IpcInProcessTransport transport{server};
    std::shared_ptr<Printer::SimPrinter> printer = Printer::SimPrinter::Create();

    void SetUp() override {
        // The printer is plugged before the service is given it, so each test starts with a
        // plugged-in printer.
        printer->Plug();
        service.SetPrinter(printer);
    }
    void TearDown() override { printer->Unplug(); }

    // Runs a command line; its exit status, with what it wrote in `out` and `err`.
    int Run(const std::vector<std::string>& words) {
        // Both streams are cleared on every run, so checks see only the last command's output.
        out.str("");
        err.str("");
        std::string error;
        const auto command = ParseDeviceCommand(words, error);
        if (!command) {
            ADD_FAILURE() << error;
            // A parse failure is reported as a test failure. The returned -1 can never equal
            // RunDeviceCommand's 0 or 1, so status checks fail too.
            return -1;
        }
        return RunDeviceCommand(*command, transport, out, err);
    }
    int Run(const char* line) { return Run(Words(line)); }

    std::ostringstream out, err;
};

TEST_F(DeviceCommandsService, PrinterCommandsReachThePrinter) {
    ASSERT_EQ(Run("printer busy"), 0);
    // Each control command confirms its new state on `out` with a line such as "printer: busy".
    EXPECT_EQ(out.str(), "printer: busy\n");
    EXPECT_TRUE(printer->Busy());
    ASSERT_EQ(Run("printer idle"), 0);
    EXPECT_FALSE(printer->Busy());
    ASSERT_EQ(Run("printer error cover-open"), 0);
    EXPECT_EQ(printer->ErrorFlags(), Printer::Flags::kCoverOpen);
    // After cover-open, setting 0x1001 leaves exactly 0x1001, so error replaces the flags rather
    // than adding to them.
    ASSERT_EQ(Run("printer error 0x1001"), 0);
    EXPECT_EQ(printer->ErrorFlags(), 0x1001);
    ASSERT_EQ(Run("printer ribbon 7"), 0);
    // The ribbon count reaches the printer's device ID as "PUR:7;".
    EXPECT_NE(printer->DeviceId().find("PUR:7;"), std::string::npos);

    ASSERT_EQ(Run("printer show"), 0);
    const std::string shown = out.str();
    EXPECT_NE(shown.find("printer: plugged in at " + Utf16ToUtf8(printer->DefaultPath()) + "\n"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("PUR:7;"), std::string::npos) << shown;
    // Show prints the flags in hex, followed by their names.
    EXPECT_NE(shown.find("errors: 0x1001 (paper-out, jam)\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("pages printed: 0, dropped: 0, documents: 0, bytes taken: 0\n"), std::string::npos) << shown;

    ASSERT_EQ(Run("printer clear"), 0);
    EXPECT_EQ(printer->ErrorFlags(), 0);
    ASSERT_EQ(Run("printer unplug"), 0);
    EXPECT_FALSE(printer->Plugged());
    ASSERT_EQ(Run("printer show"), 0);
    // Once unplugged, show starts with "unplugged, at" and the path the printer would use.
    EXPECT_EQ(out.str().rfind("printer: unplugged, at " + Utf16ToUtf8(printer->DefaultPath()) + "\n", 0), 0u);
    ASSERT_EQ(Run("printer plug"), 0);
    EXPECT_TRUE(printer->Plugged());
    // No command in this run wrote to `err`.
    EXPECT_TRUE(err.str().empty());
}

TEST_F(DeviceCommandsService, ShowTellsThePhoneListTheHostStored) {
    ASSERT_EQ(Run("printer show"), 0);
    // Before the host stores anything, show reports that no phone list is stored.
    EXPECT_NE(out.str().find("  phone list: none stored\n"), std::string::npos) << out.str();
    // The host stores a list through the printer's vendor request.
    HANDLE h = CreateFileW(printer->Path().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The explicit length of 33 is needed because the bytes begin with NUL. The char-pointer
    // constructor would stop there and give an empty string. The length is 4 bytes plus 29 text
    // characters.
    std::string command("\x00\x21\x00\x01" "0409 555 0100;0407\t555 0200;;", 33);
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(h, IOCTL_USBPRINT_VENDOR_SET_COMMAND, command.data(), DWORD(command.size()), nullptr, 0,
                                &returned, nullptr));
    CloseHandle(h);
    ASSERT_EQ(Run("printer show"), 0);
    // Show reports how many times a list was stored and gives each entry on its own indented line.
    // There are three entries here, the tab kept inside the second and the third empty, from the
    // ";;" ending.
    EXPECT_NE(out.str().find("  phone list (stored 1 time): 3 entries\n    0409 555 0100\n    0407\t555 0200\n    \n"),
              std::string::npos)
        << out.str();
}

TEST_F(DeviceCommandsService, ServiceWithoutAPrinter) {
    // With no printer set, printer commands fail at the service with status 1 and print nothing.
    service.SetPrinter(nullptr);
    EXPECT_EQ(Run("printer busy"), 1);
    EXPECT_EQ(err.str(), "machine printer busy: the device service has no printer\n");
    EXPECT_TRUE(out.str().empty());
}

TEST_F(DeviceCommandsService, CameraCommandsPlugShowAndUnplug) {
    const fs::path card = root.drive() / "Card";
    fs::create_directories(card);
    // One file, so the plugged camera reports one object.
    std::ofstream(card / "IMG_0001.JPG") << "not really a photo";

    ASSERT_EQ(Run("camera show"), 0);
    EXPECT_EQ(out.str(), "camera: none plugged in\n");
    // Unplugging with no camera is a failure, not a no-op.
    EXPECT_EQ(Run("camera unplug"), 1);
    EXPECT_EQ(err.str(), "machine camera unplug: no camera is plugged in\n");

    // The lowercase machine path c:\card names the folder created as Card under the root's drive.
    // Show then reports the host path.
    ASSERT_EQ(Run({"camera", "plug", "--read-only", "c:\\card"}), 0) << err.str();
    ASSERT_TRUE(service.camera());
    EXPECT_TRUE(service.camera()->Plugged());
    const std::string plugged = out.str();
    // Show's first line begins with the camera's device path.
    EXPECT_EQ(plugged.rfind("camera: plugged in at \\\\?\\usb#vid_7a51&pid_7c01#SIM0001#{6bdd1fc6-", 0), 0u) << plugged;
    EXPECT_NE(plugged.find("  card: " + card.string() + " (read-only)\n"), std::string::npos) << plugged;
    // With no options given: no quirks, packet size 512, no session.
    EXPECT_NE(plugged.find("  quirks: none\n  objects: 1, packet size: 512, session: none\n"), std::string::npos)
        << plugged;

    // A second plug is refused while a camera is plugged in.
    EXPECT_EQ(Run({"camera", "plug", card.string()}), 1);
    EXPECT_EQ(err.str(), "machine camera plug: a camera is plugged in already; unplug it first\n");

    ASSERT_EQ(Run("camera unplug"), 0);
    EXPECT_EQ(out.str(), "camera: unplugged\n");
    // After unplug the service still keeps the camera object, only not plugged. Show therefore
    // says where it was.
    EXPECT_FALSE(service.camera()->Plugged());
    ASSERT_EQ(Run("camera show"), 0);
    EXPECT_EQ(out.str().rfind("camera: unplugged, was at \\\\?\\usb#vid_7a51", 0), 0u) << out.str();

    // The behaviours chosen at plug-in reach the camera and are shown.
    ASSERT_EQ(Run({"camera", "plug", "--packet-size", "1024", "--refuse-all-images", "--response-id-zero", card.string()}),
              0)
        << err.str();
    // The packet size and both chosen quirks reach the camera and appear in show.
    EXPECT_NE(out.str().find("  quirks: refuse-all-images, response-id-zero\n  objects: 1, packet size: 1024,"),
              std::string::npos)
        << out.str();
    ASSERT_EQ(Run("camera unplug"), 0);

    // A camera another program holds for a while after plug-in refuses the host meanwhile.
    ASSERT_EQ(Run({"camera", "plug", "--busy-for", "600", card.string()}), 0) << err.str();
    EXPECT_NE(out.str().find("  held by another program for 600 s after plug-in\n"), std::string::npos) << out.str();
    // During the busy window, opening the camera fails with a sharing violation. 600 s outlasts
    // the test.
    EXPECT_EQ(service.camera()->Open(0x40000000u), ERROR_SHARING_VIOLATION);
    ASSERT_EQ(Run("camera unplug"), 0);

    const std::string missing = (root.path() / "missing").string();
    // A missing folder and a path to a file are both refused by the service, which checks the path
    // on its own side of the machine. The message says so.
    EXPECT_EQ(Run({"camera", "plug", missing}), 1);
    EXPECT_EQ(err.str(), "machine camera plug: no folder " + missing + " (as the device service sees the machine)\n");
    const std::string file = (card / "IMG_0001.JPG").string();
    EXPECT_EQ(Run({"camera", "plug", file}), 1);
    EXPECT_EQ(err.str(), "machine camera plug: " + file + " is not a folder\n");
    // After the failed plugs the camera is still unplugged.
    EXPECT_FALSE(service.camera()->Plugged());
}

TEST_F(DeviceCommandsService, CardCommandsInsertShowAndRemove) {
    const fs::path card = root.drive() / "Card";
    fs::create_directories(card / "DCIM");
    ASSERT_EQ(Run("card show"), 0);
    // There are two readers, printer on E: and other on F:. Both start empty.
    EXPECT_EQ(out.str(), "card reader printer (E:): empty\ncard reader other (F:): empty\n");

    // With no --reader, insert goes to the printer's reader. The folder's contents then appear on
    // that drive, so E:\DCIM exists.
    ASSERT_EQ(Run({"card", "insert", "C:\\Card"}), 0) << err.str();
    EXPECT_EQ(out.str(), "card reader printer (E:): card " + card.string() + "\ncard reader other (F:): empty\n");
    EXPECT_NE(GetFileAttributesW(u"E:\\DCIM"), INVALID_FILE_ATTRIBUTES);
    // A reader that holds a card refuses another until it is removed.
    EXPECT_EQ(Run({"card", "insert", "--reader", "printer", card.string()}), 1);
    EXPECT_EQ(err.str(), "machine card insert: a card is in that reader already (or its drive letter is in use); remove it first\n");
    // --reader may follow the folder.
    ASSERT_EQ(Run({"card", "insert", card.string(), "--reader", "other"}), 0) << err.str();
    EXPECT_NE(GetFileAttributesW(u"F:\\DCIM"), INVALID_FILE_ATTRIBUTES);

    ASSERT_EQ(Run("card remove"), 0);
    // Removing the card takes its contents off the drive again. A second remove on the same reader
    // fails.
    EXPECT_EQ(GetFileAttributesW(u"E:\\DCIM"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Run("card remove"), 1);
    EXPECT_EQ(err.str(), "machine card remove: there is no card in that reader\n");
    ASSERT_EQ(Run("card remove --reader other"), 0);

    printer->Unplug();
    // With the printer unplugged, its reader is absent. Insert fails, and show says "not there"
    // while the other reader is still listed.
    EXPECT_EQ(Run({"card", "insert", card.string()}), 1);
    EXPECT_EQ(err.str(), "machine card insert: the printer's card reader is not there while the printer is unplugged\n");
    ASSERT_EQ(Run("card show"), 0);
    EXPECT_EQ(out.str(), "card reader printer (E:): not there (the printer is unplugged)\ncard reader other (F:): empty\n");
}

}  // namespace
