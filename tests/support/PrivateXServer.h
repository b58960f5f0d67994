#pragma once

// A private X server, and starting and stopping programs on it, for the
// display tests (one server each) and the benchmarks (one for the run).
// Header-only, free of Qt and GoogleTest.

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace PrivateXServer {

inline pid_t spawn(const std::vector<std::string> &arguments, const std::vector<std::string> &extraEnvironment,
            posix_spawn_file_actions_t *actions = nullptr)
{
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char *> argv, envp;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    for (const std::string &entry : environment)
        envp.push_back(const_cast<char *>(entry.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("cannot start " + arguments[0]);
    return pid;
}

// SIGTERM, then SIGKILL after two seconds: Xvfb can miss a SIGTERM that
// comes just before it sleeps, and then sleeps for ten minutes.
inline void stop(pid_t pid)
{
    ::kill(pid, SIGTERM);
    int status = 0;
    for (int waited = 0; waited < 200; ++waited) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return;
        ::usleep(10'000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

// A private X server with one 1920 × 1080 screen. Display numbers are tried
// at random in a high range, each checked by connecting: servers of other
// sessions on this machine may hold sockets that the lock files in our /tmp
// do not show.
class Xvfb
{
public:
    static constexpr int screenWidth = 1920;
    static constexpr int screenHeight = 1080;

    Xvfb()
    {
        std::mt19937 random{std::random_device()()};
        std::uniform_int_distribution<int> displays(100, 899);
        for (int attempt = 0; attempt < 20 && m_display.empty(); ++attempt) {
            if (!tryDisplay(":" + std::to_string(displays(random))))
                break;
        }
    }
    ~Xvfb()
    {
        if (m_pid > 0)
            stop(m_pid);
    }
    Xvfb(const Xvfb &) = delete;
    Xvfb &operator=(const Xvfb &) = delete;

    // Empty when no server came up.
    const std::string &display() const { return m_display; }

private:
    // False when Xvfb cannot be started at all.
    bool tryDisplay(const std::string &display)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const std::string screen = std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24";
        pid_t pid = 0;
        try {
            pid = spawn({"Xvfb", display, "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
                        {}, &actions);
        } catch (const std::runtime_error &) {
            pid = 0;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // The server prints its display number once it listens, or ends.
        std::string number;
        char c;
        while (pid > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (pid <= 0)
            return false;
        xcb_connection_t *probe = number.empty() ? nullptr : xcb_connect(display.c_str(), nullptr);
        const bool reachable = probe && !xcb_connection_has_error(probe);
        if (probe)
            xcb_disconnect(probe);
        if (!reachable) {
            stop(pid);
            return true;
        }
        m_pid = pid;
        m_display = display;
        return true;
    }

    pid_t m_pid = 0;
    std::string m_display;
};

// One server for a whole benchmark run.
inline Xvfb &server()
{
    static Xvfb xvfb;
    if (xvfb.display().empty())
        throw std::runtime_error("Xvfb did not start");
    return xvfb;
}

} // namespace PrivateXServer
