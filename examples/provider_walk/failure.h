// How the walk reports a failure: the step that failed and what the
// libraries said, in one line.

#pragma once

#include <stdexcept>
#include <string>

namespace zarn::examples {

// A failed step: "<what was being done>: <why it failed>".
class WalkFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The exception being handled, in one line: the libraries' exceptions, the
// CMPI binding's status and standard errors. Call only inside a catch block.
std::string DescribeCurrentException();

// Runs `action` and returns what it returns. Any exception but a WalkFailure
// becomes a WalkFailure "<what>: <description>".
template <class Action>
decltype(auto) Step(const std::string& what, Action&& action) {
    try {
        return action();
    } catch (const WalkFailure&) {
        throw;
    } catch (...) {
        throw WalkFailure(what + ": " + DescribeCurrentException());
    }
}

// A read-back check: throws WalkFailure "<what>" unless `holds`.
void Expect(bool holds, const std::string& what);

}  // namespace zarn::examples
