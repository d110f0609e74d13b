#pragma once
// Tests of ports that another, unprivileged program opens: root opens a
// terminal held in exclusive mode all the same, so the question has to be
// put as someone else.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>

namespace testsupport {

// What an unprivileged program sees: body runs in a child process that has
// dropped root's ids for nobody's (root opens an exclusive terminal all the
// same), and its answer comes back through a pipe. Nothing when no second
// identity can be had.
inline std::optional<std::string> AsAnotherUser(const std::function<std::string()>& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        ::close(pipeFds[0]);
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            const uid_t uid = nobody ? nobody->pw_uid : 65534;
            const gid_t gid = nobody ? nobody->pw_gid : 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || ::geteuid() == 0)
                ::_exit(77);
        }
        const std::string answer = body();
        const bool written = ::write(pipeFds[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string answer;
    char buf[256];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0) answer.append(buf, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return answer;
}

// How a plain open (a terminal program's, without our lock) of path ends:
// "opened" or the errno's name.
inline std::string PlainOpen(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
        return "opened";
    }
    return errno == EBUSY ? "EBUSY" : errno == EACCES ? "EACCES" : "errno " + std::to_string(errno);
}

} // namespace testsupport
