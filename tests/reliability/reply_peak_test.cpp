// The memory one call takes, against the reply it reads: each shape that a
// hostile service could choose to make the records cost more than the
// bytes, measured in a process of its own (reply_peak), within 16 times the
// reply, and a realistic reply within 3 times. A shape whose records cannot
// stay within the bound is refused with the library's error instead.

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reliability/reliability_support.h"

namespace zarn::reliability {
namespace {

struct Peak {
    double ratio = 0;
    std::string outcome;
};

Peak Measure(const std::string& shape, int mib) {
    const std::string command =
        std::string(REPLY_PEAK) + " " + shape + " " + std::to_string(mib) + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    Peak peak;
    if (pipe == nullptr) {
        peak.outcome = "reply_peak did not start";
        return peak;
    }
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    std::istringstream fields(read ? line : "");
    double added = 0;
    double bytes = 0;
    fields >> added >> bytes;
    std::getline(fields, peak.outcome);
    peak.ratio = bytes > 0 ? added / bytes : 1e9;
    return peak;
}

struct Shape {
    const char* name;
    double bound;         // peak over reply bytes
    const char* outcome;  // part of how the call ended
};

TEST(ReplyPeakTest, NoReplyShapeMakesACallTakeMoreThan16TimesItsSize) {
    if (kAddressSanitizer) {
        GTEST_SKIP() << "the sanitizer's shadow and quarantine are no figure of the library's";
    }
    const std::vector<Shape> shapes = {
        {"commas", 16, "more disks than any NAS holds"},
        {"empty-values", 16, "Conversion error"},
        {"member-names", 16, "ok"},
        {"long-names", 16, "ok"},
        {"latin1", 16, "FAILED"},
        {"lun-list", 3, "ok"},
    };
    for (const Shape& shape : shapes) {
        for (const int mib : {8, 60}) {
            SCOPED_TRACE(std::string(shape.name) + " of " + std::to_string(mib) + " MiB");
            const Peak peak = Measure(shape.name, mib);
            EXPECT_LE(peak.ratio, shape.bound) << peak.outcome;
            EXPECT_NE(peak.outcome.find(shape.outcome), std::string::npos) << peak.outcome;
        }
    }
}

}  // namespace
}  // namespace zarn::reliability
