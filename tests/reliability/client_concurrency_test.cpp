// Clients of the client library used from several threads at once, one
// thread per client, and the first factories of a process built on many
// threads at once. Each test runs in a process of its own (ctest runs them one
// by one), so each sees the library's process-wide set-up in its first state.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <glog/logging.h>
#include <gtest/gtest.h>
#include <norvo/norvo.h>

#include "reliability/reliability_support.h"

namespace zarn::norvo {
namespace {

using reliability::PoolReply;
using testing::Answer;
using testing::Int;

constexpr int kThreads = 8;
constexpr int kCallsPerThread = 300;

using reliability::JoinAll;
using reliability::StartLine;

TEST(ClientConcurrencyTest, ClientsOnTheirOwnThreadsKeepTheirOwnRegistration) {
    testing::FakeService service;
    std::vector<Answer> registrations;
    for (int id = 101; id < 101 + kThreads; ++id) {
        registrations.push_back(Answer::Ok({{"clientID", Int(id)}}));
    }
    service.Script("zarnRemoteAPI.init", registrations);
    service.Script("zarnRemoteAPI.getPoolInfo", PoolReply("p"));
    service.Script("zarnRemoteAPI.deleteIscsiLun", Answer::Ok());
    service.Script("zarnRemoteAPI.getLunInfo", Answer::Failure(-3, "no such LUN"));

    StartLine start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::unique_ptr<Norvo> client = NorvoFactoryXmlRpc("10.0.0." + std::to_string(t), 8080,
                                                               Protocol::Http, "admin", "pw")
                                                .CreateNorvo();
            start.Arrive();
            client->Init();
            for (int i = 0; i < kCallsPerThread; ++i) {
                if (i % 10 == 0) {
                    client->DeleteIscsiLun(t);
                } else if (i % 10 == 5) {
                    EXPECT_THROW(client->GetLunInfo(static_cast<uint32_t>(t)), NorvoException);
                } else {
                    client->GetPoolInfo("pool-" + std::to_string(t));
                }
            }
            client->Release();
        });
    }
    JoinAll(threads);

    // Every request of thread t carries one identifier, and no other thread's.
    std::map<std::string, std::set<int>> idsOfPool;
    for (const testing::Request& request : service.Requests("zarnRemoteAPI.getPoolInfo")) {
        idsOfPool[testing::StringParam(request, 1)].insert(testing::IntParam(request, 0));
    }
    ASSERT_EQ(idsOfPool.size(), static_cast<size_t>(kThreads));
    std::set<int> ids;
    for (const auto& [pool, poolIds] : idsOfPool) {
        ASSERT_EQ(poolIds.size(), 1u) << pool;
        ids.insert(*poolIds.begin());
    }
    EXPECT_EQ(ids.size(), static_cast<size_t>(kThreads));
    EXPECT_EQ(service.Requests("zarnRemoteAPI.getPoolInfo").size(),
              static_cast<size_t>(kThreads * kCallsPerThread * 8 / 10));
    EXPECT_EQ(service.Requests("zarnRemoteAPI.deleteIscsiLun").size(),
              static_cast<size_t>(kThreads * kCallsPerThread / 10));
    EXPECT_EQ(service.Requests("zarnRemoteAPI.release").size(), static_cast<size_t>(kThreads));
}

// The factory sets up the XML-RPC library and logging for the process,
// whichever thread gets there first.
TEST(ClientConcurrencyTest, TheFirstFactoriesOfTheProcessAreBuiltOnManyThreadsAtOnce) {
    constexpr int kBuilders = 16;
    ::testing::internal::CaptureStderr();
    StartLine start(kBuilders);
    std::vector<std::thread> threads;
    for (int t = 0; t < kBuilders; ++t) {
        threads.emplace_back([&start] {
            start.Arrive();
            NorvoFactoryXmlRpc factory("10.0.0.1", 8080, Protocol::Http, "admin", "pw");
            EXPECT_NE(factory.CreateNorvo(), nullptr);
        });
    }
    JoinAll(threads);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Log dir = \n");
    EXPECT_TRUE(google::IsGoogleLoggingInitialized());
}

// Only one call takes effect: one folder is made, one line printed, and glog
// is set up once (a second set-up would abort the process).
TEST(ClientConcurrencyTest, LoggingIsInitialisedFromManyThreadsAtOnce) {
    constexpr int kCallers = 16;
    const reliability::TempFolder root;
    ::testing::internal::CaptureStderr();
    StartLine start(kCallers);
    std::vector<std::thread> threads;
    for (int t = 0; t < kCallers; ++t) {
        threads.emplace_back([&, t] {
            const std::string folder = (root.path / ("logs-" + std::to_string(t))).string();
            start.Arrive();
            Logging::Initialize(("host-" + std::to_string(t)).c_str(), folder.c_str());
        });
    }
    JoinAll(threads);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    std::vector<std::string> made;
    for (const auto& entry : std::filesystem::directory_iterator(root.path)) {
        made.push_back(entry.path().string());
    }
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(printed, "Log dir = " + made[0] + "\n");
    EXPECT_EQ(FLAGS_log_dir, made[0]);
    EXPECT_TRUE(google::IsGoogleLoggingInitialized());
}

}  // namespace
}  // namespace zarn::norvo
