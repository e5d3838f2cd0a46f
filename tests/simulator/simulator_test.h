// The fixture of the simulator's tests: a fresh simulator on 127.0.0.1:11169
// per test (writes never leak between tests) and a raw client that is
// registered and logged in.

#pragma once

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "simulator/raw_client.h"
#include "simulator/simulator_process.h"

namespace zarn::simulator::testing {

constexpr int32_t kTimeLimit = 30000;
constexpr uint64_t kGiB = 1073741824;

// The name each request of the contract carries.
inline std::string Api(const std::string& operation) {
    return "zarnRemoteAPI." + operation;
}

class SimulatorTest : public ::testing::Test {
  protected:
    explicit SimulatorTest(const nlohmann::json& state = ExampleState()) : simulator(state) {}

    void SetUp() override {
        const xmlrpc_c::value registered =
            client.Call(Api("init"), {Str("10.0.0.1"), Int(8080), Int(0), Int(kTimeLimit)});
        clientID = IntOf(Member(registered, "clientID"));
        const xmlrpc_c::value login = client.Call(
            Api("login"),
            {Int(clientID), Str("admin"), Str(ExamplePassword()), Str(""), Int(kTimeLimit)});
        ASSERT_EQ(ResultCode(login), 0) << ResultMessage(login);
    }

    // A read request: the identifier, `own`, the query flag, the time limit.
    xmlrpc_c::value Read(const std::string& operation, Values own = {}) {
        Values params{Int(clientID)};
        params.insert(params.end(), own.begin(), own.end());
        params.push_back(Bool(false));
        params.push_back(Int(kTimeLimit));
        return client.Call(Api(operation), params);
    }

    // A write request: the identifier, `own`, the time limit.
    xmlrpc_c::value Write(const std::string& operation, Values own = {}) {
        Values params{Int(clientID)};
        params.insert(params.end(), own.begin(), own.end());
        params.push_back(Int(kTimeLimit));
        return client.Call(Api(operation), params);
    }

    // The reply of a read or write that must succeed.
    xmlrpc_c::value Expect0(const xmlrpc_c::value& reply) {
        EXPECT_EQ(ResultCode(reply), 0) << ResultMessage(reply);
        return reply;
    }

    RunningSimulator simulator;
    RawClient client;
    int32_t clientID = -1;
};

}  // namespace zarn::simulator::testing
