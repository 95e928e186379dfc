// Helpers of the benchmarks that read a writer's bytes on the master side of
// a pseudo-terminal.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <vector>

// Reads the master side as fast as it can until `wanted` bytes have come, the
// line ends, or nothing comes for ten seconds; returns the bytes read.
inline size_t bench_read_master(int master, size_t wanted)
{
    std::vector<char> buffer(65536);
    size_t got = 0;
    while (got < wanted) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) break;
        const ssize_t n = read(master, buffer.data(), buffer.size());
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

// The value below which the share p (0 to 1) of the values lie.
inline double bench_percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}
