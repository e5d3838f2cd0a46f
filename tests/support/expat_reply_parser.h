#pragma once

// The reply parser as it was before the client library had a scanner of its
// own: expat's tokens into the same value document. The tests, the fuzz
// targets and the benchmarks hold the scanner to it: for every reply, the
// same refusal, the same fault or the same values, whatever the pieces.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xmlrpc/wire/value.h"

namespace zarn::norvo::xmlrpc {

class ExpatReplyParser {
  public:
    explicit ExpatReplyParser(std::string method);
    ~ExpatReplyParser();
    ExpatReplyParser(const ExpatReplyParser&) = delete;
    ExpatReplyParser& operator=(const ExpatReplyParser&) = delete;

    // As ReplyParser's.
    void Feed(const char* data, size_t size);
    void Finish();
    Value Result() const;

  private:
    struct State;

    void Parse(const char* data, size_t size, bool last);
    [[noreturn]] void Fail(const std::string& what) const;

    std::string method;
    std::unique_ptr<State> state;
};

// The whole `body` through an ExpatReplyParser, `chunk` bytes at a time
// (all at once when 0).
Value ParseReplyWithExpat(const std::string& method, const char* body, size_t size,
                          size_t chunk = 0);

// `body` through `parser` in the pieces that `cuts` (ascending offsets)
// make, then its end.
template <class Parser>
void FeedInPieces(Parser& parser, const std::string& body, const std::vector<size_t>& cuts) {
    size_t at = 0;
    for (const size_t cut : cuts) {
        parser.Feed(body.data() + at, cut - at);
        at = cut;
    }
    parser.Feed(body.data() + at, body.size() - at);
    parser.Finish();
}

// What a parser made of `body` fed in the pieces that `cuts` (ascending
// offsets) make, as one line: "refused", "fault <code> '<text>'" or
// "value <the value dumped>". A refusal for a name that is not ASCII, which
// is the scanner's alone, reads "refused a name that is not ASCII".
std::string ScannerOutcome(const std::string& body, const std::vector<size_t>& cuts);
std::string ExpatOutcome(const std::string& body, const std::vector<size_t>& cuts);

// Where the scanner's outcome departs from the oracle's (fed whole: its own
// reading never depends on the cuts), or the empty text.
std::string Disagreement(const std::string& ours, const std::string& theirs);
std::string Disagreement(const std::string& body, const std::vector<size_t>& cuts);

}  // namespace zarn::norvo::xmlrpc
