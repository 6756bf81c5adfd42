#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// A broken promise stops the run, so that the fuzzer keeps the input that broke it.
inline void check(bool holds, const char *what, const std::string &detail = {})
{
    if (holds)
        return;
    std::fprintf(stderr, "broken: %s\n%s\n", what, detail.c_str());
    std::abort();
}
