/*
 * Converts values to the text shown in tables and parses sizes and controller names from the
 * command line. Table and Fields collect rows of strings and leave the layout to Align, which
 * needs all the rows at hand, since a column is as wide as its longest cell.
 */
#include "format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace zarn::norvoctl {

namespace {

// Aligns `rows` in columns two blanks apart, after `indent`; no blank ends a
// line.
std::string Align(const std::vector<std::vector<std::string>>& rows, const std::string& indent) {
    std::vector<size_t> widths;
    for (const auto& row : rows) {
        // Rows may differ in length; the widths grow to fit the longest row.
        if (widths.size() < row.size()) {
            widths.resize(row.size(), 0);
        }
        for (size_t column = 0; column < row.size(); ++column) {
            widths[column] = std::max(widths[column], row[column].size());
        }
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line = indent;
        for (size_t column = 0; column < row.size(); ++column) {
            line += row[column];
            line.append(widths[column] - row[column].size() + 2, ' ');
        }
        // Removes the padding after the last cell that has text. On a line of blanks
        // find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    return text;
}

}  // namespace

std::string Size(uint64_t bytes) {
    static const char* const kUnits[] = {"GiB", "TiB", "PiB", "EiB"};
    double value = static_cast<double>(bytes) / static_cast<double>(kGiB);
    size_t unit = 0;
    // 1649267441664 bytes are 1536 GiB, so one division gives "1.50 TiB". The second condition
    // keeps the index inside kUnits.
    while (value >= 1024.0 && unit + 1 < std::size(kUnits)) {
        value /= 1024.0;
        ++unit;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %s", value, kUnits[unit]);
    return text;
}

std::optional<uint64_t> ParseSize(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double number = std::strtod(begin, &end);
    // strtod skips leading blanks and accepts "inf" and "nan", so these are refused here, as are
    // negative numbers and text without a number.
    if (end == begin || !std::isfinite(number) || number < 0 || std::isspace(*begin)) {
        return std::nullopt;
    }
    std::string unit = end;
    // With nothing but blanks left, find_first_not_of returns npos and erase clears the text, so
    // "10 " counts as 10 GiB.
    unit.erase(0, unit.find_first_not_of(' '));
    double factor = static_cast<double>(kGiB);
    if (unit == "TiB") {
        factor *= 1024.0;
    } else if (!unit.empty() && unit != "GiB") {
        return std::nullopt;
    }
    const double bytes = std::round(number * factor);
    // The bound is 2^64, the first value uint64_t cannot hold; converting it would be undefined.
    // "16777216TiB" is exactly that and is refused.
    if (bytes >= 18446744073709551616.0) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(bytes);
}

std::string OperationalStatusText(int32_t status) {
    const char* name = nullptr;
    switch (status) {
        case 0:
            name = "Unknown";
            break;
        case 1:
            name = "Other";
            break;
        case 2:
            name = "OK";
            break;
        case 6:
            name = "Error";
            break;
        case 7:
            name = "Non-Recoverable Error";
            break;
        case 19:
            name = "Relocating";
            break;
    }
    return name == nullptr ? std::to_string(status) : std::to_string(status) + " " + name;
}

std::string ControllerName(norvo::ControllerId controller) {
    if (controller == norvo::ControllerId::ControllerA) {
        return "SCA";
    }
    return controller == norvo::ControllerId::ControllerB ? "SCB" : "none";
}

std::optional<norvo::ControllerId> ParseController(const std::string& text) {
    // Compares with the output of ControllerName, so the two directions cannot drift apart. Other
    // spellings, such as "sca", give nothing.
    for (const auto controller :
         {norvo::ControllerId::ControllerA, norvo::ControllerId::ControllerB,
          norvo::ControllerId::NoController}) {
        if (text == ControllerName(controller)) {
            return controller;
        }
    }
    return std::nullopt;
}

std::string YesNo(bool value) {
    return value ? "yes" : "no";
}

Table::Table(std::vector<std::string> header) {
    // The header is simply the first row, so it counts towards the column widths.
    lines.push_back(std::move(header));
}

void Table::Add(std::vector<std::string> cells) {
    lines.push_back(std::move(cells));
}

std::string Table::Text(const std::string& indent) const {
    return Align(lines, indent);
}

void Fields::Add(const std::string& name, const std::string& value) {
    pairs.emplace_back(name, value);
}

std::string Fields::Text() const {
    std::vector<std::vector<std::string>> rows;
    for (const auto& [name, value] : pairs) {
        rows.push_back({name, value});
    }
    return Align(rows, "  ");
}

}  // namespace zarn::norvoctl
