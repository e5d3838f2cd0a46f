#pragma once

// The closing table of scripts/bench: one row per scenario with our figure,
// a reference figure (the raw twin's, Python's, or the size of the reply),
// their ratio and the target; printed as Markdown.

#include <optional>
#include <string>
#include <vector>

namespace zarn::bench {

// A time in microseconds, a memory size in KiB, a number: as table cells
// ("missing" when absent).
std::string Time(std::optional<double> micros);
std::string Memory(std::optional<double> kib);
std::string Number(double value, const char* format);

class Table {
  public:
    // A line of its own above the rows that follow.
    void Heading(const std::string& title) { rows.push_back({"", "", "", "", "", "", title}); }

    // A row; met is "yes" when the ratio is at most the target (`atMost`) or at
    // least it, "-" without a target. `spread` is shown beside the ratio.
    void Row(const std::string& scenario, const std::string& ours, const std::string& raw,
             std::optional<double> ratio, std::optional<double> target, bool atMost,
             std::optional<double> spread = std::nullopt);
    // The whole table as Markdown on standard output.
    void Print() const;

  private:
    struct Line {
        std::string scenario, ours, raw, ratio, target, met, title;
    };
    std::vector<Line> rows;
};

}  // namespace zarn::bench
