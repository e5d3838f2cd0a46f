// nas-simulator as a program: its command line, the state file checks, the
// one line it prints when the port is taken, and stopping on a signal.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simulator/simulator_test.h"

namespace zarn::simulator::testing {
namespace {

using nlohmann::json;

// Starts the simulator as a child process and judges it from outside, by its exit status and its
// two output streams. Status 0 means stopped by a signal, 1 a port or state file it cannot use,
// and 2 a wrong command line. Stdout carries the listening line and stderr the rest, so both can
// be compared exactly. Tests of a refusal wait for the exit before they read the streams; the
// others wait for a running service and then stop it. Counting newlines leaves out a last line
// that was not ended.
int LineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(SimulatorProgram, SaysInOneLineThatThePortIsTaken) {
    RunningSimulator first;
    ScratchFolder scratch;
    // No --port is given, so both processes want the default port, 11169, and the first one holds
    // it.
    SimulatorProcess second({"--state", scratch.Write("state.json", ExampleState().dump())});
    EXPECT_EQ(second.WaitForExit(), 1);
    EXPECT_EQ(second.Errors(), "nas-simulator: 127.0.0.1:11169 is in use\n");
    EXPECT_EQ(second.Output(), "");
    // The first one is not disturbed.
    RawClient client;
    // A call that is still answered shows that the first process goes on serving after the second
    // one failed.
    EXPECT_EQ(IntOf(Member(client.Call(Api("init"), {Str("h"), Int(1), Int(0), Int(kTimeLimit)}),
                           "clientID")),
              0);
}

TEST(SimulatorProgram, StopsOnSigtermAndSigintAndCanRestartAtOnce) {
    // Each round starts a new process on the port the last round just gave up. SIGTERM comes twice
    // so that a restart follows SIGINT as well. Connections left in TIME_WAIT can block such a
    // bind unless the listener sets SO_REUSEADDR.
    for (const int signal : {SIGTERM, SIGINT, SIGTERM}) {
        RunningSimulator simulator(ExampleState(), {});
        // A kept-alive connection of a client must not hold the stop up.
        RawClient client;
        client.Call(Api("init"), {Str("h"), Int(1), Int(0), Int(kTimeLimit)});
        EXPECT_EQ(simulator.Process().Stop(signal), 0) << strsignal(signal);
        EXPECT_EQ(LineCount(simulator.Process().Output()), 1);
        // This line belongs to the log that --quiet turns off, so the simulator must run without
        // that switch here.
        EXPECT_NE(simulator.Process().Errors().find("nas-simulator: stopped"), std::string::npos);
    }
}

TEST(SimulatorProgram, ListensOnThePortItIsGiven) {
    // A port that is free right now: bound once with port 0, then released.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // After a bind to port 0 only the kernel knows the number, and getsockname fills it into the
    // address in network byte order, hence ntohs below.
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string port = std::to_string(ntohs(address.sin_port));
    // Must come before the program starts, which would otherwise find the port in use.
    close(probe);

    ScratchFolder scratch;
    SimulatorProcess simulator(
        {"--state", scratch.Write("state.json", ExampleState().dump()), "--port", port, "--quiet"});
    // Stdout can be compared only once the service listens; a process that died instead shows its
    // own error.
    ASSERT_TRUE(simulator.WaitUntilListening()) << simulator.Errors();
    EXPECT_EQ(simulator.Output(), "nas-simulator: listening on 127.0.0.1:" + port + "\n");
    EXPECT_EQ(simulator.Stop(SIGTERM), 0);
    EXPECT_EQ(simulator.Errors(), "");  // --quiet
}

TEST(SimulatorProgram, AWrongCommandLineShowsTheUsage) {
    // 0 and 65536 lie just outside the valid ports 1 to 65535, and "12ab" checks that a number
    // with trailing letters is not read as 12. No test writes x.json: status 2, not the 1 of an
    // unreadable state file, shows that the command line is judged first.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--state"},
        {"--state", "x.json", "--port", "0"},
        {"--state", "x.json", "--port", "65536"},
        {"--state", "x.json", "--port", "12ab"},
        {"--state", "x.json", "--verbose"},
    };
    for (const auto& arguments : cases) {
        SimulatorProcess simulator(arguments);
        EXPECT_EQ(simulator.WaitForExit(), 2) << ::testing::PrintToString(arguments);
        EXPECT_NE(simulator.Errors().find("usage: nas-simulator --state FILE"), std::string::npos);
    }
}

TEST(SimulatorProgram, AnInconsistentStateFileIsNamedAndRefused) {
    // Each change breaks one rule in a state that is otherwise consistent, and the message is what
    // follows the file's path. Indexes count from 0, as in the JSON. 4294967296 is 2 to the power
    // of 32, one more than 32 bits can hold. An empty targetOwner is refused here because the
    // example has two controllers.
    const struct {
        // Takes the state by reference so that the edit lands in the caller's copy. Assigning a
        // braced value such as {7} stores a JSON array of one element, not the number.
        std::function<void(json&)> change;
        std::string message;
    } cases[] = {
        {[](json& s) { s.erase("credentials"); }, "credentials: missing"},
        {[](json& s) { s["pools"][0]["poolCapacity"] = "12"; },
         "pools[0].poolCapacity: must be a byte count (a whole number, 0 or more)"},
        {[](json& s) { s["luns"][1]["lunIndex"] = 4294967296; },
         "luns[1].lunIndex: must be a whole number that fits 32 bits"},
        {[](json& s) { s["targets"][0]["targetAclList"][1] = 5; },
         "targets[0].targetAclList[1]: must be a text"},
        {[](json& s) { s["luns"][0]["poolID"] = "P9"; }, "luns[0]: pool 'P9' does not exist"},
        {[](json& s) { s["luns"][3]["lunName"] = "vm-store"; }, "luns[3]: repeats the lunName"},
        {[](json& s) { s["luns"][0]["lunTargetList"] = {7}; }, "luns[0]: target 7 does not exist"},
        {[](json& s) { s["luns"][2]["lunPath"] = "/Public/x.img"; },
         "luns[2]: lunPath lies in a volume of another pool"},
        {[](json& s) { s["targets"][0]["targetOwner"] = "SCC"; },
         "targets[0]: targetOwner 'SCC' names no controller"},
        {[](json& s) { s["targets"][1]["targetOwner"] = ""; },
         "targets[1]: targetOwner '' names no controller"},
        {[](json& s) { s["raidGroups"][1]["pdList"][0] = "1"; },
         "raidGroups[1]: repeats the use of a disk"},
        {[](json& s) { s["pools"][1]["raidIds"] = {1}; },
         "pools[1]: repeats the use of a RAID group"},
        {[](json& s) { s["pools"][0]["poolFreesize"] = 12002361090048; },
         "pool 'P1': its thick LUNs take more than poolCapacity - poolFreesize"},
        {[](json& s) { s["system"]["controllers"][1]["name"] = "SC2"; },
         "system.controllers: two controllers are named \"SCA\" and \"SCB\""},
        {[](json& s) { s["serviceBinding"]["services"][0]["interfaces"] = {"eth9"}; },
         "serviceBinding.services[0]: interface 'eth9' is no network port"},
    };
    ScratchFolder scratch;
    for (const auto& c : cases) {
        // A fresh copy for each case, so that faults do not add up and the message can only come
        // from this change.
        json state = ExampleState();
        c.change(state);
        const std::string path = scratch.Write("state.json", state.dump());
        SimulatorProcess simulator({"--state", path});
        EXPECT_EQ(simulator.WaitForExit(), 1) << c.message;
        // Comparing the whole stream also proves that nothing else is printed.
        EXPECT_EQ(simulator.Errors(), "nas-simulator: " + path + ": " + c.message + "\n");
    }
}

TEST(SimulatorProgram, ANasWithoutAPasswordIsRefused) {
    json state = ExampleState();
    // Only the password goes; the credentials object stays, since without it the answer would be
    // "credentials: missing".
    state["credentials"].erase("password");
    ScratchFolder scratch;
    const std::string path = scratch.Write("state.json", state.dump());
    // An empty variable counts as unset: it is a slip of the caller, not a password.
    SimulatorProcess simulator({"--state", path}, {"NAS_SIMULATOR_PASSWORD="});
    EXPECT_EQ(simulator.WaitForExit(), 1);
    EXPECT_EQ(simulator.Errors(),
              "nas-simulator: " + path +
                  ": credentials: no password: give credentials.password or set "
                  "NAS_SIMULATOR_PASSWORD\n");
}

TEST(SimulatorProgram, AStateFileThatCannotBeReadIsNamed) {
    ScratchFolder scratch;
    const std::string missing = scratch.Path("missing.json");
    // The text ends where a value is due, so the file opens but does not parse, while the other
    // path was never written.
    const std::string broken = scratch.Write("broken.json", "{\"credentials\": ");
    for (const std::string& path : {missing, broken}) {
        SimulatorProcess simulator({"--state", path});
        EXPECT_EQ(simulator.WaitForExit(), 1) << path;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the text begins with the prefix. The reason after it is left open, as it differs between
        // the two files.
        EXPECT_EQ(simulator.Errors().rfind("nas-simulator: " + path + ": ", 0), 0u)
            << simulator.Errors();
        EXPECT_EQ(LineCount(simulator.Errors()), 1);
    }
}

}  // namespace
}  // namespace zarn::simulator::testing
