// The reply scanner against the reply parser on expat that it replaced: each
// input is one reply body, read by both. They must agree on refusing it, on a
// fault's code and text, and on every value; the scanner also reads the body
// in pieces cut where the input says, which must never change its outcome.
// The one difference by design: a name that is not ASCII (of an attribute,
// an instruction or an entity) the scanner refuses.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cuts.h"
#include "expat_reply_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zarn::norvo::xmlrpc;
    const std::string body(reinterpret_cast<const char*>(data), size);
    const std::string theirs = ExpatOutcome(body, {});
    auto all = CutsOf(data, size);
    all.emplace_back();
    for (const auto& cuts : all) {
        const std::string difference = Disagreement(ScannerOutcome(body, cuts), theirs);
        if (!difference.empty()) {
            std::fprintf(stderr, "reply_scanner: in %zu pieces:\n%s\n", cuts.size() + 1,
                         difference.c_str());
            std::abort();
        }
    }
    return 0;
}
