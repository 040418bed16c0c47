// devicesd stopped or killed (SIGKILL) and started again on the same
// machine: the card readers' drive letters are free again for the next card,
// and the printer has the phone list the host stored in it before.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Machine/devices/service/RemoteDevices.h"
#include "Machine/tool/Deliverables.h"
#include "Machine/tool/ServiceDaemon.h"
#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/fs/DriveMounts.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/UnixSocketAddress.h"
#include "Windows/CoInstaller/VendorCommand.h"

namespace {

namespace fs = std::filesystem;

enum class Ending { eStopped, eKilled };

const char* Name(Ending ending) { return ending == Ending::eStopped ? "stopped (SIGTERM)" : "killed (SIGKILL)"; }

struct DeviceServiceRestartTest : ::testing::Test {
    void SetUp() override {
        fs::create_directories(m_root.drive() / "Card" / "DCIM");
        std::string error;
        ASSERT_TRUE(m_devices.Start(error)) << error;
    }
    void TearDown() override { m_devices.Stop(); }

    // Ends the running devicesd as `ending` says and starts it again.
    void Restart(Ending ending) {
        if (ending == Ending::eKilled) {
            ASSERT_EQ(kill(m_devices.Pid(), SIGKILL), 0);
        }
        m_devices.Stop();  // reaps the killed one
        std::string error;
        ASSERT_TRUE(m_devices.Start(error)) << error;
    }
    DWORD Card(CardAction action, CardReader reader) {
        return RemoteCardControl(*m_controls, CardControlRequest{action, reader, u"C:\\Card"});
    }
    CardReaderState Reader(CardReader reader) {
        CardShowReply show;
        EXPECT_EQ(RemoteCardShow(*m_controls, show), ERROR_SUCCESS);
        for (const auto& r : show.readers)
            if (r.reader == reader) return r;
        ADD_FAILURE() << "no such reader";
        return {};
    }
    PrinterShowReply Printer() {
        PrinterShowReply show;
        EXPECT_EQ(RemotePrinterShow(*m_controls, show), ERROR_SUCCESS);
        return show;
    }
    // The host's way to store the phone list: the vendor command on a handle
    // of the printer's device path.
    bool StorePhoneList(std::string_view entries) {
        HANDLE h = CreateFileW(Printer().path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                               nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        const auto command = VendorCommand::Make(
            kPhoneListCommand, std::span(reinterpret_cast<const uint8_t*>(entries.data()), entries.size()));
        const bool sent = command && SendVendorCommand(h, *command);
        CloseHandle(h);
        return sent;
    }

    ScopedMachineRoot m_root;
    ServiceDaemon m_devices{"devicesd", TheBuildOutputs().devicesd};
    std::shared_ptr<IpcSocketClient> m_controls =
        std::make_shared<IpcSocketClient>([] { return ServiceSocketPath(kDeviceServiceName); });
};

TEST_F(DeviceServiceRestartTest, ACardInItsReaderWhenTheServiceEndsLeavesTheLetterFreeForTheNextCard) {
    struct Slot {
        CardReader reader;
        char16_t letter;
    };
    for (const Ending ending : {Ending::eStopped, Ending::eKilled}) {
        for (const Slot r : {Slot{CardReader::ePrinter, u'E'}, Slot{CardReader::eOther, u'F'}}) {
            SCOPED_TRACE(std::string(Name(ending)) + ", drive " + Utf16ToUtf8(std::u16string(1, r.letter)));
            ASSERT_EQ(Card(CardAction::eInsert, r.reader), ERROR_SUCCESS);
            ASSERT_TRUE(MountedFolder(r.letter));
            Restart(ending);
            // The service shows the reader empty, and the machine agrees.
            EXPECT_FALSE(Reader(r.reader).inserted);
            EXPECT_FALSE(MountedFolder(r.letter));
            const std::u16string root{r.letter, u':', u'\\'};
            EXPECT_EQ(GetFileAttributesW(root.c_str()), INVALID_FILE_ATTRIBUTES);
            // The next card goes in and comes out as ever.
            EXPECT_EQ(Card(CardAction::eInsert, r.reader), ERROR_SUCCESS);
            EXPECT_TRUE(Reader(r.reader).inserted);
            EXPECT_EQ(MountedFolder(r.letter), m_root.drive() / "Card");
            EXPECT_EQ(Card(CardAction::eRemove, r.reader), ERROR_SUCCESS);
            EXPECT_FALSE(MountedFolder(r.letter));
            EXPECT_EQ(Card(CardAction::eRemove, r.reader), static_cast<DWORD>(ERROR_NOT_READY));
        }
    }
    // The card's own folder is never touched.
    EXPECT_TRUE(fs::is_directory(m_root.drive() / "Card" / "DCIM"));
}

TEST_F(DeviceServiceRestartTest, ThePrinterKeepsThePhoneListItWasGivenThroughARestart) {
    EXPECT_EQ(Printer().phoneListsStored, 0u);
    ASSERT_TRUE(StorePhoneList("0409 555 0100;0407 555 0200;")) << GetLastError();
    uint32_t stored = 1;
    for (const Ending ending : {Ending::eStopped, Ending::eKilled}) {
        SCOPED_TRACE(Name(ending));
        Restart(ending);
        const PrinterShowReply show = Printer();
        EXPECT_EQ(show.phoneList, (std::vector<std::u16string>{u"0409 555 0100", u"0407 555 0200"}));
        EXPECT_EQ(show.phoneListsStored, stored);
        // A list stored after the restart replaces it, and is kept the same way.
        ASSERT_TRUE(StorePhoneList("0409 555 0100;0407 555 0200;")) << GetLastError();
        ++stored;
    }
    // The printer's memory is its own: no other account reads it.
    for (const auto& e : fs::directory_iterator(m_root.path() / "devices")) {
        struct stat st {};
        ASSERT_EQ(stat(e.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u) << e.path();
    }
}

}  // namespace
