// norvo_bench_peak <ours|raw> <GetLunList|GetIscsiAllInfo> <size> [calls]
// norvo_bench_peak reply GetLunList <size>
//
// Makes `calls` list calls (default 1) against the bench service, keeping
// the records of each until the next, and prints the process's peak
// resident memory and the median time of one call as one JSON line:
//   {"name": "GetLunList/ours/10000", "peak_kib": 123456, "median_us": 170000.0}
// One process per measurement, so that nothing else shares the high-water
// mark. "reply" prints the size of the reply XML instead:
//   {"name": "GetLunList/reply/10000", "bytes": 13908127}
// Exits 1 with a message when a call fails.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <norvo/factory.h>
#include <norvo/iscsi.h>
#include <norvo/lun.h>

#include "raw_client.h"
#include "replies.h"
#include "wire.h"

namespace {

// VmHWM of /proc/self/status: the peak resident set size in KiB.
long PeakKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// Runs `call` `calls` times; returns the median time of one, in microseconds.
// Each call returns its record count, which must be `size`.
double MedianMicros(int calls, uint32_t size, const std::function<size_t()>& call) {
    std::vector<double> micros;
    for (int i = 0; i < calls; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const size_t records = call();
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
        if (records != size) {
            throw std::runtime_error(std::to_string(records) + " records instead of " +
                                     std::to_string(size));
        }
    }
    std::sort(micros.begin(), micros.end());
    return micros[micros.size() / 2];
}

double Ours(const std::string& method, uint32_t size, int calls) {
    zarn::norvo::NorvoFactoryXmlRpc factory(zarn::bench::wire::kHost, size,
                                            zarn::norvo::Protocol::Http, "bench", "");
    const auto client = factory.CreateNorvo();
    client->Init();
    if (method == "GetLunList") {
        return MedianMicros(calls, size, [&] { return client->GetLunList().size(); });
    }
    return MedianMicros(calls, size,
                        [&] { return client->GetIscsiAllInfo().targetListInfo.size(); });
}

double Raw(const std::string& method, uint32_t size, int calls) {
    namespace raw = zarn::bench::raw;
    namespace wire = zarn::bench::wire;
    raw::RaiseReplyLimit();
    raw::Client client;
    const auto id = static_cast<int32_t>(size);
    if (method == "GetLunList") {
        return MedianMicros(calls, size, [&] {
            return raw::WalkLunList(client.Call(wire::kGetLunList, raw::ReadParams(id))).size();
        });
    }
    return MedianMicros(calls, size, [&] {
        return raw::WalkIscsiAllInfo(client.Call(wire::kGetIscsiAllInfo, raw::ReadParams(id)))
            .targets.size();
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr,
                     "usage: norvo_bench_peak <ours|raw> <GetLunList|GetIscsiAllInfo> <size> "
                     "[calls]\n       norvo_bench_peak reply GetLunList <size>\n");
        return 1;
    }
    const std::string variant = argv[1];
    const std::string method = argv[2];
    const auto size = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    const int calls = argc == 5 ? std::max(1, std::atoi(argv[4])) : 1;
    if (variant == "reply") {
        const std::string wireMethod = method == "GetLunList" ? zarn::bench::wire::kGetLunList
                                                              : zarn::bench::wire::kGetIscsiAllInfo;
        std::printf("{\"name\": \"%s/reply/%u\", \"bytes\": %zu}\n", method.c_str(), size,
                    zarn::bench::ReplyXmlFor(wireMethod, static_cast<int32_t>(size)).size());
        return 0;
    }
    double micros = 0.0;
    try {
        micros = variant == "ours" ? Ours(method, size, calls) : Raw(method, size, calls);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "norvo_bench_peak: %s\n", e.what());
        return 1;
    }
    std::printf("{\"name\": \"%s/%s/%u\", \"peak_kib\": %ld, \"median_us\": %.1f}\n",
                method.c_str(), variant.c_str(), size, PeakKib(), micros);
    return 0;
}
