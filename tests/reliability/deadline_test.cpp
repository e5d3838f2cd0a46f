// A service that takes a request and never answers: the call ends with the
// transport's timeout error (XmlRpcError) once its deadline has passed, and
// the client goes on unchanged. On Windows the service is the Linux fake
// service, scripted from Wine.
//
// The transport waits the request's own time limit plus 30 s. These clients
// are built with a time limit of -29.5 s, which leaves half a second, so that
// the deadline shows within a test.

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <norvo/exception.h>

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
    try {
        client.DeleteIscsiLun(1);
        ADD_FAILURE() << "no exception";
    } catch (const XmlRpcError& e) {
        EXPECT_TRUE(IsTimeout(e.what())) << e.what();
        // The service has the request: the write may yet be done.
        EXPECT_EQ(e.reason, XmlRpcError::Reason::Unanswered);
    }
    EXPECT_EQ(service.Requests(kDeleteLun).size(), 1u);
    client.DeleteIscsiLun(1);
    EXPECT_EQ(service.Requests(kDeleteLun).size(), 2u);
}

// A socket listening on 127.0.0.1:11169 that nobody accepts from: the kernel
// completes each connection and takes the request, and no byte ever comes
// back. Closed at the end of the scope.
class SilentListener {
  public:
    SilentListener() {
#if defined(_WIN32)
        WSADATA data;
        started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
        fd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        const bool opened = fd != INVALID_SOCKET;
#else
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool opened = fd >= 0;
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
#endif
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(11169);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        listening = opened &&
                    bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                    listen(fd, 4) == 0;
    }
    ~SilentListener() {
#if defined(_WIN32)
        closesocket(fd);
        if (started) {
            WSACleanup();
        }
#else
        close(fd);
#endif
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    bool listening = false;

  private:
#if defined(_WIN32)
    SOCKET fd;
    bool started = false;
#else
    int fd;
#endif
};

TEST(DeadlineWithoutServiceTest, AListenerThatNeverAcceptsEndsInTheTimeoutError) {
    NorvoClient client = ShortDeadlineClient();
    std::string error;
    {
        const SilentListener listener;
        ASSERT_TRUE(listener.listening);
        error = LibraryErrorOf([&] { client.Init(); });
    }
    EXPECT_TRUE(IsTimeout(error)) << error;
    EXPECT_THROW(client.Release(), Exception);  // still shut down
}

}  // namespace
}  // namespace zarn::norvo::xmlrpc
