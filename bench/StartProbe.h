#pragma once

#include <cstdio>
#include <ctime>

namespace quill::bench {

// What a started process tells the start-up benchmark: a line with the moment (the monotonic
// clock, in nanoseconds) and the peak resident memory so far, for the benchmark to read.
inline void reportMoment(const char *what)
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    long peakKb = 0;
    if (std::FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            if (std::sscanf(line, "VmHWM: %ld kB", &peakKb) == 1)
                break;
        }
        std::fclose(status);
    }
    std::printf("%s %lld %ld\n", what, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, peakKb);
    std::fflush(stdout);
}

} // namespace quill::bench
