// A service that takes a request and never answers: the call ends with the
// XML-RPC library's timeout error once its transport deadline has passed,
// and the client goes on unchanged.
//
// The transport waits the request's own time limit plus 30 s. These clients
// are built with a time limit of -29.5 s, which leaves half a second, so that
// the deadline shows within a test. (xmlrpc-c looks at the deadline every
// 3 s, so such a call ends after 3 s.)

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <norvo/exception.h>

#include "fake_service/fake_service.h"
#include "reliability/reliability_support.h"
#include "xmlrpc/norvo_client.h"

namespace zarn::norvo::xmlrpc {
namespace {

using reliability::LibraryErrorOf;
using reliability::PoolReply;
using testing::Answer;
using testing::Int;

constexpr int32_t kHalfSecondDeadline = 500 - 30000;

constexpr char kGetPoolInfo[] = "zarnRemoteAPI.getPoolInfo";
constexpr char kDeleteLun[] = "zarnRemoteAPI.deleteIscsiLun";

bool IsTimeout(const std::string& error) {
    return error.find("Timeout was reached") != std::string::npos ||
           error.find("timed out") != std::string::npos;
}

NorvoClient ShortDeadlineClient() {
    ClientOptions options;
    options.timeoutMs = kHalfSecondDeadline;
    return NorvoClient(options,
                       ConnectionSettings{"10.0.0.1", 8080, Protocol::Http, "admin", "pw"});
}

class DeadlineTest : public testing::FakeServiceTest {
  protected:
    DeadlineTest() {
        service.Script("zarnRemoteAPI.init", Answer::Ok({{"clientID", Int(5)}}));
        client.Init();
        service.ClearRequests();
    }

    NorvoClient client = ShortDeadlineClient();
};

TEST_F(DeadlineTest, AStalledReadEndsInTheTimeoutErrorAndTheClientGoesOn) {
    service.Script(kGetPoolInfo, {Answer::Stall(std::chrono::minutes(2)), PoolReply("p1")});
    const std::string error = LibraryErrorOf([&] { client.GetPoolInfo("p1"); });
    EXPECT_TRUE(IsTimeout(error)) << error;
    EXPECT_EQ(service.Requests(kGetPoolInfo).size(), 1u);
    EXPECT_EQ(client.GetPoolInfo("p1").poolID, "p1");
    EXPECT_EQ(service.Requests().back().Frame(),
              R"(zarnRemoteAPI.getPoolInfo(int 5, string "p1", boolean false, int -29500))");
}

TEST_F(DeadlineTest, AStalledWriteEndsInTheTimeoutErrorAndIsSentOnce) {
    service.Script(kDeleteLun, {Answer::Stall(std::chrono::minutes(2)), Answer::Ok()});
    const std::string error = LibraryErrorOf([&] { client.DeleteIscsiLun(1); });
    EXPECT_TRUE(IsTimeout(error)) << error;
    EXPECT_EQ(service.Requests(kDeleteLun).size(), 1u);
    client.DeleteIscsiLun(1);
    EXPECT_EQ(service.Requests(kDeleteLun).size(), 2u);
}

// A listening socket that nobody accepts from: the kernel completes the
// connection and takes the request, and no byte ever comes back.
TEST(DeadlineWithoutServiceTest, AListenerThatNeverAcceptsEndsInTheTimeoutError) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(11169);
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(fd, 4), 0);
    NorvoClient client = ShortDeadlineClient();
    const std::string error = LibraryErrorOf([&] { client.Init(); });
    close(fd);
    EXPECT_TRUE(IsTimeout(error)) << error;
    EXPECT_THROW(client.Release(), Exception);  // still shut down
}

}  // namespace
}  // namespace zarn::norvo::xmlrpc
