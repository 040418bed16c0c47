// The spooler API of this process against spoolerd started as a child
// process on a fresh machine: the real socket, the kernel's peer
// credentials, a restart of the service.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WideString.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/ipc/IpcFrame.h"
#include "Platform/ipc/IpcSocketClient.h"
#include "Platform/ipc/UnixSocketAddress.h"
#include "Platform/registry/Registry.h"
#include "Platform/spooler/SpoolerClient.h"
#include "Platform/spooler/SpoolerProtocol.h"
#include "Platform/spooler/Winspool.h"
#include "Platform/spooler/WinspoolJobs.h"
#include "Platform/sync/Wait.h"

extern char** environ;

namespace {

constexpr char16_t kPrinter[] = u"Varnel Photo Printer 770";

// spoolerd on the machine at `root`, started and stopped by the test.
class Daemon {
public:
    // `environment`: NAME=value settings it gets besides this process's.
    explicit Daemon(std::filesystem::path root, std::vector<std::string> environment = {})
        : m_root(std::move(root)), m_environment(std::move(environment)) {}
    ~Daemon() { Stop(); }

    // Starts the daemon and waits until it listens.
    bool Start() {
        int ready[2];
        if (pipe(ready) != 0) return false;
        const std::string fd = std::to_string(ready[1]);
        std::vector<std::string> env{"QRN_MACHINE_ROOT=" + m_root.string()};
        env.insert(env.end(), m_environment.begin(), m_environment.end());
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "QRN_", 4) != 0) env.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string path = SPOOLERD_PATH, flag = "--notify-fd", fdArg = fd;
        char* argv[] = {path.data(), flag.data(), fdArg.data(), nullptr};
        const int rc = posix_spawn(&m_pid, path.c_str(), nullptr, nullptr, argv, envp.data());
        close(ready[1]);
        char line[16] = {};
        const ssize_t n = rc == 0 ? read(ready[0], line, sizeof line - 1) : -1;
        close(ready[0]);
        if (rc != 0) m_pid = -1;
        return n > 0 && std::string(line) == "ready\n";
    }

    // SIGTERM, then the daemon's exit status (-1 when it was not running).
    int Stop() {
        if (m_pid <= 0) return -1;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // SIGKILL: the daemon ends wherever it is.
    void Kill() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    std::filesystem::path m_root;
    std::vector<std::string> m_environment;
    pid_t m_pid = -1;
};

class SpoolerDaemonTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetStandardUser(false);
        // The process's own spooler client, over the machine's socket.
        SetSpoolerTransport(nullptr);
        ASSERT_TRUE(m_daemon.Start());
    }
    void TearDown() override {
        SetStandardUser(false);
        SetSpoolerTransport(nullptr);
    }

    static HANDLE AddPrinter(std::u16string name) {
        std::u16string port = u"USB001", driver = u"Varnel 770";
        PRINTER_INFO_2W info{};
        info.pPrinterName = name.data();
        info.pPortName = port.data();
        info.pDriverName = driver.data();
        return AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    }
    static HANDLE Open(DWORD access) {
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
        HANDLE h = nullptr;
        return OpenPrinterW(kPrinter, &h, &defaults) ? h : nullptr;
    }

    ScopedMachineRoot m_root;
    Daemon m_daemon{m_root.path()};
};

TEST_F(SpoolerDaemonTest, PrintersAndDriverDataAcrossTheSocket) {
    HANDLE added = AddPrinter(kPrinter);
    ASSERT_NE(added, nullptr) << GetLastError();
    const std::u16string id = u"MFG:Varnel;MDL:Photo Printer 770;CCP:1;PUR:35;";
    ASSERT_EQ(SetPrinterDataW(added, u"DEVICE_ID", REG_SZ, reinterpret_cast<const BYTE*>(id.data()),
                              static_cast<DWORD>(id.size() * 2)),
              ERROR_SUCCESS);
    ASSERT_TRUE(ClosePrinter(added));

    DWORD needed = 0, returned = 0;
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> list(needed);
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, list.data(), needed, &needed, &returned));
    ASSERT_EQ(returned, 1u);
    EXPECT_EQ(WideView(reinterpret_cast<PRINTER_INFO_2W*>(list.data())->pPrinterName), kPrinter);

    HANDLE h = Open(PRINTER_READ);
    ASSERT_NE(h, nullptr);
    std::vector<BYTE> buffer(900);
    DWORD type = 0;
    EXPECT_EQ(GetPrinterDataW(h, u"DEVICE_ID", &type, buffer.data(), 10, &needed), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(needed, id.size() * 2);
    ASSERT_EQ(GetPrinterDataW(h, u"DEVICE_ID", &type, buffer.data(), 900, &needed), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(reinterpret_cast<WCHAR*>(buffer.data()), needed / 2), id);
    EXPECT_EQ(GetPrinterDataW(h, u"RIBBON_STATE", &type, buffer.data(), 4, &needed), ERROR_FILE_NOT_FOUND);

    // The daemon wrote the mirror into the machine's registry, which this
    // process reads as well.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                            u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Varnel Photo Printer 770\\"
                            u"PrinterDriverData",
                            0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD size = 900;
    EXPECT_EQ(RegQueryValueExW(key, u"DEVICE_ID", nullptr, &type, buffer.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, id.size() * 2);
    RegCloseKey(key);
    EXPECT_TRUE(ClosePrinter(h));
}

TEST_F(SpoolerDaemonTest, AStandardUserGetsTheReadOnlyHandle) {
    HANDLE added = AddPrinter(kPrinter);
    ASSERT_NE(added, nullptr);
    ClosePrinter(added);
    SetStandardUser(true);
    EXPECT_EQ(Open(PRINTER_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    HANDLE h = Open(PRINTER_READ);
    ASSERT_NE(h, nullptr);
    const DWORD one = 1;
    EXPECT_EQ(SetPrinterDataW(h, u"SHOW_STATUS", REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(AddPrinter(u"Other"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ClosePrinter(h);
}

TEST_F(SpoolerDaemonTest, ServiceRestartAndServiceDown) {
    HANDLE added = AddPrinter(kPrinter);
    ASSERT_NE(added, nullptr);
    const DWORD two = 2;
    ASSERT_EQ(SetPrinterDataW(added, u"RIBBON_STATE", REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4),
              ERROR_SUCCESS);
    EXPECT_EQ(m_daemon.Stop(), 0);

    // Down: no service, and the handle died with it.
    HANDLE h = nullptr;
    EXPECT_FALSE(OpenPrinterW(kPrinter, &h, nullptr));
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
    DWORD value = 0, needed = 0;
    EXPECT_EQ(GetPrinterDataW(added, u"RIBBON_STATE", nullptr, reinterpret_cast<BYTE*>(&value), 4, &needed),
              ERROR_INVALID_HANDLE);

    // Up again: the printer and its data are back, reached on a new connection.
    ASSERT_TRUE(m_daemon.Start());
    EXPECT_EQ(GetPrinterDataW(added, u"RIBBON_STATE", nullptr, reinterpret_cast<BYTE*>(&value), 4, &needed),
              ERROR_INVALID_HANDLE);
    h = Open(PRINTER_READ);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(GetPrinterDataW(h, u"RIBBON_STATE", nullptr, reinterpret_cast<BYTE*>(&value), 4, &needed),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 2u);
    EXPECT_TRUE(ClosePrinter(added));
    EXPECT_TRUE(ClosePrinter(h));
}

TEST_F(SpoolerDaemonTest, GarbageOnTheSocketDoesNotHurtTheService) {
    HANDLE added = AddPrinter(kPrinter);
    ASSERT_NE(added, nullptr);
    ClosePrinter(added);
    const auto path = ServiceSocketPath(kSpoolerServiceName);
    // A frame the decoder refuses, then a well-framed request with a payload
    // the service refuses; each costs the sender its connection only.
    const std::vector<std::vector<uint8_t>> garbage = {
        std::vector<uint8_t>(32, 0xFF),
        EncodeIpcFrame(static_cast<uint16_t>(SpoolerMessage::eOpenPrinter), 0, 1, std::vector<uint8_t>{9, 9, 9}),
    };
    for (const auto& bytes : garbage) {
        auto a = UnixSocketAddress::For(path);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(connect(fd, a->get(), a->size()), 0);
        ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
        uint8_t reply[64];
        EXPECT_EQ(recv(fd, reply, sizeof reply, 0), 0);   // closed, no reply
        close(fd);
    }
    HANDLE h = Open(PRINTER_READ);
    EXPECT_NE(h, nullptr);
    ClosePrinter(h);
}

// Another account of the host is no user of the machine, whatever it
// claims: the service goes by the kernel's account of the peer and refuses
// it at once, even with the path to the socket opened up by hand. Needs root
// to become someone else.
TEST_F(SpoolerDaemonTest, AnotherAccountIsRefusedWhateverItClaims) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
    HANDLE added = AddPrinter(kPrinter);
    ASSERT_NE(added, nullptr);
    ClosePrinter(added);
    // The other account reaches the socket: only the service can refuse it.
    for (auto p = ServiceSocketPath(kSpoolerServiceName).parent_path(); p != m_root.path().parent_path();
         p = p.parent_path())
        chmod(p.c_str(), 0755);
    chmod(ServiceSocketPath(kSpoolerServiceName).c_str(), 0666);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child claims administrator rights on a connection of its own.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
        SetStandardUser(false);
        SetSpoolerTransport(
            std::make_shared<IpcSocketClient>([] { return ServiceSocketPath(kSpoolerServiceName); }));
        if (Open(PRINTER_ALL_ACCESS) != nullptr) _exit(11);
        if (Open(PRINTER_READ) != nullptr) _exit(13);
        if (AddPrinter(u"Intruder") != nullptr) _exit(15);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The rights of job commands: a standard user's process of the machine,
// on a connection of its own, gives none of them to an administrator's job
// (one still being written here), yet gives all of them to its own; an
// administrator's process administers both.
TEST_F(SpoolerDaemonTest, JobCommandsNeedTheRightToAdministerTheJob) {
    HANDLE added = AddPrinter(kPrinter);
    ASSERT_NE(added, nullptr);
    ClosePrinter(added);
    HANDLE admin = Open(PRINTER_ACCESS_USE);
    ASSERT_NE(admin, nullptr);
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"administrator's"), nullptr, const_cast<LPWSTR>(u"RAW")};
    const DWORD job = StartDocPrinterW(admin, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(job, 0u) << GetLastError();
    char bytes[64] = {1, 2, 3};
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(admin, bytes, sizeof bytes, &written));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SetStandardUser(true);
        SetSpoolerTransport(
            std::make_shared<IpcSocketClient>([] { return ServiceSocketPath(kSpoolerServiceName); }));
        HANDLE h = Open(PRINTER_ACCESS_USE);
        if (!h) _exit(10);
        const DWORD kCommands[] = {JOB_CONTROL_PAUSE, JOB_CONTROL_RESUME, JOB_CONTROL_CANCEL, JOB_CONTROL_RESTART,
                                   JOB_CONTROL_DELETE, JOB_CONTROL_SENT_TO_PRINTER, JOB_CONTROL_LAST_PAGE_EJECTED};
        for (DWORD command : kCommands) {
            if (SetJobW(h, job, 0, nullptr, command)) _exit(20 + int(command));
            if (GetLastError() != ERROR_ACCESS_DENIED) _exit(30 + int(command));
        }
        // Its own job: every command a submitter may give.
        DOC_INFO_1W own{const_cast<LPWSTR>(u"user's"), nullptr, const_cast<LPWSTR>(u"RAW")};
        const DWORD mine = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&own));
        if (mine == 0) _exit(11);
        for (DWORD command : {JOB_CONTROL_PAUSE, JOB_CONTROL_RESUME, JOB_CONTROL_RESTART})
            if (!SetJobW(h, mine, 0, nullptr, command)) _exit(40 + int(command));
        // A second job, left for the administrator to delete.
        HANDLE second = Open(PRINTER_ACCESS_USE);
        DOC_INFO_1W left{const_cast<LPWSTR>(u"user's second"), nullptr, const_cast<LPWSTR>(u"RAW")};
        if (!second || StartDocPrinterW(second, 1, reinterpret_cast<LPBYTE>(&left)) == 0) _exit(12);
        if (!EndDocPrinter(second)) _exit(13);
        if (!SetJobW(h, mine, 0, nullptr, JOB_CONTROL_DELETE)) _exit(14);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The administrator's job is whole and unpaused, and still takes its
    // document; the user's second job is for the printer's administrator to delete.
    DWORD needed = 0, count = 0;
    std::vector<BYTE> list(16384);
    ASSERT_TRUE(EnumJobsW(admin, 0, 16, 1, list.data(), DWORD(list.size()), &needed, &count));
    ASSERT_EQ(count, 2u);
    const auto* jobs = reinterpret_cast<const JOB_INFO_1W*>(list.data());
    EXPECT_EQ(jobs[0].JobId, job);
    EXPECT_EQ(jobs[0].Status & (JOB_STATUS_PAUSED | JOB_STATUS_DELETING), 0u);
    EXPECT_EQ(WideView(jobs[1].pUserName), u"User");
    const DWORD users = jobs[1].JobId;
    ASSERT_TRUE(WritePrinter(admin, bytes, sizeof bytes, &written));
    ASSERT_TRUE(EndDocPrinter(admin));
    HANDLE manager = Open(PRINTER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(SetJobW(manager, users, 0, nullptr, JOB_CONTROL_DELETE)) << GetLastError();
    ClosePrinter(manager);
    EXPECT_TRUE(SetJobW(admin, job, 0, nullptr, JOB_CONTROL_DELETE)) << GetLastError();
    ASSERT_TRUE(EnumJobsW(admin, 0, 16, 1, list.data(), DWORD(list.size()), &needed, &count));
    EXPECT_EQ(count, 0u);
    ClosePrinter(admin);
}

constexpr char16_t kPrintersKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
// Values AddPrinter writes to a printer's key: its name, fourteen settings, its DEVMODE.
constexpr DWORD kPrinterValues = 16;

// The printer keys of the machine's registry, each with its number of values.
std::map<std::u16string, DWORD> PrinterKeys() {
    std::map<std::u16string, DWORD> keys;
    HKEY printers = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPrintersKey, 0, KEY_READ, &printers) != ERROR_SUCCESS) return keys;
    WCHAR name[256];
    for (DWORD i = 0; RegEnumKeyW(printers, i, name, 256) == ERROR_SUCCESS; ++i) {
        HKEY key = nullptr;
        DWORD values = 0;
        if (RegOpenKeyExW(printers, name, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            WCHAR value[64];
            for (DWORD length = 64; RegEnumValueW(key, values, value, &length, nullptr, nullptr, nullptr, nullptr) ==
                                    ERROR_SUCCESS;
                 length = 64)
                ++values;
            RegCloseKey(key);
        }
        keys[std::u16string(WideView(name))] = values;
    }
    RegCloseKey(printers);
    return keys;
}

std::vector<PRINTER_INFO_2W> ListPrinters(std::vector<BYTE>& buffer) {
    DWORD needed = 0, returned = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned);
    buffer.assign(std::max<DWORD>(needed, 1), 0);
    if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), DWORD(buffer.size()), &needed, &returned))
        return {};
    const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    return {p, p + returned};
}

// The spooler killed while an installer adds printers one after another, at
// a later moment in each round: after the restart every printer it has is
// whole, and so is every printer key of the registry.
TEST_F(SpoolerDaemonTest, APrinterIsAddedWholeOrNotAtAllWhenTheSpoolerIsKilled) {
    constexpr int kRounds = 12;
    for (int round = 0; round < kRounds; ++round) {
        std::atomic<int> added{0};
        std::thread installer([&] {
            for (int n = 0;; ++n) {
                HANDLE h = AddPrinter(u"Queue " + Utf8ToUtf16(std::to_string(round) + "-" + std::to_string(n)));
                if (!h) return;
                ClosePrinter(h);
                ++added;
            }
        });
        for (int waited = 0; added == 0 && waited < 10'000; ++waited) usleep(1000);
        usleep(useconds_t(round * 600));
        m_daemon.Kill();
        installer.join();
        ASSERT_GT(added.load(), 0) << "round " << round << ": " << GetLastError();
        ASSERT_TRUE(m_daemon.Start());

        std::vector<BYTE> buffer;
        const auto printers = ListPrinters(buffer);
        EXPECT_GE(printers.size(), size_t(added.load())) << "round " << round;
        for (const auto& p : printers) {
            const std::string name = Utf16ToUtf8(WideView(p.pPrinterName));
            EXPECT_EQ(WideView(p.pPrintProcessor), u"WinPrint") << name;
            EXPECT_EQ(WideView(p.pDatatype), u"RAW") << name;
            EXPECT_NE(p.Priority, 0u) << name;
            EXPECT_NE(p.Attributes & PRINTER_ATTRIBUTE_LOCAL, 0u) << name;
        }
        for (const auto& [name, values] : PrinterKeys())
            EXPECT_EQ(values, kPrinterValues) << Utf16ToUtf8(name) << " in round " << round;
        // The next round starts with room for printers.
        for (const auto& p : printers) {
            PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
            HANDLE h = nullptr;
            ASSERT_TRUE(OpenPrinterW(p.pPrinterName, &h, &all));
            EXPECT_TRUE(DeletePrinter(h));
            ClosePrinter(h);
        }
    }
}

// What a spooler that wrote a printer value by value left when it was
// killed: the started spooler drops it, and the name can be added again.
TEST_F(SpoolerDaemonTest, AHalfMadePrinterIsDroppedAtStart) {
    m_daemon.Stop();
    const std::u16string path = std::u16string(kPrintersKey) + u"\\" + kPrinter;
    HKEY key = nullptr;
    RegistryActAsSystemOnThisThread(true);
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string name(kPrinter), port = u"USB001", driver = u"Varnel 770";
    for (const auto& [value, text] : {std::pair{u"Name", &name}, {u"Port", &port}, {u"Printer Driver", &driver}})
        ASSERT_EQ(RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                                 DWORD((text->size() + 1) * 2)),
                  ERROR_SUCCESS);
    RegCloseKey(key);
    RegistryActAsSystemOnThisThread(false);

    ASSERT_TRUE(m_daemon.Start());
    std::vector<BYTE> buffer;
    EXPECT_TRUE(ListPrinters(buffer).empty());
    EXPECT_TRUE(PrinterKeys().empty());
    HANDLE added = AddPrinter(kPrinter);
    ASSERT_NE(added, nullptr) << GetLastError();
    ClosePrinter(added);
    EXPECT_EQ(PrinterKeys(), (std::map<std::u16string, DWORD>{{kPrinter, kPrinterValues}}));
}

// Spooled documents are files of the spooler's folder, 0600, within the
// quota the machine sets: a write past it is refused whole, and the other
// documents are written and the other jobs served meanwhile.
TEST_F(SpoolerDaemonTest, DocumentsAreSpooledToFilesWithinTheQuota) {
    constexpr DWORD kMiB = 1u << 20;
    m_daemon.Stop();
    Daemon limited(m_root.path(), {"QRN_SPOOL_QUOTA=" + std::to_string(8 * kMiB)});
    ASSERT_TRUE(limited.Start());
    HANDLE added = AddPrinter(kPrinter);
    ASSERT_NE(added, nullptr);
    ClosePrinter(added);

    auto start = [&](const char16_t* document, DWORD& job) {
        HANDLE h = Open(PRINTER_ACCESS_USE);
        DOC_INFO_1W doc{const_cast<LPWSTR>(document), nullptr, const_cast<LPWSTR>(u"RAW")};
        job = h ? StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc)) : 0;
        return h;
    };
    auto write = [](HANDLE h, DWORD bytes) -> DWORD {
        std::vector<uint8_t> data(bytes, 0xA5);
        DWORD written = 0;
        return WritePrinter(h, data.data(), bytes, &written) ? ERROR_SUCCESS : GetLastError();
    };
    DWORD jobA = 0, jobB = 0, jobC = 0;
    HANDLE a = start(u"a", jobA), b = start(u"b", jobB);
    ASSERT_TRUE(jobA && jobB);
    ASSERT_EQ(write(a, 3 * kMiB), ERROR_SUCCESS);
    ASSERT_EQ(write(b, 4 * kMiB), ERROR_SUCCESS);
    EXPECT_EQ(write(b, 2 * kMiB), ERROR_NOT_ENOUGH_QUOTA);
    // Meanwhile another job is spooled and completed.
    HANDLE c = start(u"c", jobC);
    ASSERT_NE(jobC, 0u);
    EXPECT_EQ(write(c, 64 * 1024), ERROR_SUCCESS);
    EXPECT_TRUE(EndDocPrinter(c));

    // Each document is a file of its own, as large as what was taken of it.
    const auto folder = m_root.path() / "C" / "WINDOWS" / "system32" / "spool" / "PRINTERS";
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::map<uintmax_t, int> sizes;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".SPL") continue;
        ++sizes[entry.file_size()];
        ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << entry.path();
    }
    EXPECT_EQ(sizes, (std::map<uintmax_t, int>{{64 * 1024, 1}, {3 * kMiB, 1}, {4 * kMiB, 1}}));
    std::vector<BYTE> record(8192);
    DWORD needed = 0;
    ASSERT_TRUE(GetJobW(b, jobB, 2, record.data(), DWORD(record.size()), &needed));
    EXPECT_EQ(reinterpret_cast<JOB_INFO_2W*>(record.data())->Size, 4 * kMiB);

    // A deleted job gives its room back.
    ASSERT_TRUE(SetJobW(a, jobA, 0, nullptr, JOB_CONTROL_DELETE)) << GetLastError();
    EXPECT_EQ(write(b, 2 * kMiB), ERROR_SUCCESS);
    EXPECT_TRUE(EndDocPrinter(b));
    for (HANDLE h : {a, b, c}) ClosePrinter(h);
}

}  // namespace

// Change notifications cross the socket: the daemon's service signals this
// process's waitable handles, and a daemon that goes away leaves them quiet
// and closable.
TEST_F(SpoolerDaemonTest, ChangeNotificationsAcrossTheSocket) {
    constexpr DWORD kSignalMs = 5000;
    HANDLE server = nullptr;
    ASSERT_TRUE(OpenPrinterW(nullptr, &server, nullptr));
    WORD fields[] = {PRINTER_NOTIFY_FIELD_PRINTER_NAME};
    PRINTER_NOTIFY_OPTIONS_TYPE type{PRINTER_NOTIFY_TYPE, 0, 0, 0, 1, fields};
    PRINTER_NOTIFY_OPTIONS options{2, 0, 1, &type};
    HANDLE additions = FindFirstPrinterChangeNotification(server, PRINTER_CHANGE_ADD_PRINTER, 0, &options);
    ASSERT_NE(additions, INVALID_HANDLE_VALUE) << GetLastError();

    HANDLE added = AddPrinter(kPrinter);
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(WaitForSingleObject(additions, kSignalMs), WAIT_OBJECT_0);
    DWORD change = 0;
    void* info = nullptr;
    ASSERT_TRUE(FindNextPrinterChangeNotification(additions, &change, nullptr, &info));
    EXPECT_EQ(change, PRINTER_CHANGE_ADD_PRINTER);
    ASSERT_NE(info, nullptr);
    auto* i = static_cast<PRINTER_NOTIFY_INFO*>(info);
    ASSERT_EQ(i->Count, 1u);
    EXPECT_EQ(WideView(static_cast<const WCHAR*>(i->aData[0].NotifyData.Data.pBuf)), kPrinter);
    FreePrinterNotifyInfo(i);

    // A document on the printer: its own watch hears of the job.
    HANDLE jobs = FindFirstPrinterChangeNotification(added, PRINTER_CHANGE_JOB, 0, nullptr);
    ASSERT_NE(jobs, INVALID_HANDLE_VALUE);
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"page"), nullptr, const_cast<LPWSTR>(u"RAW")};
    ASSERT_NE(StartDocPrinterW(added, 1, reinterpret_cast<LPBYTE>(&doc)), 0u) << GetLastError();
    ASSERT_EQ(WaitForSingleObject(jobs, kSignalMs), WAIT_OBJECT_0);
    ASSERT_TRUE(FindNextPrinterChangeNotification(jobs, &change, nullptr, nullptr));
    EXPECT_NE(change & PRINTER_CHANGE_JOB, 0u);
    EXPECT_EQ(change & PRINTER_CHANGE_PRINTER, 0u);
    EXPECT_EQ(WaitForSingleObject(additions, 0), WAIT_TIMEOUT);

    // The service goes: both watches are lost with their connection, which
    // they say by being signalled and failing FindNext; the handles still close.
    EXPECT_EQ(m_daemon.Stop(), 0);
    for (HANDLE lost : {additions, jobs}) {
        ASSERT_EQ(WaitForSingleObject(lost, kSignalMs), WAIT_OBJECT_0);
        EXPECT_FALSE(FindNextPrinterChangeNotification(lost, &change, nullptr, nullptr));
    }
    EXPECT_TRUE(FindClosePrinterChangeNotification(additions));
    EXPECT_TRUE(FindClosePrinterChangeNotification(jobs));
    ClosePrinter(added);
    ClosePrinter(server);
}
