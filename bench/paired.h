#pragma once

// Paired timing: our call and its raw twin run in alternation inside one
// benchmark, so that both meet the same machine (other processes come and go
// on a shared host; two separate benchmarks can land in different weather).
// Each iteration runs blocks in the order ours, raw, raw, ours: a call finds
// the heap as the other side or as its own side left it, and large replies
// make that difference visible, so each side meets both cases equally often.
// For the same reason both sides must hand memory back in the same order: the
// scenarios free the reply's values before the records, as the client library
// does.
// glibc's malloc sorts the small chunks freed since its last large request
// only when the next large request comes: whichever call asks first pays for
// what the call before it freed. xmlrpc-c frees hundreds of thousands of small
// chunks per list, so the call after it would pay for a good part of the
// other side's work. Each timed block therefore ends with one large request
// of its own (Settle): every side pays for sorting what it freed itself, as it
// would in a process of its own.
// One untimed call of each side comes first: the first large call of a
// repetition would otherwise pay alone for growing the heap again. Reported
// as user counters:
//   ours_us, raw_us  mean real time of one call of each side, microseconds
//   ratio            ours / raw over the whole repetition

#include <chrono>
#include <cstdlib>
#include <exception>

#include <benchmark/benchmark.h>

namespace zarn::bench {

// A request above the small-chunk sizes and below the mmap threshold, from
// the heap itself: glibc sorts its freed small chunks first.
inline void Settle() {
    void* block = std::malloc(64 * 1024);
    benchmark::DoNotOptimize(block);
    std::free(block);
}

template <class Ours, class Raw>
void Paired(benchmark::State& state, int block, Ours ours, Raw raw) {
    using Clock = std::chrono::steady_clock;
    const auto timed = [block](auto& call) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < block; ++i) {
            call();
        }
        Settle();
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    };
    raw();
    ours();
    double oursMicros = 0.0;
    double rawMicros = 0.0;
    for (auto _ : state) {
        oursMicros += timed(ours);
        rawMicros += timed(raw);
        rawMicros += timed(raw);
        oursMicros += timed(ours);
    }
    const double calls = 2.0 * static_cast<double>(state.iterations()) * block;
    state.counters["ours_us"] = oursMicros / calls;
    state.counters["raw_us"] = rawMicros / calls;
    state.counters["ratio"] = rawMicros > 0.0 ? oursMicros / rawMicros : 0.0;
}

// Runs a benchmark's body; a failure (the bench service not up, a wrong
// reply) ends that benchmark with its message instead of the whole run.
template <class Body>
void Guarded(benchmark::State& state, Body body) {
    try {
        body();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

}  // namespace zarn::bench
