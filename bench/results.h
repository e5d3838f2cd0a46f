#pragma once

// The figures that the runs of scripts/bench left behind, read back: Google
// Benchmark's JSON files (medians of repetitions, user counters of paired
// benchmarks, complexity fits), the Python script's timings in the same
// shape, and files of peak-memory lines ({"name": ..., "peak_kib": ...}).

#include <map>
#include <optional>
#include <string>

namespace zarn::bench {

// One paired benchmark: medians over its repetitions.
struct Pair {
    double oursMicros = 0.0;
    double rawMicros = 0.0;
    double ratio = 0.0;
    std::optional<double> ratioSpread;  // stddev / median of the ratio
};

struct Results {
    std::map<std::string, Pair> pairs;           // by run name
    std::map<std::string, double> microseconds;  // medians, by run name
    std::map<std::string, double> peakKib;       // by name
    std::map<std::string, double> bigOMicros;    // complexity coefficient, by family name
};

// Adds what `file` holds; a file that is neither form adds nothing.
void AddResultFile(const std::string& file, Results& results);

// The value under `name`, if any.
std::optional<double> Find(const std::map<std::string, double>& values, const std::string& name);

}  // namespace zarn::bench
