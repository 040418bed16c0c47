// Two processes of one machine writing and reading the registry at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Platform/base/Format.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/registry/Registry.h"

namespace {

constexpr int kValues = 150;
constexpr const char16_t* kSharedKey = u"SOFTWARE\\Varnel\\Shared";

// Writes kValues values named <prefix><n> and, between them, the value
// "Last" that both writers overwrite. Returns the number of failed calls.
int WriteValues(char16_t prefix) {
    int failures = 0;
    HKEY k = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSharedKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
        return kValues * 2;
    for (int i = 0; i < kValues; ++i) {
        const std::u16string name = FormatW(u"%c%d", {prefix, i});
        const DWORD value = static_cast<DWORD>(i);
        failures += RegSetValueExW(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) != ERROR_SUCCESS;
        const std::u16string last = FormatW(u"%c-%d", {prefix, i});
        failures += RegSetValueExW(k, u"Last", 0, REG_SZ, reinterpret_cast<const BYTE*>(last.c_str()),
                                   static_cast<DWORD>((last.size() + 1) * 2)) != ERROR_SUCCESS;
    }
    RegCloseKey(k);
    return failures;
}

// The number of values <prefix>0.. that are missing or wrong.
int CountMissing(char16_t prefix) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSharedKey, 0, KEY_READ, &k) != ERROR_SUCCESS) return kValues;
    int missing = 0;
    for (int i = 0; i < kValues; ++i) {
        const std::u16string name = FormatW(u"%c%d", {prefix, i});
        DWORD value = 0, size = 4, type = 0;
        missing += RegQueryValueExW(k, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
                       ERROR_SUCCESS ||
                   value != static_cast<DWORD>(i) || type != REG_DWORD;
    }
    RegCloseKey(k);
    return missing;
}

// A pipe between this process and a child forked from it; both ends close with it.
struct Pipe {
    int ends[2] = {-1, -1};
    ~Pipe() {
        for (int fd : ends)
            if (fd >= 0) ::close(fd);
    }
    bool Read(char& byte) const { return ::read(ends[0], &byte, 1) == 1; }
    bool Write(char byte) const { return ::write(ends[1], &byte, 1) == 1; }
};

// Opens both pipes, then forks: the child's id, 0 in the child, -1 on failure.
pid_t ForkWithPipes(Pipe& a, Pipe& b) {
    if (::pipe(a.ends) != 0 || ::pipe(b.ends) != 0) return -1;
    return ::fork();
}

TEST(RegistryProcesses, TwoProcessesWriteAndReadTheSameDatabase) {
    ScopedMachineRoot root;
    SetStandardUser(false);
    // The parent has the database open before the fork: the child must not reuse that connection.
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(k);

    Pipe go, done;
    const pid_t child = ForkWithPipes(go, done);
    ASSERT_GE(child, 0);
    if (child == 0) {
        char byte = 0;
        if (!go.Read(byte)) ::_exit(100);
        int failures = WriteValues(u'c');
        // Once the parent has written everything, its values are visible here.
        if (!done.Read(byte)) ::_exit(101);
        failures += CountMissing(u'p');
        ::_exit(failures > 99 ? 99 : failures);
    }
    // Both start together.
    ASSERT_TRUE(go.Write('g'));
    EXPECT_EQ(WriteValues(u'p'), 0);
    ASSERT_TRUE(done.Write('d'));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed calls or missing values in the child";
    EXPECT_EQ(CountMissing(u'c'), 0);
    EXPECT_EQ(CountMissing(u'p'), 0);
    // The value both overwrote holds one writer's last text, whole.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSharedKey, 0, KEY_READ, &k), ERROR_SUCCESS);
    WCHAR last[32] = {};
    DWORD size = sizeof last;
    ASSERT_EQ(RegQueryValueExW(k, u"Last", nullptr, nullptr, reinterpret_cast<BYTE*>(last), &size), ERROR_SUCCESS);
    const std::u16string text(last);
    EXPECT_TRUE(text == FormatW(u"c-%d", {kValues - 1}) || text == FormatW(u"p-%d", {kValues - 1})) << size;
    EXPECT_EQ(size, (text.size() + 1) * 2);
    RegCloseKey(k);
}

// One test-and-set of the flag "Claim<n>": true when this call set it (or
// the call failed, which counts as a claim too).
bool ClaimFlag(HKEY key, int n) {
    const std::u16string name = FormatW(u"Claim%d", {n});
    const DWORD one = 1;
    BOOL written = FALSE;
    return RegSetValueIfW(key, name.c_str(), [](const RegStoredValue* v) { return v == nullptr; }, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&one), 4, &written) != ERROR_SUCCESS ||
           written != FALSE;
}

// Two processes claim the same flags, each flag in a round that both start
// together: every flag is claimed by one of them, never by both.
TEST(RegistryProcesses, ATestAndSetIsWonByOneProcessOnly) {
    constexpr int kRounds = 1000;
    ScopedMachineRoot root;
    SetStandardUser(false);
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSharedKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    Pipe go, claims;
    const pid_t child = ForkWithPipes(go, claims);
    ASSERT_GE(child, 0);
    if (child == 0) {
        HKEY own = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSharedKey, 0, KEY_ALL_ACCESS, &own) != ERROR_SUCCESS) ::_exit(100);
        for (int round = 0; round < kRounds; ++round) {
            char byte = 0;
            if (!go.Read(byte)) ::_exit(101);
            if (!claims.Write(ClaimFlag(own, round) ? '1' : '0')) ::_exit(102);
        }
        ::_exit(0);
    }
    int twice = 0, never = 0;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(go.Write('g'));
        const bool mine = ClaimFlag(k, round);
        char theirs = 0;
        ASSERT_TRUE(claims.Read(theirs));
        twice += mine && theirs == '1';
        never += !mine && theirs != '1';
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(twice, 0) << "flags both processes claimed";
    EXPECT_EQ(never, 0) << "flags neither claimed";
    RegCloseKey(k);
}

// A key written whole by a process killed at any moment is there with every
// value or not at all.
TEST(RegistryProcesses, AKeyWrittenWholeIsWholeAfterAKill) {
    constexpr int kRounds = 12;
    constexpr int kKeyValues = 16;
    ScopedMachineRoot root;
    SetStandardUser(false);
    const std::u16string parent = u"SOFTWARE\\Varnel\\Whole";
    for (int round = 0; round < kRounds; ++round) {
        Pipe started, unused;
        const pid_t child = ForkWithPipes(started, unused);
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::vector<std::u16string> names;
            for (int v = 0; v < kKeyValues; ++v) names.push_back(FormatW(u"Value%d", {v}));
            std::vector<BYTE> data(512, 0x5A);
            for (int n = 0;; ++n) {
                std::vector<RegValueToWrite> values;
                for (const auto& name : names) values.push_back({name.c_str(), REG_BINARY, data});
                const std::u16string key = parent + FormatW(u"\\R%dK%d", {round, n});
                if (RegCreateKeyWithValuesW(HKEY_LOCAL_MACHINE, key.c_str(), values) != ERROR_SUCCESS) ::_exit(101);
                // Under way once the database is open and the first key written.
                if (n == 0 && !started.Write('s')) ::_exit(100);
            }
        }
        char byte = 0;
        ASSERT_TRUE(started.Read(byte));
        // Killed at a different moment each round.
        ::usleep(useconds_t(round * 900));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << WEXITSTATUS(status);
    }
    HKEY all = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, parent.c_str(), 0, KEY_READ, &all), ERROR_SUCCESS);
    WCHAR name[256];
    DWORD keys = 0;
    for (; RegEnumKeyW(all, keys, name, 256) == ERROR_SUCCESS; ++keys) {
        HKEY k = nullptr;
        ASSERT_EQ(RegOpenKeyExW(all, name, 0, KEY_READ, &k), ERROR_SUCCESS);
        DWORD count = 0;
        WCHAR valueName[64];
        for (;; ++count) {
            DWORD length = 64;
            if (RegEnumValueW(k, count, valueName, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
        }
        EXPECT_EQ(count, DWORD(kKeyValues)) << "key " << std::string(name, name + WideLength(name));
        RegCloseKey(k);
    }
    EXPECT_GE(keys, DWORD(kRounds));   // each writer got at least its first key written
    RegCloseKey(all);
}

}  // namespace
