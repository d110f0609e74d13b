// The benchmarks that start processes of their own, ended by SIGTERM or
// SIGINT while those run: each ends by that signal, and leaves no process
// it started (an emulator program, a run of itself and its emulator) and no
// folder under $TMPDIR behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "bench/EmulatorProcess.h"

namespace {

// A process's parent and start time (from /proc/PID/stat); start 0 when
// there is no such process.
struct ProcStat {
    pid_t parent = 0;
    unsigned long long start = 0;
};
ProcStat StatOf(pid_t pid) {
    const std::vector<std::string> f = bench::ProcStatFields(pid);
    // State, parent, ..., start time: fields 3, 4 and 22 of the line.
    if (f.size() < 20 || f[0] == "Z") return {};
    return {static_cast<pid_t>(std::stol(f[1])), std::stoull(f[19])};
}

// Every process below root, with its depth (1: a child) and start time.
struct Descendant {
    int depth;
    unsigned long long start;
};
std::map<pid_t, Descendant> DescendantsOf(pid_t root) {
    std::map<pid_t, ProcStat> all;
    if (DIR* d = ::opendir("/proc")) {
        while (const dirent* e = ::readdir(d)) {
            char* end = nullptr;
            const long pid = std::strtol(e->d_name, &end, 10);
            if (pid > 0 && *end == '\0') {
                const ProcStat s = StatOf(static_cast<pid_t>(pid));
                if (s.start != 0) all[static_cast<pid_t>(pid)] = s;
            }
        }
        ::closedir(d);
    }
    std::map<pid_t, Descendant> below;
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, s] : all) {
            if (below.count(pid)) continue;
            const int parentDepth = s.parent == root ? 0 : below.count(s.parent) ? below[s.parent].depth : -1;
            if (parentDepth < 0) continue;
            below[pid] = {parentDepth + 1, s.start};
            grew = true;
        }
    }
    return below;
}

bool StillThere(pid_t pid, unsigned long long start) { return StatOf(pid).start == start; }

// How long a benchmark may take to start its emulator, and to end after
// the signal: far beyond what any takes, so that only a benchmark that
// hangs meets it.
constexpr auto kStartLimit = std::chrono::seconds(120);
constexpr auto kEndLimit = std::chrono::seconds(60);
constexpr auto kPoll = std::chrono::milliseconds(20);

// Waits up to limit for pid to end; its wait status, or nothing when it
// still runs (it is then killed and reaped, so no process is left).
std::optional<int> EndedWithin(pid_t pid, std::chrono::steady_clock::duration limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid) return status;
        if (got < 0 && errno != EINTR) return std::nullopt;
        if (std::chrono::steady_clock::now() >= until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(kPoll);
    }
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename());
    return names;
}

struct Row {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    int depth; // of the emulator program below the benchmark
    int signal;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class BenchEnd : public ::testing::TestWithParam<Row> {};

TEST_P(BenchEnd, EndsItsProcessesAndRemovesItsFolder) {
    const Row& row = GetParam();
    // The benchmark's folders go into a $TMPDIR of this test's own; its
    // output into a file beside it.
    std::string base = (std::filesystem::temp_directory_path() / "tavimo-bench-end-XXXXXX").string();
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    const std::string tmp = base + "/tmp";
    const std::string log = base + "/output.txt";
    std::filesystem::create_directory(tmp);
    ::setenv("TMPDIR", tmp.c_str(), 1);

    std::vector<std::string> args{row.program};
    args.insert(args.end(), row.args.begin(), row.args.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t bench = -1;
    const int spawned = ::posix_spawn(&bench, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::unsetenv("TMPDIR");
    ASSERT_EQ(spawned, 0) << row.program;

    // Until the emulator runs below it (however long the benchmark takes to
    // prepare; its folder is made before); then the signal.
    std::map<pid_t, Descendant> started;
    bool ended = false, late = false;
    const auto until = std::chrono::steady_clock::now() + kStartLimit;
    for (;;) {
        started = DescendantsOf(bench);
        bool emulator = false;
        for (const auto& [pid, d] : started) emulator = emulator || d.depth == row.depth;
        if (emulator) break;
        int status = 0;
        if (::waitpid(bench, &status, WNOHANG) == bench) {
            ended = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= until) {
            late = true;
            break;
        }
        std::this_thread::sleep_for(kPoll);
    }
    ASSERT_FALSE(ended) << "the benchmark ended before its emulator ran";
    if (late) {
        // The benchmark and what it started go; the test fails.
        for (const auto& [pid, d] : started)
            if (StillThere(pid, d.start)) ::kill(pid, SIGKILL);
        ::kill(bench, SIGKILL);
        ::waitpid(bench, nullptr, 0);
        FAIL() << "no emulator below the benchmark after " << kStartLimit.count()
               << " s; output: " << std::ifstream(log).rdbuf();
    }
    ASSERT_EQ(::kill(bench, row.signal), 0);
    const std::optional<int> status = EndedWithin(bench, kEndLimit);
    ASSERT_TRUE(status.has_value()) << "the benchmark still ran " << std::chrono::seconds(kEndLimit).count()
                                    << " s after the signal (killed); output: " << std::ifstream(log).rdbuf();
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == row.signal)
        << "wait status " << *status << "; output: " << std::ifstream(log).rdbuf();

    for (const auto& [pid, d] : started) {
        const bool left = StillThere(pid, d.start);
        EXPECT_FALSE(left) << "process " << pid << " (depth " << d.depth << ") still runs";
        if (left) ::kill(pid, SIGKILL);
    }
    EXPECT_EQ(Entries(tmp), std::vector<std::string>{}) << "folders left in " << tmp;
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
}

INSTANTIATE_TEST_SUITE_P(
    Benchmarks, BenchEnd,
    ::testing::Values(Row{"MemoryReadBySigterm", TAVIMO_MEMORY_READ_BENCH, {}, 1, SIGTERM},
                      Row{"HistoryDownloadBySigint", TAVIMO_HISTORY_DOWNLOAD_BENCH, {"--engine", "1"}, 1, SIGINT},
                      // A run of itself for each size, with the radio emulator below it.
                      Row{"AutoUpdateBySigterm", TAVIMO_AUTO_UPDATE_BENCH, {}, 2, SIGTERM}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
