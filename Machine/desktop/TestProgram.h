// For the desktop's tests: a program started as a process of its own on the
// test's machine root, its standard output read line by line and its
// standard input written to. It is ended (SIGTERM) when the object goes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/fs/MachineRoot.h"

extern char** environ;

class TestProgram {
public:
    explicit TestProgram(std::string program, std::vector<std::string> arguments = {}) {
        int out[2], in[2];
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        std::vector<std::string> env{"QRN_MACHINE_ROOT=" + std::filesystem::absolute(MachineRoot()).string()};
        for (char** e = environ; *e; ++e)
            if (std::string_view(*e).rfind("QRN_MACHINE_ROOT=", 0) != 0) env.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        arguments.insert(arguments.begin(), program);
        std::vector<char*> argv;
        for (auto& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(in[0]);
        m_out = out[0];
        m_in = in[1];
    }
    ~TestProgram() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            Wait();
        }
        close(m_out);
        close(m_in);
    }
    TestProgram(const TestProgram&) = delete;
    TestProgram& operator=(const TestProgram&) = delete;

    // The next whole line it wrote; "" when none came within 20 s.
    std::string Line() {
        for (;;) {
            if (auto end = m_read.find('\n'); end != std::string::npos) {
                std::string line = m_read.substr(0, end);
                m_read.erase(0, end + 1);
                return line;
            }
            pollfd p{m_out, POLLIN, 0};
            if (poll(&p, 1, 20'000) <= 0) return "";
            char buffer[256];
            const ssize_t n = read(m_out, buffer, sizeof buffer);
            if (n <= 0) return "";
            m_read.append(buffer, static_cast<size_t>(n));
        }
    }
    // Writes one line to its standard input.
    void Send(const std::string& line) {
        const std::string whole = line + "\n";
        EXPECT_EQ(write(m_in, whole.data(), whole.size()), static_cast<ssize_t>(whole.size()));
    }
    void Kill() { kill(m_pid, SIGKILL); }
    int Wait() {
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_in = -1;
    std::string m_read;
};
