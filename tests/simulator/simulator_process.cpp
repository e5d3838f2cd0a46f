/*
 * Starts the simulator as a child process for the tests and makes sure that it ends with them.
 * RunningSimulator writes the state to a scratch file, starts a SimulatorProcess on it and returns
 * only when the line that reports listening has come through the child's stdout pipe. The child's
 * stderr goes to a file in a scratch folder, which Errors reads back. A child is reaped once, by
 * WaitForExit or by the destructor, and `exitCode` records the first case so that its pid is not
 * used again.
 */
#include "simulator/simulator_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <thread>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace zarn::simulator::testing {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kListening[] = "nas-simulator: listening on 127.0.0.1:";

// A file that cannot be opened gives an empty string and no error.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Exit codes stay as they are and signals become negative: exit(3) gives 3, death by SIGKILL gives
// -9.
int Decode(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// This process's environment with `changes` ("NAME=value") applied.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> entries;
    // Cuts at the first '=', so a value may contain more of them: "A=b=c" has the name "A".
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string inherited = *entry;
        bool replaced = false;
        for (const std::string& change : changes) {
            replaced = replaced || nameOf(change) == nameOf(inherited);
        }
        if (!replaced) {
            entries.push_back(inherited);
        }
    }
    // Inherited entries with a changed name were left out above, so the child does not see an old
    // and a new value side by side.
    entries.insert(entries.end(), changes.begin(), changes.end());
    return entries;
}

}  // namespace

// Made up once per test program and then kept, so the state file and the logins agree on it:
// "sim-" and 20 random hex digits.
const std::string& ExamplePassword() {
    static const std::string password = [] {
        std::random_device random;
        std::string text = "sim-";
        for (int i = 0; i < 20; ++i) {
            text += "0123456789abcdef"[random() % 16];
        }
        return text;
    }();
    return password;
}

// Parses the file anew on each call, so a test may edit its copy freely. A missing file reads as
// empty text, on which parse throws.
nlohmann::json ExampleState() {
    nlohmann::json state = nlohmann::json::parse(ReadFile(NAS_EXAMPLE_STATE));
    state["credentials"]["password"] = ExamplePassword();
    return state;
}

// --- ScratchFolder ---

ScratchFolder::ScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "nas-simulator-test-XXXXXX").string();
    // mkdtemp writes the final name over the X's in `pattern`, which is why the folder is taken
    // from it only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    folder = pattern;
}

ScratchFolder::~ScratchFolder() {
    // The overload with an error code reports failure without throwing, as a destructor must not
    // throw.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::string ScratchFolder::Path(const std::string& name) const {
    return folder + "/" + name;
}

std::string ScratchFolder::Write(const std::string& name, const std::string& text) const {
    // The temporary stream is closed at the end of this statement, so the text is on file before a
    // child is given the path.
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
}

// --- SimulatorProcess ---

SimulatorProcess::SimulatorProcess(const std::vector<std::string>& arguments,
                                   const std::vector<std::string>& environment) {
    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the child; the copy that dup2 makes as its stdout does
    // not carry the flag.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    const std::string errorsPath = scratch.Path("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorsPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> words{NAS_SIMULATOR_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into `words`, which must not grow any more from here on. `entries` and
    // `envp` work the same way.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> entries = ChildEnvironment(environment);
    std::vector<char*> envp;
    for (std::string& entry : entries) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    const int failed =
        posix_spawn(&pid, NAS_SIMULATOR_PATH, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the write end closed, the pipe reports its end once the child is
    // gone.
    close(pipeFds[1]);
    outputFd = pipeFds[0];
    // posix_spawn returns the error number itself. The destructor does not run when a constructor
    // throws, so the read end is closed here.
    if (failed != 0) {
        close(outputFd);
        throw std::runtime_error("cannot start nas-simulator");
    }
}

SimulatorProcess::~SimulatorProcess() {
    // A set `exitCode` means that the child has been reaped and its pid may belong to another
    // process by now. Otherwise waitpid after the kill leaves no zombie behind.
    if (!exitCode) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(outputFd);
}

void SimulatorProcess::ReadOutput(std::chrono::milliseconds limit) {
    pollfd readable{outputFd, POLLIN, 0};
    if (poll(&readable, 1, static_cast<int>(limit.count())) <= 0) {
        return;
    }
    char buffer[4096];
    const ssize_t n = read(outputFd, buffer, sizeof buffer);
    if (n > 0) {
        output.append(buffer, static_cast<size_t>(n));
    }
}

bool SimulatorProcess::WaitUntilListening(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (output.find('\n') == std::string::npos && Clock::now() < deadline) {
        ReadOutput(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
        // Notices a child that gave up early, without using up the whole limit. The extra read
        // fetches what it wrote just before it exited.
        if (WaitForExit(std::chrono::milliseconds(0))) {
            ReadOutput(std::chrono::milliseconds(0));
            break;
        }
    }
    return output.rfind(kListening, 0) == 0 && output.find('\n') != std::string::npos;
}

// Looks every 5 ms until the limit, and at least once even when that is zero. The result is kept
// because a child's status can be collected only once.
std::optional<int> SimulatorProcess::WaitForExit(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!exitCode) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exitCode = Decode(status);
        } else if (Clock::now() >= deadline) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return exitCode;
}

std::optional<int> SimulatorProcess::Stop(int signal) {
    if (!exitCode) {
        kill(pid, signal);
    }
    return WaitForExit();
}

std::string SimulatorProcess::Errors() const {
    return ReadFile(scratch.Path("stderr"));
}

// --- RunningSimulator ---

RunningSimulator::RunningSimulator(const nlohmann::json& state,
                                   std::vector<std::string> extraArguments,
                                   std::vector<std::string> environment) {
    std::vector<std::string> arguments{"--state", scratch.Write("state.json", state.dump())};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    // Another program on this machine may hold the port for a moment (the
    // lock of ctest covers one test run only): wait for it, briefly.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    for (;;) {
        // Starting again first destroys the process of the last attempt, which kills and reaps it
        // if it still runs.
        process.emplace(arguments, environment);
        if (process->WaitUntilListening()) {
            return;
        }
        // Only a taken port is worth another try; any other failure, such as a refused state file,
        // ends the loop at once.
        const bool portTaken = process->Errors().find("is in use") != std::string::npos;
        if (!portTaken || Clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Thrown, not only reported: a test must not go on talking to whatever
    // else listens there.
    throw std::runtime_error("nas-simulator did not start; stdout: " + process->Output() +
                             " stderr: " + process->Errors());
}

}  // namespace zarn::simulator::testing
