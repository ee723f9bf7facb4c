#pragma once

// Runs a piece of work in a child process whose files cannot grow past a given size, as on a full
// disk: the write that would cross the limit comes back short and the next one fails with "File too
// large" (the signal that would end the process is ignored). The parent's files and state stay as
// they were, whatever the work does.

#include <cerrno>
#include <csignal>
#include <functional>
#include <optional>
#include <string>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvex::test {

// The text `work` returned in the child; nothing when the child crashed, hung or could not start.
inline std::optional<std::string> runWithFileSizeLimit(rlim_t limitBytes,
                                                       const std::function<std::string()>& work,
                                                       int timeoutMs = 30000) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(fds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = limitBytes;
        std::string out;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            out = "setrlimit failed";
        } else {
            try {
                out = work();
            } catch (const std::exception& e) {
                out = std::string("uncaught: ") + e.what();
            }
        }
        for (std::size_t done = 0; done < out.size();) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);  // no exit handlers: they belong to the parent
    }
    ::close(fds[1]);
    std::string text;
    bool finished = false;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) break;  // hung
        char buffer[4096];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            finished = n == 0;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (!finished) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

}  // namespace korvex::test
