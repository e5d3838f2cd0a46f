/*
 * Starts norvoctl as a child process on a host made of files, and gathers what it printed and how
 * it ended. A Host writes a registry file, a data folder and, if wanted, an inventory into its
 * scratch folder; calling it hands the registry's path to RunNorvoctl in ZARN_REGISTRY_FILE.
 * RunNorvoctl sends stdout and stderr to files of its own scratch folder, waits for the child and
 * then reads them into an Outcome, so separate runs do not mix their output.
 */
#include "norvoctl/norvoctl_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <gtest/gtest.h>

// POSIX leaves it to the program to declare environ.
extern char** environ;

namespace zarn::norvoctl::testing {

namespace {

// A file that cannot be opened reads as empty text.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

// Throws when stdout is empty or holds more than the one document.
nlohmann::json Outcome::Document() const {
    return nlohmann::json::parse(out);
}

// The newlines at the end go first, or the last line would be the empty text after them: "a\nb\n"
// gives "b". Empty stderr gives empty text.
std::string Outcome::LastErrorLine() const {
    std::string text = err;
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
}

examples::InventoryEntry ExampleEntry() {
    return examples::EntryFromState(simulator::testing::ExampleState(), "", kMasterIP);
}

Host::Host(const std::vector<examples::InventoryEntry>& entries) : Host(true, entries) {}

Host Host::WithoutInventory() {
    return Host(false, {});
}

// The data folder is made in either case, so without an inventory it is the file that is missing
// and not the folder.
Host::Host(bool withInventory, const std::vector<examples::InventoryEntry>& entries) {
    const std::string data = folder.Path("data");
    std::filesystem::create_directory(data);
    folder.Write("registry.reg", examples::RegistryText(data));
    if (withInventory) {
        folder.Write("data/NasInfoList.xml", examples::InventoryXml(entries));
    }
}

Outcome Host::operator()(const std::vector<std::string>& args) const {
    return RunNorvoctl(args, {"ZARN_REGISTRY_FILE=" + RegistryFile()});
}

Outcome RunNorvoctl(const std::vector<std::string>& args,
                    const std::vector<std::string>& environment) {
    const simulator::testing::ScratchFolder scratch;
    const std::string outPath = scratch.Path("out");
    const std::string errPath = scratch.Path("err");

    // This process's environment, with the changes in place of what they name.
    std::vector<std::string> entries(environment);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string inherited = *entry;
        // The name keeps its '=', so a change of "PATH=" does not also remove an inherited
        // "PATHEXT=".
        const std::string name = inherited.substr(0, inherited.find('=') + 1);
        bool changed = false;
        for (const std::string& change : environment) {
            changed = changed || change.rfind(name, 0) == 0;
        }
        if (!changed) {
            entries.push_back(inherited);
        }
    }
    // The pointers lead into the strings of entries, which must not change from here until the
    // child is started.
    std::vector<char*> envp;
    for (std::string& entry : entries) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    std::vector<std::string> command{NORVOCTL_PATH};
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : command) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    // Files rather than pipes: a child with much output cannot block on a full pipe while this
    // process waits for it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    // posix_spawn takes argv[0] as a path without searching PATH, and returns the error number
    // instead of setting errno.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error(std::string("cannot start norvoctl: ") + std::strerror(spawned));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome run;
    // Death by a signal becomes a negative number, such as -11 for SIGSEGV on Linux, which no exit
    // code can equal.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    return run;
}

nlohmann::json Find(const nlohmann::json& list, const std::string& key,
                    const nlohmann::json& value) {
    for (const nlohmann::json& element : list) {
        // An element without the key counts as null here instead of throwing.
        if (element.value(key, nlohmann::json()) == value) {
            return element;
        }
    }
    ADD_FAILURE() << "no element with " << key << " = " << value << " in " << list.dump();
    return nullptr;
}

}  // namespace zarn::norvoctl::testing
