// A machine made by the machine tool and served by the real daemons, seen by
// its own account and by another: everything in the machine folder is the
// owner's alone, and each service serves the owner and refuses another
// account even when the path to its socket is opened up by hand.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Machine/tool/Deliverables.h"
#include "Machine/tool/PrintRun.h"
#include "Machine/tool/ServiceDaemon.h"
#include "OtherAccount.h"
#include "Platform/base/WinError.h"
#include "Platform/devices/DeviceProtocol.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/UnixSocketAddress.h"
#include "Platform/registry/Registry.h"
#include "Platform/shell/TrayProtocol.h"
#include "Platform/spooler/SpoolerClient.h"
#include "Platform/spooler/SpoolerProtocol.h"
#include "Platform/spooler/Winspool.h"
#include "Platform/sync/Mutex.h"
#include "Platform/ui/DesktopProtocol.h"

namespace {

namespace fs = std::filesystem;

// A request each service answers its owner, with nothing to set up first.
struct Service {
    const char* name;
    uint16_t type;
    std::vector<uint8_t> payload;
};
const std::vector<Service>& Services() {
    static const std::vector<Service> services = {
        {kSpoolerServiceName, static_cast<uint16_t>(SpoolerMessage::eEnumPrinters),
         EncodePayload(EnumPrintersRequest{PRINTER_ENUM_LOCAL, std::nullopt, 2})},
        {kDeviceServiceName, static_cast<uint16_t>(DeviceMessage::eDeviceTree), {}},
        {kDesktopServiceName, static_cast<uint16_t>(TrayRequest::eList), {}},
    };
    return services;
}

// What the service's request answered on a connection of its own.
DWORD Ask(const fs::path& socket, const Service& service) {
    IpcSocketClient client([&] { return socket; });
    std::vector<uint8_t> reply;
    return client.Call(service.type, service.payload, reply);
}

class MachineAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetStandardUser(false);
        // The tool and the daemons are started with a permissive mask: what
        // they create is private because each process of the machine makes
        // it so, not because this test's process does.
        const mode_t before = umask(022);
        const auto tool = TheBuildOutputs().machineTool;
        for (const char* command : {"create", "install"}) {
            const ProgramRun run =
                RunHostTool(tool, {"--root", m_root.string(), command}, {}, m_scope.path() / "tool.log", std::chrono::seconds(120));
            if (run.exitCode != 0) m_failure = std::string("machine ") + command + " failed";
        }
        SetMachineRoot(m_root);
        std::string error;
        if (m_failure.empty() && (!m_spooler.Start(error) || !m_devices.Start(error))) m_failure = error;
        umask(before);
        ASSERT_TRUE(m_failure.empty()) << m_failure;
        SetSpoolerTransport(std::make_shared<IpcSocketClient>([] { return ServiceSocketPath(kSpoolerServiceName); }));
    }
    void TearDown() override {
        SetSpoolerTransport(nullptr);
        m_devices.Stop();
        m_spooler.Stop();
        SetMachineRoot(m_scope.path());
    }

    ScopedMachineRoot m_scope;
    const fs::path m_root = m_scope.path() / "machine";
    ServiceDaemon m_spooler{"spoolerd", TheBuildOutputs().spoolerd, {"QRN_MACHINE_ROOT=" + m_root.string()}};
    ServiceDaemon m_devices{"devicesd", TheBuildOutputs().devicesd, {"QRN_MACHINE_ROOT=" + m_root.string()}};
    std::string m_failure;
};

std::string Mode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

TEST_F(MachineAccessTest, EverythingInTheMachineFolderIsItsAccountsAlone) {
    // The named objects' folder and the registry's write-ahead files, made by
    // a program's calls as they are in use.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Probe");
    ASSERT_NE(mutex, nullptr);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Probe", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1;
    ASSERT_EQ(RegSetValueExW(key, u"One", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one), ERROR_SUCCESS);

    struct Expected {
        fs::path path;
        mode_t mode;
    };
    const Expected named[] = {
        {m_root, 0700},
        {m_root / "registry.db", 0600},
        {m_root / "registry.db-wal", 0600},
        {m_root / "registry.db-shm", 0600},
        {m_root / "BaseNamedObjects", 0700},
        {m_root / "BaseNamedObjects" / ".guard", 0600},
        {ServiceSocketPath(kSpoolerServiceName), 0600},
        {ServiceSocketPath(kDeviceServiceName), 0600},
        {ServiceSocketPath(kDesktopServiceName), 0600},
    };
    for (const auto& e : named) {
        struct stat st {};
        ASSERT_EQ(lstat(e.path.c_str(), &st), 0) << e.path;
        EXPECT_EQ(Mode(st.st_mode), Mode(e.mode)) << e.path;
    }
    // And everything else: folders 0700, files 0600 (programs 0700).
    size_t seen = 0;
    for (auto it = fs::recursive_directory_iterator(m_root); it != fs::recursive_directory_iterator(); ++it) {
        struct stat st {};
        ASSERT_EQ(lstat(it->path().c_str(), &st), 0) << it->path();
        ++seen;
        if (S_ISLNK(st.st_mode)) continue;  // a link's own mode means nothing
        const mode_t mode = st.st_mode & 07777;
        const bool ok = S_ISDIR(st.st_mode) ? mode == 0700 : S_ISREG(st.st_mode) ? mode == 0600 || mode == 0700
                                                                                  : mode == 0600;
        EXPECT_TRUE(ok) << it->path() << " is " << Mode(st.st_mode);
    }
    EXPECT_GT(seen, 20u);

    SKIP_UNLESS_OTHER_ACCOUNT();
    const fs::path root = m_root;
    EXPECT_TRUE(RunAsOtherAccount([&]() -> std::string {
        if (DIR* d = opendir(root.c_str())) {
            closedir(d);
            return "another account listed the machine folder";
        }
        for (const char* file : {"registry.db", "registry.db-shm", "BaseNamedObjects/.guard"})
            if (const int fd = open((root / file).c_str(), O_RDONLY); fd >= 0) {
                close(fd);
                return std::string("another account opened ") + file;
            }
        for (const auto& s : Services())
            if (Ask(root / "run" / (std::string(s.name) + ".sock"), s) == ERROR_SUCCESS)
                return std::string("another account was served by ") + s.name;
        return "";
    }));
    RegCloseKey(key);
    CloseHandle(mutex);
}

// The kernel's account of the peer decides, not who can reach the file: with
// the path opened up by hand, another account is still refused by every
// service, the desktop endpoint of devicesd among them, and the owner served.
TEST_F(MachineAccessTest, EachServiceRefusesAnotherAccountAndServesItsOwn) {
    SKIP_UNLESS_OTHER_ACCOUNT();
    for (const fs::path& folder : {m_scope.path(), m_root, m_root / "run"}) chmod(folder.c_str(), 0711);
    for (const auto& s : Services()) chmod(ServiceSocketPath(s.name).c_str(), 0666);

    const fs::path run = m_root / "run";
    EXPECT_TRUE(RunAsOtherAccount([&]() -> std::string {
        std::string served;
        for (const auto& s : Services())
            if (Ask(run / (std::string(s.name) + ".sock"), s) == ERROR_SUCCESS)
                served += std::string(" ") + s.name;
        // Through the spooler's own calls too, claiming an administrator's rights.
        SetStandardUser(false);
        SetSpoolerTransport(std::make_shared<IpcSocketClient>([&] { return run / "spooler.sock"; }));
        HANDLE server = nullptr;
        if (OpenPrinterW(nullptr, &server, nullptr)) served += " OpenPrinterW";
        return served.empty() ? "" : "another account was served by" + served;
    }));
    for (const auto& s : Services()) EXPECT_EQ(Ask(ServiceSocketPath(s.name), s), ERROR_SUCCESS) << s.name;
    HANDLE server = nullptr;
    EXPECT_TRUE(OpenPrinterW(nullptr, &server, nullptr));
    if (server) ClosePrinter(server);
}

}  // namespace
