#include "Platform/sync/Mutex.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/sync/Event.h"
#include "Platform/sync/SyncTestSupport.h"
#include "Platform/sync/Thread.h"
#include "Platform/sync/Wait.h"

// The other process of the machine-wide tests is this test program again,
// started with QRN_SYNC_CHILD naming its part. It runs that part before the
// tests (from a static initialiser) and ends.
namespace {

constexpr char kChildMode[] = "QRN_SYNC_CHILD";
constexpr char kChildName[] = "QRN_SYNC_CHILD_MUTEX";
constexpr char kChildToParent[] = "QRN_SYNC_CHILD_OUT";
constexpr char kChildFromParent[] = "QRN_SYNC_CHILD_IN";

int EnvFd(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::atoi(v) : -1;
}

void Report(const std::string& line) {
    const std::string text = line + "\n";
    (void)!::write(EnvFd(kChildToParent), text.data(), text.size());
}

// "probe": opens the name, answers the last error and whether a handle came back.
// "hold": creates the name owning it, answers, waits until the parent closes
// its end of the pipe and ends without releasing.
// "session": a program that ends with the session, as the status monitor
// does: SIGTERM blocked in every thread and taken by a thread of its own,
// which lets the program end once its main thread is free. Answers
// "creating", then creates the name.
bool RunChildPartIfAsked() {
    const char* mode = std::getenv(kChildMode);
    if (!mode) return false;
    const std::u16string name = Utf8ToUtf16(std::getenv(kChildName));
    if (std::string(mode) == "session") {
        sigset_t end;
        sigemptyset(&end);
        sigaddset(&end, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &end, nullptr);
        std::atomic<bool> told{false};
        std::thread waiter([&] {
            int received = 0;
            sigwait(&end, &received);
            told = true;
        });
        Report("creating");
        CreateMutexW(nullptr, FALSE, name.c_str());
        waiter.join();
        std::_Exit(told ? 0 : 1);
    }
    const bool hold = std::string(mode) == "hold";
    HANDLE h = CreateMutexW(nullptr, hold, name.c_str());
    Report(std::to_string(GetLastError()) + (h ? " handle" : " null"));
    if (hold) {
        char go;
        (void)!::read(EnvFd(kChildFromParent), &go, 1);
    }
    std::_Exit(0);
}

[[maybe_unused]] const bool kIsChild = RunChildPartIfAsked();

// Another process running one part against the machine root `root`.
class ChildProcess {
public:
    ChildProcess(const char* mode, const std::string& mutexName, const std::filesystem::path& root) {
        int toParent[2], fromParent[2];
        // Close-on-exec but for the two ends the child keeps, so that closing
        // the parent's end is the end of input for the child.
        if (::pipe2(toParent, O_CLOEXEC) != 0 || ::pipe2(fromParent, O_CLOEXEC) != 0) return;
        // Everything the child needs is built before fork: after it, the
        // child only calls exec.
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back(std::string(kChildMode) + "=" + mode);
        env.push_back(std::string(kChildName) + "=" + mutexName);
        env.push_back(std::string("QRN_MACHINE_ROOT=") + root.string());
        env.push_back(std::string(kChildToParent) + "=" + std::to_string(toParent[1]));
        env.push_back(std::string(kChildFromParent) + "=" + std::to_string(fromParent[0]));
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char program[] = "/proc/self/exe";
        char* argv[] = {program, nullptr};
        m_pid = ::fork();
        if (m_pid == 0) {
            ::fcntl(toParent[1], F_SETFD, 0);
            ::fcntl(fromParent[0], F_SETFD, 0);
            ::execve(program, argv, envp.data());
            ::_exit(127);
        }
        ::close(toParent[1]);
        ::close(fromParent[0]);
        m_in = toParent[0];
        m_out = fromParent[1];
    }
    ~ChildProcess() {
        Finish();
        if (m_in >= 0) ::close(m_in);
    }
    // The child's answer line ("183 handle").
    std::string Answer() {
        std::string line;
        char c;
        while (::read(m_in, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    // Whether the child ended within `limit`; one that did not is killed.
    bool EndsWithin(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (::waitpid(m_pid, &m_status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= until) {
                ::kill(m_pid, SIGKILL);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        m_pid = -1;
        return true;
    }
    void Signal(int signal) const { ::kill(m_pid, signal); }
    // Lets a holding child end; answers its exit status.
    int Finish() {
        if (m_out >= 0) {
            ::close(m_out);
            m_out = -1;
        }
        if (m_pid > 0) {
            ::waitpid(m_pid, &m_status, 0);
            m_pid = -1;
        }
        return m_status;
    }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_status = -1;
};

std::string AnswerFor(DWORD error) { return std::to_string(error) + " handle"; }

}  // namespace

using MutexTest = ManualClockTest;

TEST_F(MutexTest, TheOwnerEntersAgainAndReleasesAsOftenAsItEntered) {
    HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // recursion: owned twice now
    std::atomic<DWORD> other{WAIT_FAILED};
    std::thread t([&] {
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);
        SetLastError(0);
        EXPECT_FALSE(ReleaseMutex(mutex));
        EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
        other = WaitForSingleObject(mutex, INFINITE);
        ReleaseMutex(mutex);
    });
    ASSERT_TRUE(clock.WaitForWaiters(1));
    EXPECT_TRUE(ReleaseMutex(mutex));
    ASSERT_TRUE(clock.WaitForWaiters(1));
    EXPECT_EQ(other, WAIT_FAILED);  // still owned once
    EXPECT_TRUE(ReleaseMutex(mutex));
    t.join();
    EXPECT_EQ(other, WAIT_OBJECT_0);
    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    CloseHandle(mutex);
}

TEST_F(MutexTest, AThreadThatEndsOwningAMutexAbandonsIt) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    HANDLE quit = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE other = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread owner([&] {
        ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
        WaitForSingleObject(quit, INFINITE);
    });  // ends without ReleaseMutex
    ASSERT_TRUE(clock.WaitForWaiters(1));
    std::atomic<DWORD> waited{WAIT_FAILED};
    std::thread waiter([&] {
        HANDLE set[2] = {other, mutex};
        waited = WaitForMultipleObjects(2, set, FALSE, INFINITE);
    });
    ASSERT_TRUE(clock.WaitForWaiters(2));
    SetEvent(quit);
    owner.join();
    waiter.join();
    EXPECT_EQ(waited, WAIT_ABANDONED_0 + 1);
    // The waiter took it and ended owning it as well; the next owner hears of
    // that abandonment, and only once.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    for (HANDLE h : {mutex, quit, other}) CloseHandle(h);
}

TEST(Mutex, CreateThreadThreadsAbandonTheirMutexesBeforeTheirHandleIsSignalled) {
    struct Shared {
        HANDLE mutex;
    } shared{CreateMutexW(nullptr, FALSE, nullptr)};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            return WaitForSingleObject(static_cast<Shared*>(p)->mutex, 0) == WAIT_OBJECT_0 ? 0 : 1;
        },
        &shared, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(WaitForSingleObject(shared.mutex, 0), WAIT_ABANDONED_0);
    ReleaseMutex(shared.mutex);
    CloseHandle(thread);
    CloseHandle(shared.mutex);
}

TEST(Mutex, NamesInOneProcessShareOneObject) {
    ScopedMachineRoot root;
    SetLastError(ERROR_ACCESS_DENIED);
    HANDLE first = CreateMutexW(nullptr, TRUE, u"Local\\Single");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    for (const char16_t* same : {u"Single", u"Global\\Single", u"Local\\Single"}) {
        HANDLE again = CreateMutexW(nullptr, FALSE, same);
        ASSERT_NE(again, nullptr);
        EXPECT_NE(again, first);
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        // One object: this thread owns it through either handle.
        EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseMutex(again));
        CloseHandle(again);
    }
    std::thread([&] {
        HANDLE other = CreateMutexW(nullptr, TRUE, u"Single");  // exists: not taken
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_TIMEOUT);
        CloseHandle(other);
    }).join();
    // Names are case-sensitive.
    HANDLE otherCase = CreateMutexW(nullptr, FALSE, u"SINGLE");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(otherCase);
    ReleaseMutex(first);
    CloseHandle(first);
    // Gone with its last handle: the name is created afresh.
    HANDLE fresh = CreateMutexW(nullptr, FALSE, u"Single");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(fresh);
}

TEST(Mutex, NamesStayInsideTheObjectFolder) {
    ScopedMachineRoot root;
    struct Case {
        std::u16string name;
        DWORD error;
    };
    const Case cases[] = {
        {u"../../escape", ERROR_SUCCESS},
        {u"/etc/passwd", ERROR_SUCCESS},
        {u"a\\b", ERROR_PATH_NOT_FOUND},
        {u"Local\\", ERROR_INVALID_NAME},
        {std::u16string(MAX_PATH + 1, u'x'), ERROR_FILENAME_EXCED_RANGE},
        {std::u16string(150, u'\u00e9'), ERROR_FILENAME_EXCED_RANGE},  // fine for Windows, too long for a file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.name).substr(0, 20));
        SetLastError(0);
        HANDLE h = CreateMutexW(nullptr, FALSE, c.name.c_str());
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(h != nullptr, c.error == ERROR_SUCCESS);
        if (h) CloseHandle(h);
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path()))
        EXPECT_EQ(entry.path().parent_path().filename(), entry.is_directory() ? root.path().filename() : "BaseNamedObjects")
            << entry.path();
}

TEST(Mutex, ANameHeldByAnotherProcessAnswersAlreadyExistsWithAHandle) {
    ScopedMachineRoot root;
    const std::string name = "VIGILO-088FA840-B10D-11D3-BC36-006067709674";
    HANDLE mine = CreateMutexW(nullptr, FALSE, Utf8ToUtf16(name).c_str());
    ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
    {
        ChildProcess probe("probe", name, root.path());
        EXPECT_EQ(probe.Answer(), AnswerFor(ERROR_ALREADY_EXISTS));
        EXPECT_EQ(probe.Finish(), 0);
    }
    CloseHandle(mine);
    {
        ChildProcess probe("probe", name, root.path());
        EXPECT_EQ(probe.Answer(), AnswerFor(ERROR_SUCCESS));
    }
    // And the other way round: the other process holds it.
    ChildProcess holder("hold", name, root.path());
    ASSERT_EQ(holder.Answer(), AnswerFor(ERROR_SUCCESS));
    SetLastError(0);
    HANDLE second = CreateMutexW(nullptr, TRUE, Utf8ToUtf16(name).c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Owned over there: not obtainable here, though initial ownership was asked for.
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
    EXPECT_EQ(holder.Finish(), 0);
    // The holder died owning it; the wait (bounded, on the real clock) hears so.
    EXPECT_EQ(WaitForSingleObject(second, 10'000), WAIT_ABANDONED_0);
    EXPECT_TRUE(ReleaseMutex(second));
    CloseHandle(second);
}

TEST(Mutex, AWaitForANameReleasedInAnotherProcessEnds) {
    ScopedMachineRoot root;
    ChildProcess holder("hold", "Handover", root.path());
    ASSERT_EQ(holder.Answer(), AnswerFor(ERROR_SUCCESS));
    HANDLE h = CreateMutexW(nullptr, FALSE, u"Handover");
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread waiter([&] { result = WaitForSingleObject(h, INFINITE); });
    holder.Finish();
    waiter.join();
    EXPECT_EQ(result, WAIT_ABANDONED_0);
    CloseHandle(h);
}

namespace {

// Another process that keeps an exclusive lock on one of the object folder's
// files until it is let go: one that stopped while holding it, or one that
// is not the machine's.
class LockHolder {
public:
    explicit LockHolder(const std::filesystem::path& file) {
        int ready[2], release[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) return;
        std::filesystem::create_directories(file.parent_path());
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only the parent's end keeps the release pipe open.
            ::close(release[1]);
            ::close(ready[0]);
            const int fd = ::open(file.c_str(), O_RDWR | O_CREAT, 0600);
            const char byte = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? '1' : '0';
            (void)!::write(ready[1], &byte, 1);
            char go;
            (void)!::read(release[0], &go, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        char byte = '0';
        m_locked = ::read(ready[0], &byte, 1) == 1 && byte == '1';
        ::close(ready[0]);
        m_release = release[1];
    }
    ~LockHolder() { Release(); }
    bool locked() const { return m_locked; }
    void Release() {
        if (m_release >= 0) ::close(m_release);
        m_release = -1;
        if (m_pid > 0) ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_locked = false;
};

}  // namespace

// A lock on the guard, or on a name's file, that someone keeps does not hang
// the creation of the name: it gives up with ERROR_TIMEOUT after its limit,
// and the name works again once the lock is let go.
TEST(Mutex, ALockKeptByAnotherProcessDoesNotHangCreation) {
    const char* const kept[] = {".guard", "Kept.mutex"};
    for (const char* file : kept) {
        ScopedMachineRoot root;
        LockHolder holder(root.path() / "BaseNamedObjects" / file);
        ASSERT_TRUE(holder.locked()) << file;
        auto created = std::async(std::launch::async, [] {
            HANDLE h = CreateMutexW(nullptr, FALSE, u"Kept");
            const DWORD error = GetLastError();
            if (h) CloseHandle(h);
            return h ? ERROR_SUCCESS : error;
        });
        const bool back = created.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (!back) holder.Release();
        EXPECT_TRUE(back) << "a kept " << file << " hung the creation";
        EXPECT_EQ(created.get(), back ? DWORD(ERROR_TIMEOUT) : DWORD(ERROR_SUCCESS)) << file;

        holder.Release();
        HANDLE h = CreateMutexW(nullptr, FALSE, u"Kept");
        EXPECT_NE(h, nullptr) << file;
        if (h) CloseHandle(h);
    }
}

// A program that takes SIGTERM on a thread of its own still ends when it is
// told to while it waits to create a name behind a kept guard.
TEST(Mutex, SigtermEndsAProgramWaitingBehindAKeptGuard) {
    ScopedMachineRoot root;
    LockHolder holder(root.path() / "BaseNamedObjects" / ".guard");
    ASSERT_TRUE(holder.locked());
    ChildProcess program("session", "Kept", root.path());
    ASSERT_EQ(program.Answer(), "creating");
    // Into the wait, most likely; either way it must end.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    program.Signal(SIGTERM);
    EXPECT_TRUE(program.EndsWithin(std::chrono::seconds(10)));
}
