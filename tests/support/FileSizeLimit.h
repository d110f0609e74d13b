#pragma once
// A full disk without mounting one: body runs in a child process whose files
// may not grow past a limit (RLIMIT_FSIZE, with SIGXFSZ ignored), so that a
// write past it fails with EFBIG, as one on a full disk fails with ENOSPC.
// Its answer comes back through a pipe. Needs no privileges.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>

namespace testsupport {

// What the child answered, or why there is no answer.
struct ChildAnswer {
    bool answered = false;
    std::string text; // the answer, or what went wrong
};

inline ChildAnswer WithFileSizeLimit(rlim_t limit, const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return {false, "pipe failed"};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {false, "fork failed"};
    }
    if (pid == 0) {
        ::close(fds[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(2);
        const std::string answer = body();
        size_t done = 0;
        while (done < answer.size()) {
            const ssize_t n = ::write(fds[1], answer.data() + done, answer.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ::_exit(3);
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string answer;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        answer.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {false, "the child ended with status " + std::to_string(status)};
    return {true, answer};
}

// The same limit in this process while one lives, for a window test whose
// windows cannot go into a child process: only the soft limit is lowered,
// so that it is lifted again at the end.
class FileSizeLimitHere {
public:
    explicit FileSizeLimitHere(rlim_t limit) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = ::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{limit, old_.rlim_max};
        set_ = ::setrlimit(RLIMIT_FSIZE, &r) == 0;
    }
    ~FileSizeLimitHere() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, previous_);
    }
    FileSizeLimitHere(const FileSizeLimitHere&) = delete;
    FileSizeLimitHere& operator=(const FileSizeLimitHere&) = delete;
    bool Set() const { return set_; }

private:
    rlimit old_{};
    void (*previous_)(int) = SIG_DFL;
    bool set_ = false;
};

} // namespace testsupport
