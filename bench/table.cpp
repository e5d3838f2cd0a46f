/*
 * Formats figures as text cells and lays them out as a Markdown table on standard output. Callers
 * turn values into strings with Time, Memory and Number and hand them to Table::Row, which works
 * out the ratio, target and verdict cells and stores the line. Nothing is printed before Print,
 * since the column widths depend on all stored rows; lines then come out in the order they were
 * added.
 */
#include "table.h"

#include <algorithm>
#include <cstdio>

namespace zarn::bench {

// The unit follows the size of the value: 12345 gives "12.3 ms", 250 gives "250 us", 2.5 gives
// "2.50 us" and 0.25 gives "250 ns".
std::string Time(std::optional<double> micros) {
    if (!micros) {
        return "missing";
    }
    char text[32];
    if (*micros >= 10000.0) {
        std::snprintf(text, sizeof text, "%.1f ms", *micros / 1000.0);
    } else if (*micros >= 100.0) {
        std::snprintf(text, sizeof text, "%.0f us", *micros);
    } else if (*micros >= 1.0) {
        std::snprintf(text, sizeof text, "%.2f us", *micros);
    } else {
        std::snprintf(text, sizeof text, "%.0f ns", *micros * 1000.0);
    }
    return text;
}

std::string Memory(std::optional<double> kib) {
    if (!kib) {
        return "missing";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", *kib / 1024.0);
    return text;
}

// The format must hold exactly one conversion for a double; text beyond 31 characters is cut.
std::string Number(double value, const char* format) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void Table::Row(const std::string& scenario, const std::string& ours, const std::string& raw,
                std::optional<double> ratio, std::optional<double> target, bool atMost,
                std::optional<double> spread) {
    std::string ratioText = ratio ? Number(*ratio, "%.3f") : "-";
    if (ratio && spread) {
        // The spread is a fraction, so 0.05 is shown as "(+-5%)".
        ratioText += " (+-" + Number(*spread * 100.0, "%.0f") + "%)";
    }
    std::string targetText = "-";
    std::string met = "-";
    if (target) {
        targetText = (atMost ? "<= " : ">= ") + Number(*target, "%.2f");
        if (ratio) {
            // The comparison uses the unrounded ratio: 0.1004 against a target of 0.10 prints as
            // 0.100 and is still a "NO".
            met = (atMost ? *ratio <= *target : *ratio >= *target) ? "yes" : "NO";
        }
    }
    // The empty last member is the title, and Print tells an ordinary row from a heading by it.
    rows.push_back({scenario, ours, raw, ratioText, targetText, met, ""});
}

void Table::Print() const {
    const char* header[] = {"scenario", "ours", "reference", "ratio", "target", "met"};
    size_t width[6] = {};
    for (size_t i = 0; i < 6; ++i) {
        width[i] = std::string(header[i]).size();
    }
    for (const Line& row : rows) {
        // Headings are left out of the widths, so a long title does not stretch the first column.
        if (row.title.empty()) {
            const std::string* cells[] = {&row.scenario, &row.ours,   &row.raw,
                                          &row.ratio,    &row.target, &row.met};
            for (size_t i = 0; i < 6; ++i) {
                width[i] = std::max(width[i], cells[i]->size());
            }
        }
    }
    auto print = [&](const std::string* cells[6]) {
        // The * widths take an int, hence the casts from size_t.
        std::printf("| %-*s | %*s | %*s | %*s | %-*s | %-*s |\n", int(width[0]), cells[0]->c_str(),
                    int(width[1]), cells[1]->c_str(), int(width[2]), cells[2]->c_str(),
                    int(width[3]), cells[3]->c_str(), int(width[4]), cells[4]->c_str(),
                    int(width[5]), cells[5]->c_str());
    };
    const std::string headerCells[6] = {header[0], header[1], header[2],
                                        header[3], header[4], header[5]};
    const std::string* headerRow[6] = {&headerCells[0], &headerCells[1], &headerCells[2],
                                       &headerCells[3], &headerCells[4], &headerCells[5]};
    print(headerRow);
    std::string rule = "|";
    for (size_t i = 0; i < 6; ++i) {
        // The two extra dashes cover the blanks that the row format puts around each cell.
        rule += std::string(width[i] + 2, '-') + "|";
    }
    std::printf("%s\n", rule.c_str());
    for (const Line& row : rows) {
        if (!row.title.empty()) {
            std::printf("| **%s** |\n", row.title.c_str());
            continue;
        }
        const std::string* cells[6] = {&row.scenario, &row.ours,   &row.raw,
                                       &row.ratio,    &row.target, &row.met};
        print(cells);
    }
}

}  // namespace zarn::bench
