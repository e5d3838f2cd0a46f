/*
 * Joins the XML scanner and the value builder behind one object that turns their refusals into
 * exceptions. Each chunk passes the builder's check of the first bytes, then goes to the scanner,
 * which drives the builder with events. Feed calls come first, then one Finish, and only after
 * that does the result mean anything.
 */
#include "xmlrpc/wire/reply_parser.h"

#include <utility>

#include "xmlrpc/wire/reply_builder.h"
#include "xmlrpc/wire/reply_scanner.h"

namespace zarn::norvo::xmlrpc {

static_assert(ReplyParser::kMaxDepth == ReplyBuilder::kMaxDepth &&
              ReplyParser::kMaxValueDepth == ReplyBuilder::kMaxValueDepth);

struct ReplyParser::State {
    // The scanner works on this builder by reference, so the builder is declared first: made
    // before it, destroyed after it.
    ReplyBuilder builder;
    ReplyScanner scanner{builder};
};

ReplyParser::ReplyParser(std::string calledMethod)
    : method(std::move(calledMethod)), state(std::make_unique<State>()) {}

ReplyParser::~ReplyParser() = default;

void ReplyParser::Fail(const std::string& what) const {
    ThrowMalformed(method, state->scanner.Line(), state->scanner.Column(), what);
}

void ReplyParser::Refused() const {
    Fail(state->scanner.Error());
}

void ReplyParser::SizeHint(size_t bytes) {
    state->builder.SizeHint(bytes);
}

void ReplyParser::Feed(const char* data, size_t size) {
    if (done) {
        Fail("more input after the reply was refused or complete");
    }
    const std::string sniffed = state->builder.Sniff(data, size);
    // The scanner has not been given these bytes, so the position is stated here instead of asked
    // from it.
    if (!sniffed.empty()) {
        done = true;
        ThrowMalformed(method, 1, 1, sniffed);
    }
    if (!state->scanner.Feed(data, size)) {
        done = true;
        Refused();
    }
}

void ReplyParser::Finish() {
    if (done) {
        Fail("more input after the reply was refused or complete");
    }
    // Set before the checks, so that a throw from them leaves the parser closed too.
    done = true;
    if (!state->scanner.Finish()) {
        Refused();
    }
    if (!state->builder.Finish()) {
        Fail(state->builder.Error());
    }
}

bool ReplyParser::IsFault() const {
    return state->builder.IsFault();
}

int32_t ReplyParser::FaultCode() const {
    return state->builder.FaultCode();
}

const std::string& ReplyParser::FaultString() const {
    return state->builder.FaultString();
}

Value ReplyParser::Result() const {
    return state->builder.Result(method);
}

Value ParseReply(const std::string& method, const char* body, size_t size, size_t chunk) {
    ReplyParser parser(method);
    return ReadReply(parser, body, size, chunk);
}

}  // namespace zarn::norvo::xmlrpc
