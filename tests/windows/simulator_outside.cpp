/*
 * Expects a simulator already started by the program's runner: the password comes from the
 * environment, and RunningSimulator's constructor throws when it is unset or empty.
 */
#include "simulator/simulator_process.h"

#include <cstdlib>
#include <stdexcept>

namespace zarn::simulator::testing {

namespace {

const char* PasswordOfTheRunner() {
    const char* password = std::getenv("NAS_SIMULATOR_PASSWORD");
    return password != nullptr && *password != '\0' ? password : nullptr;
}

}  // namespace

const std::string& ExamplePassword() {
    // Read once; later changes of the environment go unseen.
    static const std::string password = PasswordOfTheRunner() ? PasswordOfTheRunner() : "";
    return password;
}

RunningSimulator::RunningSimulator() {
    if (PasswordOfTheRunner() == nullptr) {
        throw std::runtime_error(
            "no simulator: run this program through tests/windows/with_simulator");
    }
}

}  // namespace zarn::simulator::testing
