/*
 * Turns byte counts, status numbers, controller ids and lists into the short texts the walk
 * prints, and sets rows of such texts in columns. Both size functions end in Fixed and both Join
 * overloads in one template, so number format and separators are each decided in one place. A
 * Table only stores its cells until Print, which goes over the rows twice, because a column's
 * width is known only after its longest cell.
 */
#include "format.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace zarn::examples {

namespace {

constexpr double kGiB = 1073741824.0;
constexpr double kTiB = kGiB * 1024.0;

std::string Fixed(double value, const char* unit) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(2) << value << " " << unit;
    return text.str();
}

template <class Item>
std::string JoinItems(const std::vector<Item>& items) {
    if (items.empty()) {
        return "-";
    }
    std::ostringstream text;
    for (size_t i = 0; i < items.size(); ++i) {
        text << (i == 0 ? "" : " ") << items[i];
    }
    return text.str();
}

}  // namespace

std::string Size(uint64_t bytes) {
    const double value = static_cast<double>(bytes);
    // The unit is chosen before rounding: one byte below 1 TiB still prints as "1024.00 GiB",
    // while 1.5 TiB prints as "1.50 TiB".
    return value >= kTiB ? Fixed(value / kTiB, "TiB") : Fixed(value / kGiB, "GiB");
}

std::string SizeInGiB(uint64_t bytes) {
    return Fixed(static_cast<double>(bytes) / kGiB, "GiB");
}

std::string OperationalStatusText(int32_t status) {
    switch (status) {
        case 0:
            return "0 Unknown";
        case 1:
            return "1 Other";
        case 2:
            return "2 OK";
        case 6:
            return "6 Error";
        case 7:
            return "7 Non-Recoverable Error";
        case 19:
            return "19 Relocating";
        default:
            return std::to_string(status);
    }
}

std::string ControllerName(norvo::ControllerId controller) {
    switch (controller) {
        case norvo::ControllerId::ControllerA:
            return "SCA";
        case norvo::ControllerId::ControllerB:
            return "SCB";
        default:
            return "none";
    }
}

std::string Join(const std::vector<uint32_t>& numbers) {
    return JoinItems(numbers);
}

std::string Join(const std::vector<std::string>& texts) {
    return JoinItems(texts);
}

void Table::Print(std::ostream& out, const std::string& indent) const {
    std::vector<size_t> widths;
    for (const auto& row : rows) {
        // Rows may differ in length, so widths grows to the longest row and new columns start at
        // 0.
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (size_t i = 0; i < row.size(); ++i) {
            widths[i] = std::max(widths[i], row[i].size());
        }
    }
    for (const auto& row : rows) {
        std::string line = indent;
        for (size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            if (i + 1 < row.size()) {
                // The width is the column's maximum, so the subtraction cannot wrap. The last cell
                // of a row gets no padding, which avoids trailing blanks.
                line += std::string(widths[i] - row[i].size() + 2, ' ');
            }
        }
        out << line << "\n";
    }
}

}  // namespace zarn::examples
