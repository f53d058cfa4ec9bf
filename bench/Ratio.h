#pragma once

// One row of the table that bench/run prints: a figure of ours measured against a peer or a
// limit. `ratio` is as the target states it (ours / limit for "<=", peer / ours for ">=").
// The human-readable lines of each benchmark stay as they are; bench/run reads only these.

#include <cstdio>

namespace velto::bench {

inline void ratioRow(const char *figure, const char *peer, double ratio, const char *op, double target)
{
    std::printf("RATIO\t%s\t%s\t%.3f\t%s %.2f\n", figure, peer, ratio, op, target);
    std::fflush(stdout);
}

// The row of a peer that could not be measured here (not installed, failed): the table shows
// it as not run rather than leaving it out.
inline void notRunRow(const char *figure, const char *peer, const char *op, double target)
{
    std::printf("RATIO\t%s\t%s\t-\t%s %.2f\n", figure, peer, op, target);
    std::fflush(stdout);
}

} // namespace velto::bench
