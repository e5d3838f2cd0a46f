#pragma once

// Where the differential targets cut an input into the pieces a transport
// might hand over: taken from the input's last bytes, so that the fuzzer
// steers them. One cut anywhere, and runs of short pieces.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

inline std::vector<std::vector<size_t>> CutsOf(const uint8_t* data, size_t size) {
    std::vector<std::vector<size_t>> all;
    if (size < 2) {
        return all;
    }
    const size_t at = (data[size - 1] | size_t{data[size - 2]} << 8) % (size + 1);
    all.push_back({at});
    const size_t step = 1 + data[size - 1] % 7;
    std::vector<size_t> pieces;
    for (size_t cut = step; cut < size; cut += step) {
        pieces.push_back(cut);
    }
    all.push_back(std::move(pieces));
    return all;
}
