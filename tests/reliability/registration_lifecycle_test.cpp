// The registrations the support library's registry leaves at nas-simulator,
// counted by the simulator itself: refused logins leave none open and lock
// nobody out; after the service restarts under a busy client, the client
// answers again by itself and never calls on or releases the registration
// that the restarted service handed another program under its old
// identifier. Each test uses NAS addresses of its own: the registry lives as
// long as the process.

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dorvi/client_registry.h>
#include <norvo/exception.h>
#include <norvo/norvo_interface.h>

#include "inventory_writer.h"
#include "simulator/raw_client.h"
#include "simulator/simulator_process.h"

namespace zarn::reliability {
namespace {

using simulator::testing::ExamplePassword;
using simulator::testing::ExampleState;
using simulator::testing::RawClient;
using simulator::testing::RunningSimulator;

constexpr int32_t kTimeLimit = 30000;
// "Adm1n-Passw0rd/For.NAS#2024" under the default key: never the simulator's.
constexpr char kWrongStoredPassword[] = "FxEfVAINGw4eAxYcUihbIg5ceDszNk8Se11Z";

// A NAS of the example state at `address`, with its stored password or
// `storedPassword`.
dorvi::Nas NasAt(const std::string& address, const std::string& storedPassword = "") {
    const examples::InventoryEntry entry =
        examples::EntryFromState(ExampleState(), ExamplePassword(), address);
    dorvi::Nas nas;
    nas.SerialNumber = "S-" + address;
    nas.connectionInfo.MasterIP = address;
    nas.connectionInfo.Port = entry.port;
    nas.connectionInfo.HttpsEnabled = entry.httpsEnabled;
    nas.connectionInfo.Username = entry.username;
    nas.connectionInfo.Password = storedPassword.empty() ? entry.storedPassword : storedPassword;
    return nas;
}

// The simulator's last words: "registrations: N made, M released".
std::string Summary(RunningSimulator& simulator) {
    EXPECT_EQ(simulator.Process().Stop(SIGTERM), 0);
    const std::string log = simulator.Process().Errors();
    const size_t at = log.find("registrations: ");
    return at == std::string::npos ? log : log.substr(at, log.find('\n', at) - at);
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Another program of the host: registers, logs in when asked, and reads.
class OtherProgram {
  public:
    int32_t Register() {
        id = simulator::testing::IntOf(simulator::testing::Member(
            client.Call("zarnRemoteAPI.init",
                        {simulator::testing::Str("other"), simulator::testing::Int(443),
                         simulator::testing::Int(1), simulator::testing::Int(kTimeLimit)}),
            "clientID"));
        return id;
    }
    int32_t LogIn() {
        return simulator::testing::ResultCode(
            client.Call("zarnRemoteAPI.login",
                        {simulator::testing::Int(id), simulator::testing::Str("admin"),
                         simulator::testing::Str(ExamplePassword()), simulator::testing::Str(""),
                         simulator::testing::Int(kTimeLimit)}));
    }
    int32_t Read() {
        return simulator::testing::ResultCode(
            client.Call("zarnRemoteAPI.getSystemInfo",
                        {simulator::testing::Int(id), simulator::testing::Bool(false),
                         simulator::testing::Int(kTimeLimit)}));
    }

  private:
    RawClient client;
    int32_t id = -1;
};

// A simulator that logs every call (not quiet) and can be started again: a
// new process, which knows no registration and hands out identifiers from 0.
class RegistrationLifecycleTest : public ::testing::Test {
  protected:
    void StartService() { service.emplace(ExampleState(), std::vector<std::string>{}); }

    // The registry's client for a NAS of its own at `address`, after one read.
    norvo::Norvo& ReadingClient(const std::string& address) {
        norvo::Norvo& client = dorvi::GetNorvo(NasAt(address));
        client.GetSystemInfo();
        return client;
    }

    std::optional<RunningSimulator> service;
};

// More refused logins than the service has room for open registrations
// (1024): every one is released, and a good NAS still gets in.
TEST_F(RegistrationLifecycleTest, RefusedLoginsLeaveNoRegistrationOpen) {
    constexpr int kRefusedLogins = 1100;
    StartService();
    const dorvi::Nas wrong = NasAt("lifecycle-wrong", kWrongStoredPassword);
    for (int i = 0; i < kRefusedLogins; ++i) {
        try {
            dorvi::GetNorvo(wrong);
            ADD_FAILURE() << "logged in with a wrong password";
            break;
        } catch (const norvo::NorvoException& error) {
            ASSERT_EQ(error.resultCode, 2) << error.what();
        }
    }
    EXPECT_EQ(dorvi::GetNorvo(NasAt("lifecycle-right")).GetSystemInfo().serialNumber,
              ExampleState()["system"]["serialNumber"].get<std::string>());
    dorvi::ReleaseNorvoClients();
    EXPECT_EQ(Summary(*service), "registrations: " + std::to_string(kRefusedLogins + 1) +
                                     " made, " + std::to_string(kRefusedLogins + 1) + " released");
}

// The client reads while the service goes down and comes back. The restarted
// service hands out identifiers from 0 again, and another program takes 0,
// our old one, before our next call: that call must register anew instead.
// The other program does not log in at first, so any call of ours on its
// registration would show as a refusal in the service's log.
TEST_F(RegistrationLifecycleTest, ABusyClientRecoversFromARestartOnARegistrationOfItsOwn) {
    const dorvi::Nas nas = NasAt("lifecycle-restart");
    StartService();
    norvo::Norvo& client = ReadingClient(nas.connectionInfo.MasterIP);
    EXPECT_EQ(service->Process().Stop(SIGTERM), 0);
    for (int call = 0; call < 3; ++call) {
        EXPECT_THROW(dorvi::GetNorvo(nas).GetSystemInfo(), norvo::XmlRpcError);
    }

    StartService();
    OtherProgram other;
    ASSERT_EQ(other.Register(), 0);
    EXPECT_EQ(&dorvi::GetNorvo(nas), &client);
    EXPECT_NO_THROW(client.GetSystemInfo());  // the first call after the restart
    EXPECT_NO_THROW(client.GetLunList());
    EXPECT_EQ(other.LogIn(), 0);
    EXPECT_EQ(other.Read(), 0);
    dorvi::ReleaseNorvoClients();
    EXPECT_EQ(other.Read(), 0);  // not released by us
    const std::string log = service->Process().Errors();
    EXPECT_EQ(Count(log, "refused"), 0u) << log;
    EXPECT_EQ(Summary(*service), "registrations: 2 made, 1 released");
}

// A restart between two calls that the client never saw: its identifier
// names no registration at the new service. A read is answered at once on a
// new registration; after one more restart a write fails once with the
// service's refusal, and the next call works.
TEST_F(RegistrationLifecycleTest, ARestartBetweenTwoCallsIsNoticedByTheServicesAnswer) {
    StartService();
    norvo::Norvo& client = ReadingClient("lifecycle-unseen");

    StartService();
    EXPECT_NO_THROW(client.GetSystemInfo());
    StartService();
    try {
        client.DeleteIscsiLun(3);
        ADD_FAILURE() << "a write on a lost registration succeeded";
    } catch (const norvo::NorvoException& error) {
        EXPECT_EQ(error.resultCode, 1) << error.what();
    }
    EXPECT_NO_THROW(client.GetSystemInfo());
    dorvi::ReleaseNorvoClients();
    const std::string log = service->Process().Errors();
    EXPECT_EQ(Count(log, "zarnRemoteAPI.deleteIscsiLun: refused (1)"), 1u) << log;
    EXPECT_EQ(Count(log, "zarnRemoteAPI.deleteIscsiLun"), 1u) << log;
    EXPECT_EQ(Summary(*service), "registrations: 1 made, 1 released");
}

}  // namespace
}  // namespace zarn::reliability
