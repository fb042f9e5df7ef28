// Two processes, each with the game's transport, play one match through the relay program on
// loopback: both meet in one room, exchange their turn records in order and leave. Every
// process is bounded in time and killed if it overstays.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

class Child {
public:
    ~Child() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) ::close(m_out);
    }

    bool spawn(std::vector<std::string> args) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        int rc = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_out = fds[0];
        if (rc != 0) m_pid = -1;
        return rc == 0;
    }

    // Reads what the child wrote until a full line is there or the bound passes.
    std::string readLine(double maxWallSeconds) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxWallSeconds);
        while (m_text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
            if (!pump(100)) break;
        return m_text.substr(0, m_text.find('\n'));
    }

    // The exit code; -1 when the child is still running after the bound (it is then killed).
    int wait(double maxWallSeconds) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxWallSeconds);
        while (m_pid > 0) {
            pump(10);
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                while (pump(0)) {
                }
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() >= deadline) return -1;
        }
        return -1;
    }

    const std::string& output() const { return m_text; }

private:
    bool pump(int timeoutMs) {
        pollfd p{m_out, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        char buf[512];
        ssize_t n = ::read(m_out, buf, sizeof buf);
        if (n <= 0) return false;
        m_text.append(buf, static_cast<size_t>(n));
        return true;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_text;
};

int countLines(const std::string& text, const std::string& prefix) {
    std::istringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.compare(0, prefix.size(), prefix) == 0;
    return n;
}

TEST(PhotonRelay, TwoProcessesExchangeTurnRecords) {
    Child relay;
    ASSERT_TRUE(relay.spawn({RT_RELAY_PATH, "--port", "0", "--idle-exit", "3", "--max-lifetime", "60"}));
    const std::string line = relay.readLine(10);
    const std::string prefix = "LISTENING 127.0.0.1:";
    ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
    const std::string address = "tcp://127.0.0.1:" + line.substr(prefix.size());

    Child a, b;
    ASSERT_TRUE(a.spawn({PEER_PATH, "--address", address, "--turns", "6", "--seconds", "25"}));
    ASSERT_TRUE(b.spawn({PEER_PATH, "--address", address, "--turns", "6", "--seconds", "25"}));
    const int codeA = a.wait(40);
    const int codeB = b.wait(40);
    EXPECT_EQ(codeA, 0) << a.output();
    EXPECT_EQ(codeB, 0) << b.output();
    for (const Child* c : {&a, &b}) {
        EXPECT_EQ(countLines(c->output(), "INTRO user"), 1) << c->output();
        EXPECT_EQ(countLines(c->output(), "TURN "), 6) << c->output();
        EXPECT_EQ(countLines(c->output(), "ROOM disconroom"), 1) << c->output();
    }
    // The relay ends by itself once both have gone.
    EXPECT_EQ(relay.wait(30), 0);
}

}  // namespace
