#pragma once
// What the benchmarks that measure the program share: an emulator program
// started as a process of its own (as a user runs it, so its CPU is not the
// program's), the CPU and wake-ups of this whole process (all threads), and
// the machine's load at the time. Every process started here goes with the
// benchmark (bench/Leftovers.h).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "bench/Leftovers.h"

namespace bench {

inline double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// CPU time, user and system, of this process (every thread) or of its
// waited-for children.
inline double CpuSeconds(int who = RUSAGE_SELF) {
    rusage u{};
    ::getrusage(who, &u);
    return Seconds(u.ru_utime) + Seconds(u.ru_stime);
}

// Times this process went to sleep waiting (voluntary context switches of
// all its threads): each is a wake-up.
inline long Sleeps() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_nvcsw;
}

// "1234.5" with a fixed number of decimals and "." as the point.
inline std::string Fixed(double v, int decimals) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

// The 1-, 5- and 15-minute load averages, as the kernel words them.
inline std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

inline int Arg(int argc, char** argv, std::string_view name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (name == argv[i]) {
            int v = fallback;
            std::string_view s = argv[i + 1];
            std::from_chars(s.data(), s.data() + s.size(), v);
            return v;
        }
    }
    return fallback;
}

// The fields of /proc/PID/stat after the command name, the state first;
// none when there is no such process.
inline std::vector<std::string> ProcStatFields(pid_t pid) {
    // Read with read(2): a process that ends while its line is read fails
    // the read (ESRCH), which the stream library reports by an exception.
    std::string stat;
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char buf[1024];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n < 0) stat.clear(); // gone while read: no such process
                break;
            }
            stat.append(buf, static_cast<size_t>(n));
        }
        ::close(fd);
    }
    const auto close = stat.rfind(')');
    std::vector<std::string> f;
    if (close == std::string::npos) return f;
    std::string field;
    for (size_t i = close + 2; i <= stat.size(); ++i) {
        if (i == stat.size() || stat[i] == ' ') {
            f.push_back(field);
            field.clear();
        } else {
            field += stat[i];
        }
    }
    return f;
}

// Runs a program with its arguments to its end, its output going where
// this process's goes; its exit status, or -1 when it could not run.
inline int RunToEnd(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = Leftovers::Get().Spawn(argv.data(), nullptr);
    if (pid < 0) return -1;
    const int status = Leftovers::Get().Wait(pid);
    if (status < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// An emulator program, started with its arguments; ready once it has
// written its first line. Stopped (SIGTERM) when it goes, or when the
// benchmark is ended by a signal.
class EmulatorProcess {
public:
    explicit EmulatorProcess(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        pid_ = Leftovers::Get().Spawn(argv.data(), &actions);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (pid_ < 0) {
            pid_ = -1;
            ::close(out[0]);
            return;
        }
        for (char c = 0; c != '\n';) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 30000) <= 0 || ::read(out[0], &c, 1) != 1) {
                Stop();
                break;
            }
            banner_ += c;
        }
        ::close(out[0]);
    }
    ~EmulatorProcess() { Stop(); }
    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    bool Running() const { return pid_ > 0; }
    const std::string& Banner() const { return banner_; }
    // Its CPU time so far, user and system (from /proc).
    double CpuSeconds() const {
        const std::vector<std::string> f = ProcStatFields(pid_);
        // utime and stime are fields 14 and 15 of the line, 12 and 13 here.
        if (f.size() < 13) return 0;
        return (std::stod(f[11]) + std::stod(f[12])) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
    void Stop() {
        if (pid_ <= 0) return;
        Leftovers::Get().Stop(pid_);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string banner_;
};

} // namespace bench
