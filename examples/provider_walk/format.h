// Small text forms of the walk's output.

#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <norvo/iscsi.h>

namespace zarn::examples {

// "500.00 GiB", or "10.92 TiB" from 1 TiB on.
std::string Size(uint64_t bytes);
// "123.00 GiB" whatever the size: differences of a few GiB stay visible.
std::string SizeInGiB(uint64_t bytes);

// A CIM OperationalStatus value with its name, e.g. "2 OK", "19 Relocating".
std::string OperationalStatusText(int32_t status);

// "SCA", "SCB" or "none".
std::string ControllerName(norvo::ControllerId controller);

// The numbers or texts separated by blanks; "-" when there are none.
std::string Join(const std::vector<uint32_t>& numbers);
std::string Join(const std::vector<std::string>& texts);

// Rows of cells printed in left-aligned columns two blanks apart.
class Table {
  public:
    void Row(std::vector<std::string> cells) { rows.push_back(std::move(cells)); }
    // Each row on its own line, after `indent`.
    void Print(std::ostream& out, const std::string& indent) const;

  private:
    std::vector<std::vector<std::string>> rows;
};

}  // namespace zarn::examples
