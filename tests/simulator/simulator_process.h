// nas-simulator as a child process, and the state files it is started with.
// On Windows the simulator is the Linux program, started around the test
// program by tests/windows/with_simulator.

#pragma once

#include <string>

#ifdef _WIN32

namespace zarn::simulator::testing {

// The password of the simulator that with_simulator started, which it hands
// over in NAS_SIMULATOR_PASSWORD.
const std::string& ExamplePassword();

// The simulator that with_simulator started for this test program with the
// example state; throws std::runtime_error when the program runs without it.
class RunningSimulator {
  public:
    RunningSimulator();
};

}  // namespace zarn::simulator::testing

#else

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace zarn::simulator::testing {

// The password the tests' simulators accept: made at random, once per
// process, so that no password is written down.
const std::string& ExamplePassword();

// The example state of the repository, parsed, with ExamplePassword() written
// in: the committed file leaves the password to the environment.
nlohmann::json ExampleState();

// A temporary folder, removed with everything in it when destroyed.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Writes `text` to the file `name` in the folder and returns its path.
    std::string Write(const std::string& name, const std::string& text) const;
    std::string Path(const std::string& name) const;

  private:
    std::string folder;
};

class SimulatorProcess {
  public:
    // Starts nas-simulator with `arguments`; stdout is read through a pipe,
    // stderr goes to a file in a scratch folder. `environment` holds
    // "NAME=value" entries that replace or add to this process's environment.
    explicit SimulatorProcess(const std::vector<std::string>& arguments,
                              const std::vector<std::string>& environment = {});
    // Kills the process when it still runs.
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // Waits at most `limit` for the line "nas-simulator: listening on ...";
    // false when the process ended or wrote something else first.
    bool WaitUntilListening(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Waits at most `limit` for the process to end: its exit code, -N when
    // signal N ended it, nothing when it still runs.
    std::optional<int> WaitForExit(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Sends `signal`, then WaitForExit.
    std::optional<int> Stop(int signal);

    // What the process wrote to stdout up to now.
    const std::string& Output() const { return output; }
    // What it wrote to stderr up to now.
    std::string Errors() const;

  private:
    void ReadOutput(std::chrono::milliseconds limit);

    ScratchFolder scratch;
    pid_t pid = -1;
    int outputFd = -1;
    std::string output;
    std::optional<int> exitCode;
};

// Starts the simulator on 127.0.0.1:11169 with `state` and waits until it
// listens; throws std::runtime_error with what it printed when it does not.
class RunningSimulator {
  public:
    explicit RunningSimulator(const nlohmann::json& state = ExampleState(),
                              std::vector<std::string> extraArguments = {"--quiet"},
                              std::vector<std::string> environment = {});

    SimulatorProcess& Process() { return *process; }

  private:
    ScratchFolder scratch;
    std::optional<SimulatorProcess> process;
};

}  // namespace zarn::simulator::testing

#endif
