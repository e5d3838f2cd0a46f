// norvo_bench_peak <ours|raw> <GetLunList|GetIscsiAllInfo> <size>
//
// Makes one list call against the bench service, keeps the records, and
// prints the process's peak resident memory as one JSON line:
//   {"name": "GetLunList/ours/10000", "peak_kib": 123456}
// One process per measurement, so that nothing else shares the high-water
// mark. Exits 1 with a message when the call fails.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include <norvo/factory.h>
#include <norvo/iscsi.h>
#include <norvo/lun.h>

#include "raw_client.h"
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

size_t Ours(const std::string& method, uint32_t size) {
    zarn::norvo::NorvoFactoryXmlRpc factory(zarn::bench::wire::kHost, size,
                                            zarn::norvo::Protocol::Http, "bench", "");
    const auto client = factory.CreateNorvo();
    client->Init();
    if (method == "GetLunList") {
        return client->GetLunList().size();
    }
    return client->GetIscsiAllInfo().targetListInfo.size();
}

size_t Raw(const std::string& method, uint32_t size) {
    namespace raw = zarn::bench::raw;
    raw::RaiseReplyLimit();
    raw::Client client;
    const auto id = static_cast<int32_t>(size);
    if (method == "GetLunList") {
        return raw::WalkLunList(client.Call(zarn::bench::wire::kGetLunList, raw::ReadParams(id)))
            .size();
    }
    return raw::WalkIscsiAllInfo(
               client.Call(zarn::bench::wire::kGetIscsiAllInfo, raw::ReadParams(id)))
        .targets.size();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: norvo_bench_peak <ours|raw> <GetLunList|GetIscsiAllInfo> <size>\n");
        return 1;
    }
    const std::string variant = argv[1];
    const std::string method = argv[2];
    const auto size = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    try {
        const size_t records = variant == "ours" ? Ours(method, size) : Raw(method, size);
        if (records != size) {
            std::fprintf(stderr, "norvo_bench_peak: %zu records instead of %u\n", records, size);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "norvo_bench_peak: %s\n", e.what());
        return 1;
    }
    std::printf("{\"name\": \"%s/%s/%u\", \"peak_kib\": %ld}\n", method.c_str(), variant.c_str(),
                size, PeakKib());
    return 0;
}
