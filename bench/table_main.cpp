// norvo_bench_table <result files...>
//
// Prints the closing table of scripts/bench from the JSON that the runs left:
// Google Benchmark's output files (medians of repetitions, complexity fits),
// the Python script's timings in the same shape, and files of peak-memory
// lines ({"name": ..., "peak_kib": ...}, one per line). Each row sets our
// figure against its raw twin of the same run, with the ratio and the target.

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>

#include "results.h"
#include "table.h"

namespace zarn::bench {

namespace {

// Divides the first figure by the second. A missing figure, or a divisor that is zero or negative,
// gives no ratio, and Table::Row then shows "-" and passes no verdict. The divisor can fall to
// zero or below when it is a slope.
std::optional<double> Ratio(std::optional<double> a, std::optional<double> b) {
    if (!a || !b || *b <= 0) {
        return std::nullopt;
    }
    return *a / *b;
}

// A paired benchmark: both figures come from the same repetitions.
void PairRow(Table& table, const Results& r, const std::string& scenario, const std::string& name,
             std::optional<double> target) {
    // A benchmark that was not run still gets its row, with "missing" in both figures and the
    // target beside them, so a gap in the results stays visible in the table.
    const auto found = r.pairs.find(name);
    if (found == r.pairs.end()) {
        table.Row(scenario, "missing", "missing", std::nullopt, target, true);
        return;
    }
    const Pair& pair = found->second;
    // The ratio is the recorded median of the ratios, not the quotient of the two medians, so it
    // can differ a little from what the two time cells suggest.
    table.Row(scenario, Time(pair.oursMicros), Time(pair.rawMicros), pair.ratio, target, true,
              pair.ratioSpread);
}

// Paired figures live in their own map, which Find does not read. An absent pair gives no value,
// and that carries on through Ratio, Slope and Time to a "-" or "missing" cell.
std::optional<double> OursMicros(const Results& r, const std::string& name) {
    const auto found = r.pairs.find(name);
    return found == r.pairs.end() ? std::nullopt : std::optional<double>(found->second.oursMicros);
}

std::optional<double> RawMicros(const Results& r, const std::string& name) {
    const auto found = r.pairs.find(name);
    return found == r.pairs.end() ? std::nullopt : std::optional<double>(found->second.rawMicros);
}

// Looks both names up among the per-process figures, which are means when a name was run several
// times, and computes the ratio here because the two figures come from separate processes.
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
    // Taking the difference removes the fixed cost that both sizes share. With 500 us at 100 LUNs
    // and 5000 us at 1000, the slope is 4500 / 900 = 5 us per LUN. The two sizes must differ.
    return (*b - *a) / (to - from);
}

// The format goes on to Number and must take one double. The unit is only text, so the scan rows
// use this for time per MiB as well.
std::string PerLun(std::optional<double> value, const char* unit, const char* format) {
    return value ? Number(*value, format) + " " + unit : "missing";
}

// Each size becomes part of the names that are looked up, so a size added here shows "missing"
// until the runs record results under that name.
constexpr int kSizes[] = {1, 100, 1000, 10000, 48000};

std::string Lun(int n) {
    return std::to_string(n) + (n == 1 ? " LUN" : " LUNs");
}

// The targets the library is held to, each a ratio of one run.
void TargetRows(Table& table, const Results& r) {
    table.Heading(
        "Targets (time: ours and raw xmlrpc-c paired in one process; memory: one "
        "process per figure)");
    PairRow(table, r, "GetLunList, 10000 LUNs, time vs raw xmlrpc-c", "GetLunList/10000", 0.10);
    // The same pair is set against a stricter target: a ratio of 0.08 says "yes" in the row above
    // and "NO" in this one.
    PairRow(table, r, "the same, aim", "GetLunList/10000", 0.06);
    // What no parser on expat could go below: expat alone over the same bytes.
    const auto floor = Find(r.microseconds, "Parse/LunList/expat-floor/10000");
    const auto rawList = RawMicros(r, "GetLunList/10000");
    // This row gives scale only. It has no target and so no verdict, and it needs results from two
    // different benchmarks, the parse and the paired call.
    table.Row("  for scale: expat alone over the reply (no handlers) vs raw xmlrpc-c's call",
              Time(floor), Time(rawList), Ratio(floor, rawList), std::nullopt, true);
    const auto ours = Find(r.peakKib, "GetLunList/ours/10000");
    const auto python = Find(r.peakKib, "GetLunList/python/10000");
    table.Row("GetLunList, 10000 LUNs, peak memory vs Python's xmlrpc.client", Memory(ours),
              Memory(python), Ratio(ours, python), 1.0, true);
    const auto bytes = Find(r.replyBytes, "GetLunList/reply/10000");
    // Peak memory is kept in KiB, so the reply's bytes are divided by 1024 before they are
    // compared. A reply of 10485760 bytes counts as 10240 KiB, and the target of 2.1 then allows a
    // peak of 21504 KiB.
    table.Row("GetLunList, 10000 LUNs, peak memory vs the reply's bytes", Memory(ours),
              Memory(bytes ? std::optional<double>(*bytes / 1024.0) : std::nullopt),
              Ratio(ours, bytes ? std::optional<double>(*bytes / 1024.0) : std::nullopt), 2.1,
              true);
    PairRow(table, r, "GetLunInfo, time vs raw xmlrpc-c", "GetLunInfo", 0.90);
    PairRow(table, r, "GetIscsiAllInfo, 1000 targets and LUNs, time vs raw xmlrpc-c",
            "GetIscsiAllInfo/1000", 0.30);
    const auto iscsiFloor = Find(r.microseconds, "Parse/IscsiAllInfo/expat-floor/1000");
    const auto rawIscsi = RawMicros(r, "GetIscsiAllInfo/1000");
    table.Row("  for scale: expat alone over the reply (no handlers) vs raw xmlrpc-c's call",
              Time(iscsiFloor), Time(rawIscsi), Ratio(iscsiFloor, rawIscsi), std::nullopt, true);
    // Linear: the cost of one more LUN is the same for short and long lists.
    const auto micros = [&](int n) { return OursMicros(r, "GetLunList/" + std::to_string(n)); };
    const auto early = Slope(micros(100), micros(1000), 100, 1000);
    const auto late = Slope(micros(10000), micros(48000), 10000, 48000);
    // The cells show the early slope and then the late one, while the ratio is late over early.
    // With 5 us per LUN early and 6 us late it is 1.2, within the 1.5 allowed; a cost per LUN that
    // grows with the list pushes it up.
    table.Row("GetLunList growth, time per LUN, 100-1000 vs 10000-48000",
              PerLun(early, "us", "%.2f"), PerLun(late, "us", "%.2f"), Ratio(late, early), 1.5,
              true);
    // Linear for any cut: a byte costs the same in a reply of 60 MiB as in
    // one of 6, in pieces of one byte.
    for (const char* kind : {"text", "token"}) {
        // The name ends in the piece size and then the reply size in MiB, as in "Scan/text/1/60".
        const std::string name = std::string("Scan/") + kind + "/1/";
        const auto small = Find(r.microseconds, name + "6");
        const auto large = Find(r.microseconds, name + "60");
        const auto perByte = [](std::optional<double> us, double mib) {
            // Dividing by the size makes the two replies comparable: 1200 us for 6 MiB and 12600
            // us for 60 MiB give 200 and 210 us per MiB, a ratio of 1.05. A scan whose time grew
            // with the square of the size would come out near 10.
            return us ? std::optional<double>(*us / mib) : std::nullopt;
        };
        table.Row(std::string("reply scan in 1-byte pieces, one ") + kind +
                      " of 6 vs 60 MiB, time per MiB",
                  PerLun(perByte(small, 6), "us/MiB", "%.0f"),
                  PerLun(perByte(large, 60), "us/MiB", "%.0f"),
                  Ratio(perByte(large, 60), perByte(small, 6)), 1.5, true);
    }
    const auto kib = [&](int n) { return Find(r.peakKib, "GetLunList/ours/" + std::to_string(n)); };
    // Each peak covers a whole process, and the slope cancels the memory that a process needs
    // whatever the length of its list.
    const auto earlyKib = Slope(kib(100), kib(1000), 100, 1000);
    const auto lateKib = Slope(kib(10000), kib(48000), 10000, 48000);
    table.Row("GetLunList growth, peak memory per LUN, 100-1000 vs 10000-48000",
              PerLun(earlyKib, "KiB", "%.2f"), PerLun(lateKib, "KiB", "%.2f"),
              Ratio(lateKib, earlyKib), 1.5, true);
}

// The other calls: no slower than the raw twin doing the same.
void PerCallRows(Table& table, const Results& r) {
    table.Heading("Per call (paired medians; +- is the spread of the ratio over repetitions)");
    // A target of 1.05 lets our side take up to 5 percent longer than the raw one.
    PairRow(table, r, "Init + Release (init, login, release; fresh connections on both sides)",
            "InitRelease", 1.05);
    PairRow(table, r, "CreateLun with its checks (100-LUN list; create on a fresh connection)",
            "CreateLun", 1.05);
}

// The lists at each size: time.
void ListRows(Table& table, const Results& r) {
    table.Heading("Lists: time");
    for (const int n : kSizes) {
        // The pair for 10000 LUNs also appears in TargetRows under a much lower limit, so the same
        // ratio can be met here and missed there.
        PairRow(table, r, "GetLunList, " + Lun(n), "GetLunList/" + std::to_string(n), 1.10);
    }
    PairRow(table, r, "GetIscsiAllInfo, 1000 targets and LUNs", "GetIscsiAllInfo/1000", 1.10);
}

// The lists: peak memory, one process per figure.
void PeakRows(Table& table, const Results& r) {
    table.Heading("Lists: peak memory of the whole process (VmHWM, one process per figure)");
    for (const int n : kSizes) {
        const std::string size = std::to_string(n);
        // Unlike the time rows, which read one pair under one name, this needs two names that
        // differ in the variant, one for each process.
        PeakRow(table, r, "GetLunList, " + Lun(n), "GetLunList/ours/" + size,
                "GetLunList/raw/" + size, 1.20);
    }
    PeakRow(table, r, "GetIscsiAllInfo, 1000 targets and LUNs", "GetIscsiAllInfo/ours/1000",
            "GetIscsiAllInfo/raw/1000", 1.20);
}

// The inventory and the client registry.
void SupportRows(Table& table, const Results& r) {
    table.Heading("Support library (in-process)");
    // The raw side in this section is not an xmlrpc-c call; the label of each row names the work
    // that serves as the reference.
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
        "Against Python's xmlrpc.client (reference: Python; ratio = Python / ours; the process "
        "rows alternate ours and Python process by process)");
    // This one figure stands for the whole Python run. When it is absent the section shrinks to a
    // single row, even if other Python figures were read.
    if (!Find(r.microseconds, "GetLunList/python/10000")) {
        table.Row("Python results", "skipped", "(no python3)", std::nullopt, std::nullopt, true);
        return;
    }
    const auto addPython = [&](const std::string& scenario, std::optional<double> o,
                               std::optional<double> p, std::optional<double> target) {
        // The ratio is turned round here, Python over ours, so a higher one is better and the row
        // asks for at least the target. With 20 ms for ours and 60 ms for Python it is 3.000,
        // which meets 2.5. The order of the arguments and the false flag have to change together.
        table.Row(scenario, Time(o), Time(p), Ratio(p, o), target, false);
    };
    addPython("GetLunInfo", OursMicros(r, "GetLunInfo"), Find(r.microseconds, "GetLunInfo/python"),
              std::nullopt);
    for (const int n : {1, 100, 1000, 10000}) {
        const std::string size = std::to_string(n);
        // Our time comes from the paired benchmark and Python's from its own medians. Only the
        // size of 10000 carries a target; the others are there to compare.
        addPython("GetLunList, " + Lun(n), OursMicros(r, "GetLunList/" + size),
                  Find(r.microseconds, "GetLunList/python/" + size),
                  n == 10000 ? std::optional<double>(2.5) : std::nullopt);
    }
    // Here the raw call fills the column of our figures, so the ratio reads as Python over raw
    // xmlrpc-c.
    addPython("raw xmlrpc-c itself, GetLunList, 10000 LUNs", RawMicros(r, "GetLunList/10000"),
              Find(r.microseconds, "GetLunList/python/10000"), std::nullopt);
    for (const int n : {100, 1000, 10000, 48000}) {
        const std::string size = std::to_string(n);
        // These times come from the per-process lines, not from the paired benchmarks used above,
        // so the two sets of rows need not agree for the same size.
        addPython("GetLunList, " + Lun(n) + ", one process each",
                  Find(r.processMicros, "GetLunList/ours/" + size),
                  Find(r.processMicros, "GetLunList/python/" + size), std::nullopt);
    }
    for (const int n : {100, 1000, 10000, 48000}) {
        const std::string size = std::to_string(n);
        const auto o = Find(r.peakKib, "GetLunList/ours/" + size);
        const auto p = Find(r.peakKib, "GetLunList/python/" + size);
        // Python over ours again, as in the time rows: a ratio above 1 means that Python needed
        // more memory.
        table.Row("GetLunList, " + Lun(n) + ", peak memory", Memory(o), Memory(p), Ratio(p, o),
                  std::nullopt, false);
    }
}

// Growth of both sides, in detail.
void GrowthRows(Table& table, const Results& r) {
    table.Heading("Growth of GetLunList (slope per LUN between list sizes; linear when flat)");
    for (const bool ours : {true, false}) {
        const std::string variant = ours ? "ours" : "raw";
        const auto micros = [&](int n) {
            const std::string name = "GetLunList/" + std::to_string(n);
            // Both variants share one pair under one name, so the variant picks the field. For the
            // peaks further down it is part of the name instead.
            return ours ? OursMicros(r, name) : RawMicros(r, name);
        };
        const auto early = Slope(micros(100), micros(1000), 100, 1000);
        const auto middle = Slope(micros(1000), micros(10000), 1000, 10000);
        const auto late = Slope(micros(10000), micros(48000), 10000, 48000);
        table.Row("time per LUN, " + variant + ", 100-1000 vs 1000-10000",
                  PerLun(early, "us", "%.2f"), PerLun(middle, "us", "%.2f"), Ratio(middle, early),
                  std::nullopt, true);
        // The middle slope is the later one in the row above and the earlier one here, so the two
        // rows together show in which range the cost per LUN begins to change.
        table.Row("time per LUN, " + variant + ", 1000-10000 vs 10000-48000",
                  PerLun(middle, "us", "%.2f"), PerLun(late, "us", "%.2f"), Ratio(late, middle),
                  std::nullopt, true);
        const std::string family = "GetLunList/" + variant;
        const auto kib = [&](int n) { return Find(r.peakKib, family + "/" + std::to_string(n)); };
        const auto earlyKib = Slope(kib(100), kib(1000), 100, 1000);
        const auto lateKib = Slope(kib(10000), kib(48000), 10000, 48000);
        table.Row("peak memory per LUN, " + variant + ", 100-1000 vs 10000-48000",
                  PerLun(earlyKib, "KiB", "%.2f"), PerLun(lateKib, "KiB", "%.2f"),
                  Ratio(lateKib, earlyKib), std::nullopt, true);
    }
}

// The figures of the picture beside the table, one line per list size: the
// time of one call (ms) and the peak memory (MiB) of ours, raw xmlrpc-c and
// Python, each from processes of its own; "?" where a figure is missing.
void WritePlotData(const std::string& file, const Results& r) {
    std::ofstream out(file);
    // The column order must match the loops below: the three times first, then the three peaks,
    // each as ours, raw, python.
    out << "# LUNs ours_ms raw_ms python_ms ours_mib raw_mib python_mib\n";
    for (const int n : kSizes) {
        out << n;
        for (const auto* figures : {&r.processMicros, &r.peakKib}) {
            for (const char* variant : {"ours", "raw", "python"}) {
                const auto v =
                    Find(*figures, std::string("GetLunList/") + variant + "/" + std::to_string(n));
                // The address of the map decides the divisor: 1000 turns microseconds into
                // milliseconds, 1024 turns KiB into MiB. A time of 2500 us is written as 2.500.
                out << ' '
                    << (v ? Number(*v / (figures == &r.peakKib ? 1024.0 : 1000.0), "%.3f")
                          : std::string("?"));
            }
        }
        out << '\n';
    }
}

// A reply's bytes to values against raw xmlrpc-c, and against expat alone.
void ParseRows(Table& table, const Results& r, const std::string& scenario, const std::string& name,
               const std::string& size) {
    // The paired name is the base name and the size, such as "Parse/LunList/10000"; the expat
    // figures put their variant between the two.
    const std::string paired = name + "/" + size;
    const auto floor = Find(r.microseconds, name + "/expat-floor/" + size);
    PairRow(table, r, scenario + ": reply bytes to values (paired)", paired, std::nullopt);
    const auto expatParser = Find(r.microseconds, name + "/expat-parser/" + size);
    // This row is left out when its benchmark has no result, whereas the other rows of this
    // function stay and show "missing".
    if (expatParser) {
        table.Row(scenario + " vs the reply parser on expat it replaced",
                  Time(OursMicros(r, paired)), Time(expatParser),
                  Ratio(OursMicros(r, paired), expatParser), std::nullopt, true);
    }
    // Our figure is the one from the paired row, set against a benchmark measured separately, so
    // the ratio is computed here and has no spread.
    table.Row(scenario + " vs expat alone, no handlers (paired row's ours)",
              Time(OursMicros(r, paired)), Time(floor), Ratio(OursMicros(r, paired), floor),
              std::nullopt, true);
}

// The value layer and decoders alone, and the enclosure completion.
void DecoderRows(Table& table, const Results& r) {
    table.Heading(
        "Decoders on parsed replies, no network (fit over 100, 1000, 10000; ours vs raw walk)");
    {
        const auto o = Find(r.bigOMicros, "Walk/LunList/ours");
        const auto w = Find(r.bigOMicros, "Walk/LunList/raw");
        // The coefficient of a linear fit is already the time per element, so it is printed like a
        // slope. Its key is the family name without a size.
        table.Row("LUN list walk, per LUN (O(N) fit)", PerLun(o, "us", "%.2f"),
                  PerLun(w, "us", "%.2f"), Ratio(o, w), std::nullopt, true);
        PairRow(table, r, "LUN list walk, 10000 LUNs (paired)", "Walk/LunList/10000", std::nullopt);
        ParseRows(table, r, "LUN list parse, 10000 LUNs", "Parse/LunList", "10000");
        ParseRows(table, r, "iSCSI parse, 1000 targets and LUNs", "Parse/IscsiAllInfo", "1000");
        const auto v = Find(r.bigOMicros, "Volumes/decode");
        // Only our side is measured here, so the reference is a plain "-" and not "missing".
        table.Row("volume list (one struct of N members), per volume (O(N) fit)",
                  PerLun(v, "us", "%.2f"), "-", std::nullopt, std::nullopt, true);
        const auto e = Find(r.bigOMicros, "Enclosure/decode+completion");
        const auto c = Find(r.bigOMicros, "Enclosure/completion");
        // The ratio is the second cell over the first, the share of the whole that the completion
        // takes: 0.5 us out of 2 us gives 0.250.
        table.Row(
            "enclosure decode + completion vs completion alone, per pool and group (O(N) fit)",
            PerLun(e, "us", "%.2f"), PerLun(c, "us", "%.3f"), Ratio(c, e), std::nullopt, true);
        for (const int n : {1000, 10000}) {
            const std::string size = std::to_string(n);
            // Both times are shown without a ratio. They are medians at one size, so they are
            // looked up with the size in the name, unlike the fits above.
            table.Row("enclosure of " + size + " pools and " + size +
                          " groups: decode + completion vs completion",
                      Time(Find(r.microseconds, "Enclosure/decode+completion/" + size)),
                      Time(Find(r.microseconds, "Enclosure/completion/" + size)), std::nullopt,
                      std::nullopt, true);
        }
        const auto completion = Find(r.microseconds, "Enclosure/completion/1000");
        const auto nested = Find(r.microseconds, "Enclosure/nested-walk-reference/1000");
        table.Row("completion, 1000 x 1000 vs a walk of every group per entry would take",
                  Time(completion), Time(nested), Ratio(completion, nested), std::nullopt, true);
    }
}

}  // namespace

}  // namespace zarn::bench

int main(int argc, char** argv) {
    using namespace zarn::bench;
    Results results;
    std::string plotData;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The option takes the next argument as its value and skips it. As the last argument it
        // has no value and is treated as a result file name like the rest. If it is given twice,
        // the last path counts.
        if (arg == "--plot-data" && i + 1 < argc) {
            plotData = argv[++i];
        } else {
            AddResultFile(arg, results);
        }
    }
    Table table;
    // The sections print in this order. The list deduces a single function pointer type, so a new
    // section must take the same two parameters as the others.
    for (const auto rows : {TargetRows, PerCallRows, ListRows, PeakRows, SupportRows, PythonRows,
                            GrowthRows, DecoderRows}) {
        rows(table, results);
    }
    table.Print();
    // The plot file is written only when a path was given, and from the same results as the table.
    if (!plotData.empty()) {
        WritePlotData(plotData, results);
    }
    // The status does not depend on the met column, so a missed target shows only in the printed
    // table.
    return 0;
}
