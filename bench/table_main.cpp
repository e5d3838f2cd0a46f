// norvo_bench_table <result files...>
//
// Prints the closing table of scripts/bench from the JSON that the runs left:
// Google Benchmark's output files (medians of repetitions, complexity fits),
// the Python script's timings in the same shape, and files of peak-memory
// lines ({"name": ..., "peak_kib": ...}, one per line). Each row sets our
// figure against its raw twin of the same run, with the ratio and the target.

#include <algorithm>
#include <optional>
#include <string>

#include "results.h"
#include "table.h"

namespace zarn::bench {

namespace {

std::optional<double> Ratio(std::optional<double> a, std::optional<double> b) {
    if (!a || !b || *b <= 0) {
        return std::nullopt;
    }
    return *a / *b;
}

// A paired benchmark: both figures come from the same repetitions.
void PairRow(Table& table, const Results& r, const std::string& scenario, const std::string& name,
             std::optional<double> target) {
    const auto found = r.pairs.find(name);
    if (found == r.pairs.end()) {
        table.Row(scenario, "missing", "missing", std::nullopt, target, true);
        return;
    }
    const Pair& pair = found->second;
    table.Row(scenario, Time(pair.oursMicros), Time(pair.rawMicros), pair.ratio, target, true,
              pair.ratioSpread);
}

std::optional<double> OursMicros(const Results& r, const std::string& name) {
    const auto found = r.pairs.find(name);
    return found == r.pairs.end() ? std::nullopt : std::optional<double>(found->second.oursMicros);
}

std::optional<double> RawMicros(const Results& r, const std::string& name) {
    const auto found = r.pairs.find(name);
    return found == r.pairs.end() ? std::nullopt : std::optional<double>(found->second.rawMicros);
}

void PeakRow(Table& table, const Results& r, const std::string& scenario, const std::string& ours,
             const std::string& raw, std::optional<double> target) {
    const auto o = Find(r.peakKib, ours);
    const auto w = Find(r.peakKib, raw);
    table.Row(scenario, Memory(o), Memory(w), Ratio(o, w), target, true);
}

// Per-LUN slope between two list sizes.
std::optional<double> Slope(std::optional<double> a, std::optional<double> b, int from, int to) {
    if (!a || !b) {
        return std::nullopt;
    }
    return (*b - *a) / (to - from);
}

std::string PerLun(std::optional<double> value, const char* unit, const char* format) {
    return value ? Number(*value, format) + " " + unit : "missing";
}

// Targets of a single call: the overhead per call.
void PerCallRows(Table& table, const Results& r) {
    table.Heading("Per call (paired medians; +- is the spread of the ratio over repetitions)");
    PairRow(table, r, "GetLunInfo", "GetLunInfo", 1.05);
    PairRow(table, r, "Init + Release (init, login, release)", "InitRelease", 1.05);
    PairRow(table, r, "CreateLun with its checks (100-LUN list)", "CreateLun", 1.05);
    PairRow(table, r, "CreateLun, raw create over a fresh connection as ours",
            "CreateLun/fresh-write", std::nullopt);
}

// The lists at each size: time.
void ListRows(Table& table, const Results& r) {
    table.Heading("Lists: time");
    for (const int n : {1, 100, 1000, 10000}) {
        PairRow(table, r, "GetLunList, " + std::to_string(n) + " LUNs",
                "GetLunList/" + std::to_string(n), 1.10);
    }
    PairRow(table, r, "GetIscsiAllInfo, 1000 targets and LUNs", "GetIscsiAllInfo/1000", 1.10);
}

// The lists: peak memory, one process per figure.
void PeakRows(Table& table, const Results& r) {
    table.Heading("Lists: peak memory of the whole process (VmHWM, one process per figure)");
    for (const int n : {1, 100, 1000, 10000}) {
        const std::string size = std::to_string(n);
        PeakRow(table, r, "GetLunList, " + size + " LUNs", "GetLunList/ours/" + size,
                "GetLunList/raw/" + size, 1.20);
    }
    PeakRow(table, r, "GetIscsiAllInfo, 1000 targets and LUNs", "GetIscsiAllInfo/ours/1000",
            "GetIscsiAllInfo/raw/1000", 1.20);
}

// The inventory and the client registry.
void SupportRows(Table& table, const Results& r) {
    table.Heading("Support library (in-process)");
    PairRow(table, r, "GetNasList, file unchanged (raw: one last_write_time)",
            "GetNasList/unchanged", 1.2);
    PairRow(table, r, "GetNasList after a change, 1000 NAS (raw: tinyxml2 load + walk)",
            "GetNasList/changed/1000", std::nullopt);
    PairRow(table, r, "GetNorvo, address present (raw: mutex + std::map find)", "GetNorvo/hit",
            1.5);
}

// The same calls scripted with Python; skipped without python3.
void PythonRows(Table& table, const Results& r) {
    table.Heading(
        "Against Python's xmlrpc.client (the raw column is Python; ratio = Python / ours)");
    if (!Find(r.microseconds, "GetLunList/python/10000")) {
        table.Row("Python results", "skipped", "(no python3)", std::nullopt, std::nullopt, true);
    } else {
        const auto addPython = [&](const std::string& scenario, std::optional<double> o,
                                   const std::string& python, std::optional<double> target) {
            const auto p = Find(r.microseconds, python);
            table.Row(scenario, Time(o), Time(p), Ratio(p, o), target, false);
        };
        addPython("GetLunInfo", OursMicros(r, "GetLunInfo"), "GetLunInfo/python", std::nullopt);
        for (const int n : {1, 100, 1000, 10000}) {
            const std::string size = std::to_string(n);
            addPython("GetLunList, " + size + " LUNs", OursMicros(r, "GetLunList/" + size),
                      "GetLunList/python/" + size,
                      n == 10000 ? std::optional<double>(2.5) : std::nullopt);
        }
        addPython("raw xmlrpc-c itself, GetLunList, 10000 LUNs", RawMicros(r, "GetLunList/10000"),
                  "GetLunList/python/10000", std::nullopt);
        const auto o = Find(r.peakKib, "GetLunList/ours/10000");
        const auto p = Find(r.peakKib, "GetLunList/python/10000");
        table.Row("GetLunList, 10000 LUNs, peak memory", Memory(o), Memory(p), Ratio(p, o),
                  std::nullopt, false);
    }
}

// Linear growth: the slope per LUN stays flat as the list grows.
void GrowthRows(Table& table, const Results& r) {
    table.Heading(
        "Growth of GetLunList (slope per LUN; linear when the slope stays flat from 100-1000 to "
        "1000-10000)");
    for (const bool ours : {true, false}) {
        const std::string variant = ours ? "ours" : "raw";
        const auto micros = [&](int n) {
            const std::string name = "GetLunList/" + std::to_string(n);
            return ours ? OursMicros(r, name) : RawMicros(r, name);
        };
        const auto early = Slope(micros(100), micros(1000), 100, 1000);
        const auto late = Slope(micros(1000), micros(10000), 1000, 10000);
        table.Row("time per LUN, " + variant + " (100-1000 | 1000-10000)",
                  PerLun(early, "us", "%.2f"), PerLun(late, "us", "%.2f"), Ratio(late, early), 1.5,
                  true);
        const std::string family = "GetLunList/" + variant;
        const auto earlyKib =
            Slope(Find(r.peakKib, family + "/100"), Find(r.peakKib, family + "/1000"), 100, 1000);
        const auto lateKib = Slope(Find(r.peakKib, family + "/1000"),
                                   Find(r.peakKib, family + "/10000"), 1000, 10000);
        table.Row("peak memory per LUN, " + variant + " (100-1000 | 1000-10000)",
                  PerLun(earlyKib, "KiB", "%.2f"), PerLun(lateKib, "KiB", "%.2f"),
                  Ratio(lateKib, earlyKib), 1.5, true);
    }
}

// The value layer and decoders alone, and the enclosure completion.
void DecoderRows(Table& table, const Results& r) {
    table.Heading(
        "Decoders on parsed replies, no network (fit over 100, 1000, 10000; ours | raw walk)");
    {
        const auto o = Find(r.bigOMicros, "Walk/LunList/ours");
        const auto w = Find(r.bigOMicros, "Walk/LunList/raw");
        table.Row("LUN list walk, per LUN (O(N) fit)", PerLun(o, "us", "%.2f"),
                  PerLun(w, "us", "%.2f"), Ratio(o, w), std::nullopt, true);
        PairRow(table, r, "LUN list walk, 10000 LUNs (paired)", "Walk/LunList/10000", std::nullopt);
        const auto v = Find(r.bigOMicros, "Volumes/decode");
        table.Row("volume list (one struct of N members), per volume (O(N) fit)",
                  PerLun(v, "us", "%.2f"), "-", std::nullopt, std::nullopt, true);
        const auto e = Find(r.bigOMicros, "Enclosure/decode+completion");
        const auto c = Find(r.bigOMicros, "Enclosure/completion");
        table.Row("enclosure decode + completion | completion alone, per pool and group (O(N) fit)",
                  PerLun(e, "us", "%.2f"), PerLun(c, "us", "%.3f"), Ratio(c, e), std::nullopt,
                  true);
        for (const int n : {1000, 10000}) {
            const std::string size = std::to_string(n);
            table.Row("enclosure of " + size + " pools and " + size +
                          " groups: decode + completion | completion",
                      Time(Find(r.microseconds, "Enclosure/decode+completion/" + size)),
                      Time(Find(r.microseconds, "Enclosure/completion/" + size)), std::nullopt,
                      std::nullopt, true);
        }
        const auto completion = Find(r.microseconds, "Enclosure/completion/1000");
        const auto nested = Find(r.microseconds, "Enclosure/nested-walk-reference/1000");
        table.Row("completion, 1000 x 1000 | a walk of every group per entry would take",
                  Time(completion), Time(nested), Ratio(completion, nested), std::nullopt, true);
    }
}

}  // namespace

}  // namespace zarn::bench

int main(int argc, char** argv) {
    using namespace zarn::bench;
    Results results;
    for (int i = 1; i < argc; ++i) {
        AddResultFile(argv[i], results);
    }
    Table table;
    for (const auto rows :
         {PerCallRows, ListRows, PeakRows, SupportRows, PythonRows, GrowthRows, DecoderRows}) {
        rows(table, results);
    }
    table.Print();
    return 0;
}
