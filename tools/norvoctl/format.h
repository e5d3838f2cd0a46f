// The text forms of norvoctl's tables: sizes in the units people read, CIM
// OperationalStatus values with their names, and aligned columns.

#pragma once

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <norvo/iscsi.h>

namespace zarn::norvoctl {

constexpr uint64_t kGiB = 1073741824;

// --- Values ---

// Two decimals in GiB below 1 TiB, then in TiB, PiB or EiB: "500.00 GiB".
std::string Size(uint64_t bytes);
// A size given on the command line: a number of GiB, or a number followed by
// GiB or TiB ("10", "1.5TiB", "200 GiB"); nothing when it is none.
std::optional<uint64_t> ParseSize(const std::string& text);

// "2 OK", "19 Relocating"; a value without a name alone.
std::string OperationalStatusText(int32_t status);

// "SCA", "SCB" or "none", in tables and JSON alike.
std::string ControllerName(norvo::ControllerId controller);
// The controller of a command-line text: SCA, SCB or none.
std::optional<norvo::ControllerId> ParseController(const std::string& text);

std::string YesNo(bool value);

// The items separated by blanks; "-" when there are none.
template <class Items>
std::string Join(const Items& items) {
    std::ostringstream text;
    const char* separator = "";
    for (const auto& item : items) {
        text << separator << item;
        separator = " ";
    }
    const std::string joined = text.str();
    return joined.empty() ? "-" : joined;
}

// --- Tables ---

// Columns left-aligned two blanks apart under a header, each line after
// `indent`.
class Table {
  public:
    explicit Table(std::vector<std::string> header);
    void Add(std::vector<std::string> cells);
    std::string Text(const std::string& indent = "  ") const;

  private:
    std::vector<std::vector<std::string>> lines;
};

// One "name  value" line per pair, the values aligned, after two blanks.
class Fields {
  public:
    void Add(const std::string& name, const std::string& value);
    std::string Text() const;

  private:
    std::vector<std::pair<std::string, std::string>> pairs;
};

}  // namespace zarn::norvoctl
