#pragma once

// The text of what a test's action throws.

#include <exception>
#include <string>
#include <utility>

namespace zarn::testing {

// The what() of the `Error` that `action` throws, or "no exception"; any
// other exception escapes and fails the test.
template <class Error = std::exception, class Action>
std::string ErrorOf(Action&& action) {
    try {
        std::forward<Action>(action)();
    } catch (const Error& e) {
        return e.what();
    }
    return "no exception";
}

}  // namespace zarn::testing
