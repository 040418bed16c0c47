// For tests that need another Unix account of the host: code run in a forked
// child that has become uid/gid 65534 (the host's unprivileged "nobody"; no
// account is created). Only root can become someone else; elsewhere such a
// test skips and says why.
//
//   TEST(Service, RefusesAnotherAccount) {
//       SKIP_UNLESS_OTHER_ACCOUNT();
//       EXPECT_TRUE(RunAsOtherAccount([&]() -> std::string {
//           return Connects(path) ? "another account was served" : "";
//       }));
//   }
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

constexpr uid_t kOtherAccountUid = 65534;
constexpr gid_t kOtherAccountGid = 65534;

// Why this process cannot run code as the other account, or nullptr when it can.
const char* OtherAccountUnavailable();

// Skips the calling test, saying why, when no other account can be had.
#define SKIP_UNLESS_OTHER_ACCOUNT()                                             \
    do {                                                                        \
        if (const char* otherAccountWhy = OtherAccountUnavailable())            \
            GTEST_SKIP() << otherAccountWhy;                                    \
    } while (0)

// Runs `body` in a forked child that has dropped its supplementary groups and
// become uid/gid 65534. `body` answers "" when all it checked held, otherwise
// what went wrong; an exception counts as a failure with its text. The child
// ends with _exit and never returns into the test, so gtest assertions inside
// `body` count for nothing: answer a text instead. The result carries the
// body's text, or how the child ended when it said nothing (a signal, a
// failed drop of its rights, or not ended within `limit`, when it is killed).
// The child is a fork of the test process: what other threads of the test
// held locked at the fork stays locked in it, so `body` should keep to calls
// of its own (sockets, files, a fresh client).
testing::AssertionResult RunAsOtherAccount(const std::function<std::string()>& body,
                                           std::chrono::milliseconds limit = std::chrono::seconds(60));
