// How norvoctl fails: an exit code and one line that says what was being
// attempted, what the libraries said, and a hint where one helps.

#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace zarn::norvoctl {

// The exit codes of every command.
enum ExitCode : int {
    kDone = 0,
    kFailed = 1,            // the operation or a check failed
    kWrongCommandLine = 2,  // also a deletion without --yes
    kNoSetting = 3,         // no usable registry setting, data folder or inventory
};

class Failure : public std::runtime_error {
  public:
    // `details` describes the exception that caused the failure, if any.
    Failure(ExitCode code, std::string attemptedAction, std::string libraryText,
            std::string hintText = {}, nlohmann::ordered_json details = nullptr);

    // "<attempted>: <text>; hint: <hint>", on one line.
    std::string Line() const;
    // {"attempted", "message", "hint", "exitCode", "exception"}.
    nlohmann::ordered_json Json() const;

    ExitCode exitCode;
    std::string attempted;
    std::string message;
    std::string hint;
    nlohmann::ordered_json exception;
};

// The exception being handled, as the Failure of `attempted`: the libraries'
// exceptions with their fields and hints, standard errors by their text. Call
// only inside a catch block.
// A write is what changes the NAS: when it fails, the hint says whether it
// may have been carried out all the same.
enum class Effect { Read, Write };

Failure DescribeCurrentException(ExitCode code, const std::string& attempted,
                                 Effect effect = Effect::Read);

// Runs `action` and returns what it returns; any exception but a Failure
// becomes the Failure of `attempted` with exit code `code`.
template <class Action>
decltype(auto) Attempt(const std::string& attempted, Action&& action, ExitCode code = kFailed,
                       Effect effect = Effect::Read) {
    try {
        return action();
    } catch (const Failure&) {
        throw;
    } catch (...) {
        throw DescribeCurrentException(code, attempted, effect);
    }
}

// Attempt for an action that changes the NAS.
template <class Action>
decltype(auto) AttemptWrite(const std::string& attempted, Action&& action) {
    return Attempt(attempted, std::forward<Action>(action), kFailed, Effect::Write);
}

}  // namespace zarn::norvoctl
