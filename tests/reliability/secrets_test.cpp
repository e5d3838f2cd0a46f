// A marker password, stored encoded in this test's inventory, on the road of
// a provider request: inventory, text output, client creation with refused,
// broken and successful logins, operations and a failed release. The marker
// reaches the service's login request and nothing else: no glog file, no
// stderr line, no exception message, no text output.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <glog/logging.h>
#include <gtest/gtest.h>

#include <dorvi/client_registry.h>
#include <dorvi/cmpi_utility.h>
#include <dorvi/nas.h>
#include <norvo/logging.h>

#include "reliability/reliability_support.h"
#include "support/scoped_env.h"

namespace zarn::dorvi {
namespace {

namespace fs = std::filesystem;
using testing::Answer;

constexpr char kMarker[] = "Marker-Secret-Q7v!zW2";
constexpr char kStoredMarker[] = "GxQADglSZjwIExNJVGElUxcPLCJA";
constexpr char kLogin[] = "zarnRemoteAPI.login";

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Everything the road printed, threw or logged, to be searched for secrets.
class SecretsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Logging as a host sets it up, every severity into this test's folder.
        FLAGS_minloglevel = 0;
        FLAGS_v = 3;
        Logging::Initialize("secrets_test", logFolder.path.string().c_str());
        ::testing::internal::CaptureStderr();
    }

    // Runs `action`, keeping what it throws.
    template <class Action>
    void Keep(Action action) {
        try {
            action();
        } catch (const std::exception& e) {
            texts.push_back(std::string("exception: ") + e.what());
        }
    }

    void ExpectNoSecretAnywhere() {
        texts.push_back("stderr: " + ::testing::internal::GetCapturedStderr());
        google::FlushLogFiles(google::GLOG_INFO);
        int logFiles = 0;
        for (const auto& entry : fs::directory_iterator(logFolder.path)) {
            texts.push_back("log file " + entry.path().filename().string() + ": " +
                            ReadFile(entry.path()));
            ++logFiles;
        }
        EXPECT_GT(logFiles, 0);
        // The failed release was logged: the files searched are the ones
        // the libraries wrote.
        EXPECT_NE(texts.back().find("NORVO client shutdown operation failed."), std::string::npos)
            << texts.back();
        for (const std::string& text : texts) {
            EXPECT_EQ(text.find(kMarker), std::string::npos) << text;
            EXPECT_EQ(text.find(kStoredMarker), std::string::npos) << text;
        }
    }

    testing::FakeService service;
    reliability::TempFolder logFolder;
    std::vector<std::string> texts;
};

TEST_F(SecretsTest, TheMarkerReachesTheLoginAndNothingElse) {
    const Nas& nas = util::GetNas("ZARN:SEC0001");
    std::ostringstream output;
    output << nas << nas.connectionInfo;
    texts.push_back("text output: " + output.str());

    // Each login goes out once, on a connection of its own.
    service.Script(kLogin, {Answer::Failure(3, "bad credentials"),
                            Answer::Fault(-501, "login rejected"), Answer::Drop(), Answer::Ok()});
    for (int attempt = 0; attempt < 3; ++attempt) {
        Keep([&] { GetNorvo(nas); });
    }
    norvo::Norvo& client = GetNorvo(nas);
    service.Script("zarnRemoteAPI.getPoolInfo", Answer::Failure(5, "pool not found"));
    Keep([&] { client.GetPoolInfo("p1"); });
    service.Script("zarnRemoteAPI.release", Answer::Value(testing::Int(1)));
    client.Release();  // refused: logged at error level

    // The road was taken: the decoded marker went out in every login.
    const std::vector<testing::Request> logins = service.Requests(kLogin);
    ASSERT_EQ(logins.size(), 4u);
    for (const testing::Request& login : logins) {
        EXPECT_EQ(testing::StringParam(login, 2), kMarker);
    }
    EXPECT_EQ(texts.size(), 5u);
    ExpectNoSecretAnywhere();
}

// The XML-RPC library of earlier versions printed every request, the login
// with its password, when XMLRPC_TRACE_XML was set. Nothing does now.
TEST_F(SecretsTest, NoTraceSwitchPrintsTheLogin) {
    {
        const testing::ScopedEnv trace("XMLRPC_TRACE_XML", "1");
        GetNorvo(util::GetNas("ZARN:SEC0001"));
    }
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(service.Requests(kLogin).size(), 1u);
    EXPECT_EQ(printed.find("zarnRemoteAPI.login"), std::string::npos) << printed;
    EXPECT_EQ(printed.find(kMarker), std::string::npos) << printed;
}

}  // namespace
}  // namespace zarn::dorvi
