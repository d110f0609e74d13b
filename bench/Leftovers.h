#pragma once
// What a benchmark leaves behind while it runs: the processes it starts
// (emulator programs, a run of itself) and its folders under $TMPDIR (or
// /tmp), named tavimo-bench-XXXXXX. All of them go with the benchmark,
// whether it ends by itself or is ended by SIGINT or SIGTERM: on such a
// signal a watcher thread stops every child that is still running (SIGTERM),
// waits for it, removes the folders, and ends the benchmark by the same
// signal.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace bench {

class Leftovers {
public:
    // The one of this process; its signal handlers and watcher start with it.
    static Leftovers& Get() {
        static Leftovers* leftovers = new Leftovers; // never destroyed: the watcher may use it to the end
        return *leftovers;
    }

    // Starts argv[0] with its arguments (its output going where
    // file_actions send it) as a child that goes with the benchmark; its
    // PID, or -1 when it could not start or the benchmark is ending.
    pid_t Spawn(char* const argv[], const posix_spawn_file_actions_t* actions) {
        // The child starts with the signals as a new program has them.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        pid_t pid = -1;
        {
            const std::lock_guard lock(mu_);
            if (ending_ || ::posix_spawn(&pid, argv[0], actions, &attr, argv, environ) != 0) pid = -1;
            else children_.insert(pid);
        }
        posix_spawnattr_destroy(&attr);
        return pid;
    }

    // Waits for a child to end by itself; its wait status, or -1.
    int Wait(pid_t pid) {
        // Not reaped before it is off the list, so that no signal goes to
        // a process that has taken its number since.
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        {
            const std::lock_guard lock(mu_);
            children_.erase(pid);
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) return -1;
        }
        return status;
    }

    // Ends a child (SIGTERM) and waits for it; it stays on the list until
    // it has ended, so that a signal meanwhile waits for it too.
    void Stop(pid_t pid) {
        {
            const std::lock_guard lock(mu_);
            ::kill(pid, SIGTERM);
        }
        Wait(pid);
    }

    // A new folder tavimo-bench-XXXXXX under $TMPDIR (or /tmp); "" when it
    // could not be made.
    std::string MakeFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavimo-bench-XXXXXX";
        const std::lock_guard lock(mu_);
        if (ending_ || !::mkdtemp(path.data())) return {};
        folders_.insert(path);
        return path;
    }
    void RemoveFolder(const std::string& path) {
        const std::lock_guard lock(mu_);
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
        folders_.erase(path);
    }

private:
    Leftovers() {
        if (::pipe2(pipe_, O_CLOEXEC) != 0) return;
        WritePipe() = pipe_[1];
        // The signals go to the watcher (and to threads older than it), not
        // to this thread: what the benchmark waits for is not cut short.
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
        struct sigaction sa {};
        sa.sa_handler = &Leftovers::OnSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &sa, nullptr);
        ::sigaction(SIGTERM, &sa, nullptr);
        std::thread([this, set] {
            ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
            Watch();
        }).detach();
        // A benchmark that comes to its end while the watcher ends it (its
        // emulator gone, say) waits for the watcher, which ends it by the
        // signal.
        std::atexit([] {
            if (Signalled() != 0) {
                for (;;) ::pause();
            }
        });
    }

    static int& WritePipe() {
        static int fd = -1;
        return fd;
    }
    static volatile sig_atomic_t& Signalled() {
        static volatile sig_atomic_t sig = 0;
        return sig;
    }
    static void OnSignal(int sig) {
        const int saved = errno;
        Signalled() = sig;
        const unsigned char b = static_cast<unsigned char>(sig);
        [[maybe_unused]] const ssize_t n = ::write(WritePipe(), &b, 1);
        errno = saved;
    }

    void Watch() {
        unsigned char sig = 0;
        while (::read(pipe_[0], &sig, 1) != 1) {
            if (errno != EINTR) return;
        }
        {
            const std::lock_guard lock(mu_);
            ending_ = true;
            for (const pid_t pid : children_) ::kill(pid, SIGTERM);
            // Each ends on SIGTERM: an emulator program, or a run of this
            // benchmark, which ends its own children first.
            for (const pid_t pid : children_) {
                while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
                }
            }
            children_.clear();
            for (const std::string& folder : folders_) {
                std::error_code ec;
                std::filesystem::remove_all(folder, ec);
            }
            folders_.clear();
        }
        std::fprintf(stderr, "benchmark ended by %s; its processes stopped and its folders removed\n",
                     sig == SIGINT ? "SIGINT" : "SIGTERM");
        std::fflush(stderr);
        // Ends the process as the signal would have.
        ::signal(sig, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        ::raise(sig);
        std::_Exit(128 + sig);
    }

    std::mutex mu_;
    bool ending_ = false;
    std::set<pid_t> children_;
    std::set<std::string> folders_;
    int pipe_[2] = {-1, -1};
};

// A folder of the benchmark's own, removed with everything in it when it
// goes or when the benchmark is ended by a signal.
class TempFolder {
public:
    TempFolder() : path_(Leftovers::Get().MakeFolder()) {}
    ~TempFolder() {
        if (!path_.empty()) Leftovers::Get().RemoveFolder(path_);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool Made() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

} // namespace bench
