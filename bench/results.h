#pragma once

// The figures that the runs of scripts/bench left behind, read back: Google
// Benchmark's JSON files (medians of repetitions, user counters of paired
// benchmarks, complexity fits), the Python script's timings in the same
// shape, and files of lines of one process each ({"name": ..., "peak_kib":
// ..., "median_us": ...}, or {"name": ..., "bytes": ...} for a reply's size).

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
    std::map<std::string, Pair> pairs;            // by run name
    std::map<std::string, double> microseconds;   // medians, by run name
    std::map<std::string, double> peakKib;        // by name; the mean when a name repeats
    std::map<std::string, double> processMicros;  // median of a process's calls; mean, as above
    std::map<std::string, double> replyBytes;     // by name
    std::map<std::string, double> bigOMicros;     // complexity coefficient, by family name
    std::map<std::string, int> processRuns;       // lines read per name
};

// Adds what `file` holds; a file that is neither form adds nothing.
void AddResultFile(const std::string& file, Results& results);

// The value under `name`, if any.
std::optional<double> Find(const std::map<std::string, double>& values, const std::string& name);

}  // namespace zarn::bench
