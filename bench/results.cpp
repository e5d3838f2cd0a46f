/*
 * Turns benchmark output into one Results that the caller passes in again for each file, so
 * figures gather across files. AddResultFile tries the whole text as one JSON document and gives
 * it to AddBenchmarks when it has a benchmarks member; otherwise it reads the same text again, one
 * JSON object per line. Run names are the keys throughout: a later figure replaces an earlier one
 * of the same name, except the per-process figures, which are averaged.
 */
#include "results.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace zarn::bench {

namespace {

using nlohmann::json;

// A unit that is not listed passes through unchanged, which is how "us" is handled: 1500 ns gives
// 1.5 and 2 ms gives 2000.
double ToMicros(double value, const std::string& unit) {
    if (unit == "ns") {
        return value / 1000.0;
    }
    if (unit == "ms") {
        return value * 1000.0;
    }
    if (unit == "s") {
        return value * 1e6;
    }
    return value;
}

// "GetLunList/ours/100/real_time" -> "GetLunList/ours/100"; the settings that
// Google Benchmark appends (iterations:40, real_time) are dropped.
std::string RunName(const json& entry) {
    // In an aggregate entry, name carries a suffix such as _median while run_name does not, so
    // run_name comes first and all aggregates of a run share one key.
    const std::string full = entry.value("run_name", entry.value("name", ""));
    std::string name;
    size_t begin = 0;
    while (begin <= full.size()) {
        // The clamp turns npos into the end of the string. Without it, end + 1 would wrap to 0 and
        // the loop would never finish.
        const size_t end = std::min(full.find('/', begin), full.size());
        const std::string part = full.substr(begin, end - begin);
        if (part != "real_time" && part.find(':') == std::string::npos) {
            name += (name.empty() ? "" : "/") + part;
        }
        begin = end + 1;
    }
    return name;
}

void AddBenchmarks(const json& document, Results& results) {
    // Held back until all entries are read, because the spread needs the median ratio and the two
    // may come in either order.
    std::map<std::string, double> ratioStddev;
    for (const json& entry : document.at("benchmarks")) {
        const std::string aggregate = entry.value("aggregate_name", "");
        const std::string name = RunName(entry);
        const std::string unit = entry.value("time_unit", "ns");
        // The ratio counter marks a paired benchmark; such an entry never reaches the plain
        // medians below.
        if (entry.contains("ratio")) {
            if (aggregate == "median") {
                Pair& pair = results.pairs[name];
                pair.oursMicros = entry.at("ours_us").get<double>();
                pair.rawMicros = entry.at("raw_us").get<double>();
                pair.ratio = entry.at("ratio").get<double>();
            } else if (aggregate == "stddev") {
                ratioStddev[name] = entry.at("ratio").get<double>();
            }
            continue;
        }
        if (aggregate == "median") {
            results.microseconds[name] = ToMicros(entry.at("real_time").get<double>(), unit);
        } else if (aggregate == "BigO") {
            results.bigOMicros[name] = ToMicros(entry.at("real_coefficient").get<double>(), unit);
        }
    }
    for (const auto& [name, deviation] : ratioStddev) {
        const auto pair = results.pairs.find(name);
        if (pair != results.pairs.end() && pair->second.ratio > 0) {
            // A stddev of 0.004 on a median ratio of 0.08 gives a spread of 0.05.
            pair->second.ratioSpread = deviation / pair->second.ratio;
        }
    }
}

}  // namespace

void AddResultFile(const std::string& file, Results& results) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, text of several lines of objects yields a discarded value instead of
    // throwing, and falls through to the line reader.
    const json document = json::parse(text.str(), nullptr, false);
    if (!document.is_discarded() && document.is_object() && document.contains("benchmarks")) {
        AddBenchmarks(document, results);
        return;
    }
    std::istringstream lines(text.str());
    std::string line;
    while (std::getline(lines, line)) {
        const json entry = json::parse(line, nullptr, false);
        if (entry.is_discarded() || !entry.is_object() || !entry.contains("name")) {
            continue;
        }
        const std::string name = entry.at("name").get<std::string>();
        if (entry.contains("bytes")) {
            results.replyBytes[name] = entry.at("bytes").get<double>();
        }
        if (!entry.contains("peak_kib")) {
            continue;
        }
        // Runs of one figure alternate with runs of another (A B B A): the
        // mean of them.
        const int runs = ++results.processRuns[name];
        // Running mean: with runs at 1 the first value is taken whole, and 100 followed by 110
        // gives 100 + 10 / 2 = 105.
        const auto mean = [runs](std::map<std::string, double>& into, const std::string& key,
                                 double value) {
            double& m = into[key];
            m += (value - m) / runs;
        };
        mean(results.peakKib, name, entry.at("peak_kib").get<double>());
        if (entry.contains("median_us")) {
            mean(results.processMicros, name, entry.at("median_us").get<double>());
        }
    }
}

std::optional<double> Find(const std::map<std::string, double>& values, const std::string& name) {
    const auto found = values.find(name);
    return found == values.end() ? std::nullopt : std::optional<double>(found->second);
}

}  // namespace zarn::bench
