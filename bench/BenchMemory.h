#pragma once
// The process's memory as the benchmarks report it: a field of
// /proc/self/status in MiB ("VmRSS:" in use now, "VmHWM:" the high-water
// mark so far). StatusMb("VmRSS:") -> 123.4.
#include <fstream>
#include <string>

namespace bench {

inline double StatusMb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string k;
    long v = 0;
    std::string unit;
    while (in >> k) {
        if (k == key) {
            in >> v >> unit;
            return static_cast<double>(v) / 1024.0;
        }
        std::getline(in, unit);
    }
    return 0;
}

} // namespace bench
