// One initialised client per NAS address, created through the fake
// management service: in-process on Linux; on Windows the Linux program,
// scripted from Wine. Every test uses addresses of its own: the registry
// lives as long as the process.

#include <dorvi/client_registry.h>

#include <CmpiObjectPath.h>

#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <dorvi/cmpi_utility.h>
#include <norvo/exception.h>

#include "dorvi/test_support.h"
#include "support/fake_service.h"

namespace zarn::dorvi {
namespace {

using zarn::testing::Answer;
using zarn::testing::FakeServiceTest;
using zarn::testing::Int;
using zarn::testing::IntParam;
using zarn::testing::Request;
using zarn::testing::StringParam;

// The fake service records and scripts requests under the full method name, prefix included, so
// these strings serve both to script answers and to pick recorded requests.
constexpr char kInit[] = "zarnRemoteAPI.init";
constexpr char kLogin[] = "zarnRemoteAPI.login";
constexpr char kRelease[] = "zarnRemoteAPI.release";

// "Adm1n-Passw0rd/For.NAS#2024" under the default password key.
constexpr char kStoredPassword[] = "FxFuFNFTIp9uAuCsRusiJt5ahKkvGg8Jo49Q";
// Has to stay the decoded form of kStoredPassword: MakeNas stores the one, the login test expects
// the other, and the log test searches for both.
constexpr char kClearPassword[] = "Adm1n-Passw0rd/For.NAS#2024";

// The address is what gives a test a client of its own; the serial number is built from it, so
// "reg-once" gets "S-reg-once". Port, protocol and user can be varied without leading to another
// client.
Nas MakeNas(const std::string& address, uint32_t port = 8080, bool https = false,
            const std::string& user = "admin") {
    Nas nas;
    nas.SerialNumber = "S-" + address;
    nas.connectionInfo.MasterIP = address;
    nas.connectionInfo.Port = port;
    nas.connectionInfo.HttpsEnabled = https;
    nas.connectionInfo.Username = user;
    nas.connectionInfo.Password = kStoredPassword;
    return nas;
}

using ClientRegistryTest = FakeServiceTest;

// --- Creation ---

TEST_F(ClientRegistryTest, CreatesTheClientOnceAndReturnsItAgain) {
    const Nas nas = MakeNas("reg-once");
    norvo::Norvo& first = GetNorvo(nas);
    norvo::Norvo& second = GetNorvo(nas);
    // Comparing addresses, not contents, shows that the second call built nothing; the single init
    // and login show that it sent nothing either.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(service.Requests(kInit).size(), 1u);
    EXPECT_EQ(service.Requests(kLogin).size(), 1u);
}

TEST_F(ClientRegistryTest, SendsAddressPortAndProtocolInInit) {
    const struct {
        const char* address;
        uint32_t port;
        bool https;
        int protocol;
    } rows[] = {{"reg-http", 8080, false, 0}, {"reg-https", 443, true, 1}};
    for (const auto& row : rows) {
        // Without this the second row would also find the first row's init, and the check for
        // exactly one would fail.
        service.ClearRequests();
        GetNorvo(MakeNas(row.address, row.port, row.https));
        const std::vector<Request> inits = service.Requests(kInit);
        ASSERT_EQ(inits.size(), 1u) << row.address;
        EXPECT_EQ(StringParam(inits[0], 0), row.address);
        EXPECT_EQ(IntParam(inits[0], 1), static_cast<int>(row.port));
        // The third init parameter is the protocol as a number: 0 for HttpsEnabled false, 1 for
        // true.
        EXPECT_EQ(IntParam(inits[0], 2), row.protocol) << row.address;
    }
}

TEST_F(ClientRegistryTest, LogsInWithTheDecodedPassword) {
    GetNorvo(MakeNas("reg-login", 8080, false, "operator"));
    const std::vector<Request> logins = service.Requests(kLogin);
    ASSERT_EQ(logins.size(), 1u);
    // Parameter 0 of a login is the client identifier that init returned, so the user name and
    // password follow at 1 and 2.
    EXPECT_EQ(StringParam(logins[0], 1), "operator");
    EXPECT_EQ(StringParam(logins[0], 2), kClearPassword);
}

TEST_F(ClientRegistryTest, AnEmptyAddressIsAKeyLikeAnyOther) {
    norvo::Norvo& client = GetNorvo(MakeNas(""));
    // The port is 1 here and 8080 above, yet the same client comes back: the port takes no part in
    // the key, and an empty address is not refused.
    EXPECT_EQ(&GetNorvo(MakeNas("", 1)), &client);
    const std::vector<Request> inits = service.Requests(kInit);
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(StringParam(inits[0], 0), "");
}

// --- Sharing ---

TEST_F(ClientRegistryTest, EntriesSharingAnAddressShareTheFirstClient) {
    norvo::Norvo& first = GetNorvo(MakeNas("reg-shared", 8080, false, "admin"));
    // Port, protocol and user all differ from the first entry, but none of them is compared or
    // sent: the one init still carries 8080 and protocol 0.
    norvo::Norvo& second = GetNorvo(MakeNas("reg-shared", 9090, true, "other"));
    EXPECT_EQ(&first, &second);
    const std::vector<Request> inits = service.Requests(kInit);
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(IntParam(inits[0], 1), 8080);
    EXPECT_EQ(IntParam(inits[0], 2), 0);
}

TEST_F(ClientRegistryTest, AddressesCompareAsExactText) {
    norvo::Norvo& lower = GetNorvo(MakeNas("reg-case"));
    norvo::Norvo& upper = GetNorvo(MakeNas("REG-CASE"));
    // The trailing space is enough for a third client: addresses are neither trimmed nor folded to
    // one case before they are compared.
    norvo::Norvo& longer = GetNorvo(MakeNas("reg-case "));
    EXPECT_EQ(std::set<norvo::Norvo*>({&lower, &upper, &longer}).size(), 3u);
    EXPECT_EQ(service.Requests(kInit).size(), 3u);
}

TEST_F(ClientRegistryTest, ThreadsAskingAtOnceGetOneClient) {
    const Nas nas = MakeNas("reg-threads");
    // Sized before the threads start and never resized, so each thread can write its own element
    // without a lock; the joins make the results visible to the checks.
    std::vector<norvo::Norvo*> clients(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < clients.size(); ++i) {
        // The index is copied because the loop goes on changing it while the threads run. The rest
        // is captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, i] { clients[i] = &GetNorvo(nas); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Eight null pointers would also make a set of size one, so this check has to accompany the
    // next.
    EXPECT_NE(clients[0], nullptr);
    EXPECT_EQ(std::set<norvo::Norvo*>(clients.begin(), clients.end()).size(), 1u);
    EXPECT_EQ(service.Requests(kInit).size(), 1u);
}

// --- Failures ---

TEST_F(ClientRegistryTest, AFailedInitKeepsNothingAndTheNextCallTriesAgain) {
    // The answers are used in order: the first init is refused with -5, the second registers the
    // client as 7.
    service.Script(kInit,
                   {Answer::Failure(-5, "service busy"), Answer::Ok({{"clientID", Int(7)}})});
    const Nas nas = MakeNas("reg-init-fails");
    try {
        GetNorvo(nas);
        FAIL() << "no exception";
    } catch (const norvo::NorvoException& e) {
        EXPECT_EQ(e.method, kInit);
        EXPECT_EQ(e.resultCode, -5);
    }
    norvo::Norvo& client = GetNorvo(nas);
    // The retry's client is kept like any other, so this third call sends nothing. That leaves two
    // inits, the refused one and the good one, and a single login, since the refused attempt never
    // got that far.
    EXPECT_EQ(&GetNorvo(nas), &client);
    EXPECT_EQ(service.Requests(kInit).size(), 2u);
    EXPECT_EQ(service.Requests(kLogin).size(), 1u);
}

TEST_F(ClientRegistryTest, AFailedLoginKeepsNothingEither) {
    // Each attempt gets an identifier of its own, 8 and then 9, so the release below can be traced
    // to the attempt whose login was refused.
    service.Script(kInit, {Answer::Ok({{"clientID", Int(8)}}), Answer::Ok({{"clientID", Int(9)}})});
    service.Script(kLogin, {Answer::Failure(-2, "login refused"), Answer::Ok()});
    const Nas nas = MakeNas("reg-login-fails");
    EXPECT_THROW(GetNorvo(nas), norvo::NorvoException);
    // The refused registration was released before the error came out.
    const std::vector<Request> releases = service.Requests(kRelease);
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(IntParam(releases[0], 0), 8);
    GetNorvo(nas);
    // The counts cover both attempts: two inits and two logins, but still one release, because the
    // second client, registered as 9, stays in use.
    EXPECT_EQ(service.Requests(kInit).size(), 2u);
    EXPECT_EQ(service.Requests(kLogin).size(), 2u);
    EXPECT_EQ(service.Requests(kRelease).size(), 1u);
}

TEST_F(ClientRegistryTest, ThePasswordReachesNoLogLineOrMessage) {
    // Has to exist before the first call, or lines logged during the attempts would be missed.
    const testing::LogCapture log;
    service.Script(kLogin, Answer::Failure(-2, "login refused"));
    // The first attempt registers as 3 and fails at the login; the second gets no reply to its
    // init and never reaches a login. Both ways of failing thus add their texts to the search.
    service.Script(kInit, {Answer::Ok({{"clientID", Int(3)}}), Answer::Drop()});
    std::vector<std::string> messages;
    for (int attempt = 0; attempt < 2; ++attempt) {  // refused login, then a dropped init
        try {
            GetNorvo(MakeNas("reg-secret"));
            // Does not leave the test as FAIL() would, so the second attempt and the search still
            // run.
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& e) {
            messages.push_back(e.what());
        }
    }
    for (const testing::LogLine& line : log.Lines()) {
        messages.push_back(line.message);
    }
    for (const std::string& text : messages) {
        // Both forms count as a leak: the decoded password and the stored text it can be decoded
        // from.
        EXPECT_EQ(text.find(kClearPassword), std::string::npos) << text;
        EXPECT_EQ(text.find(kStoredPassword), std::string::npos) << text;
    }
}

// --- A registration the service no longer has ---

constexpr char kGetPoolInfo[] = "zarnRemoteAPI.getPoolInfo";
constexpr char kDeleteLun[] = "zarnRemoteAPI.deleteIscsiLun";

// The sizes travel as text because they exceed a 32-bit integer: 1099511627776 is 2^40, and the
// free size is half of that.
Answer PoolReply(const std::string& poolID) {
    return Answer::Ok({{"poolID", zarn::testing::Str(poolID)},
                       {"poolCapacity", zarn::testing::Str("1099511627776")},
                       {"poolFreesize", zarn::testing::Str("549755813888")},
                       {"poolOwner", zarn::testing::Str("SCA")},
                       {"poolStatus", Int(0)},
                       {"lunMetaReserveRatio", zarn::testing::Str("0.25")}});
}

// The identifier is part of the text so that a test can tell which registration was refused;
// AReadIsAskedAgainOnlyOnce compares the whole message, so the wording here and there must change
// together.
Answer NoRegistration(int id) {
    return Answer::Failure(
        1, "The client identifier " + std::to_string(id) + " names no registration.");
}

// The frames of the calls since the last ClearRequests, init and login
// included, as "method(first int)": whose registration each one used.
std::vector<std::string> Calls(const zarn::testing::FakeService& service) {
    std::vector<std::string> calls;
    for (const Request& request : service.Requests()) {
        // Cuts the prefix: "zarnRemoteAPI.getPoolInfo" becomes "getPoolInfo". A name without a dot
        // stays whole, since npos + 1 wraps to 0.
        const std::string name = request.method.substr(request.method.find('.') + 1);
        // An init carries the address as its first parameter, not an identifier, so it is listed
        // by name alone; a pool read under registration 31 becomes "getPoolInfo(31)".
        calls.push_back(name == "init" ? name
                                       : name + "(" + std::to_string(IntParam(request, 0)) + ")");
    }
    return calls;
}

// One case of the table below: a read or a write that meets a lost registration, and the exact
// frames expected from that call up to the read after it.
struct LostRegistration {
    const char* what;
    std::function<void(norvo::Norvo&)> call;  // the call that meets `failure`
    Answer failure;
    const char* method;              // of that call
    bool answered;                   // the call itself succeeds in the end
    std::vector<std::string> calls;  // what the service saw, the next read included
};

// Registered as 31, the service then answers as one that restarted (code 1)
// or cannot be reached; the next registration is 32. No release is ever
// sent for 31, and the registry's reference stays the same.
TEST_F(ClientRegistryTest, ARegistrationTheServiceNoLongerHasIsMadeAnew) {
    const auto read = [](norvo::Norvo& c) { c.GetPoolInfo("p1"); };
    const auto write = [](norvo::Norvo& c) { c.DeleteIscsiLun(3); };
    // The rows differ in who repeats the call. In the first the client itself sends the read again
    // under 32, and the test's own read follows, hence getPoolInfo(32) twice. In the other three
    // the caller gets the error, and the single getPoolInfo(32) is the test's own read.
    const std::vector<LostRegistration> cases = {
        {"a read answered 'no registration' is asked again once",
         read,
         NoRegistration(31),
         kGetPoolInfo,
         true,
         {"getPoolInfo(31)", "init", "login(32)", "getPoolInfo(32)", "getPoolInfo(32)"}},
        {"a write answered 'no registration' fails and is not sent again",
         write,
         NoRegistration(31),
         kDeleteLun,
         false,
         {"deleteIscsiLun(31)", "init", "login(32)", "getPoolInfo(32)"}},
        {"a read the service dropped fails, then registers anew",
         read,
         Answer::Drop(),
         kGetPoolInfo,
         false,
         {"getPoolInfo(31)", "init", "login(32)", "getPoolInfo(32)"}},
        {"a write the service dropped fails, then registers anew",
         write,
         Answer::Drop(),
         kDeleteLun,
         false,
         {"deleteIscsiLun(31)", "init", "login(32)", "getPoolInfo(32)"}},
    };
    int round = 0;
    for (const LostRegistration& c : cases) {
        SCOPED_TRACE(c.what);
        // A new address for each case, "reg-lost-1" to "reg-lost-4": with a repeated one the
        // registry would return the previous case's client, already registered as 32.
        const Nas nas = MakeNas("reg-lost-" + std::to_string(++round));
        service.Script(kInit,
                       {Answer::Ok({{"clientID", Int(31)}}), Answer::Ok({{"clientID", Int(32)}})});
        service.Script(kGetPoolInfo, {});
        service.Script(kDeleteLun, {});
        norvo::Norvo& client = GetNorvo(nas);
        // Drops the init and login of registration 31, so that the recorded calls begin with the
        // one that meets the failure.
        service.ClearRequests();
        // The second answer is there for a repeat. For a write it would succeed, so a client that
        // wrongly sent the delete again would not throw and the case would fail.
        service.Script(c.method, {c.failure, c.method == std::string(kGetPoolInfo) ? PoolReply("p1")
                                                                                   : Answer::Ok()});
        if (c.answered) {
            EXPECT_NO_THROW(c.call(client));
        } else {
            // Takes any type, since a refusal and a dropped connection need not surface as the
            // same exception.
            EXPECT_ANY_THROW(c.call(client));
        }
        service.Script(kGetPoolInfo, PoolReply("p1"));
        // The new registration happens inside the existing client object, so references handed out
        // earlier stay valid.
        EXPECT_EQ(&GetNorvo(nas), &client);
        EXPECT_EQ(client.GetPoolInfo("p1").poolID, "p1");
        EXPECT_EQ(Calls(service), c.calls);
    }
}

// Asked again once, never more: a read the new registration cannot answer
// either fails with that answer.
TEST_F(ClientRegistryTest, AReadIsAskedAgainOnlyOnce) {
    service.Script(kInit, {Answer::Ok({{"clientID", Int(61)}}), Answer::Ok({{"clientID", Int(62)}}),
                           Answer::Ok({{"clientID", Int(63)}})});
    norvo::Norvo& client = GetNorvo(MakeNas("reg-once-more"));
    service.ClearRequests();
    // The call is refused under 61, registers as 62, is asked again and refused again, and then
    // gives up. The third answer is left for the next call, which runs under 63.
    service.Script(kGetPoolInfo, {NoRegistration(61), NoRegistration(62), PoolReply("p1")});
    try {
        client.GetPoolInfo("p1");
        ADD_FAILURE() << "no exception";
    } catch (const norvo::NorvoException& e) {
        // Naming 62 shows that the caller sees the answer to the repeat, not the first refusal.
        // The text is built as method, "FAILED:", the service's message and the code in brackets.
        EXPECT_EQ(e.what(), std::string("zarnRemoteAPI.getPoolInfo FAILED: The client identifier "
                                        "62 names no registration. (1)"));
    }
    EXPECT_EQ(client.GetPoolInfo("p1").poolID, "p1");
    EXPECT_EQ(Calls(service),
              (std::vector<std::string>{"getPoolInfo(61)", "init", "login(62)", "getPoolInfo(62)",
                                        "init", "login(63)", "getPoolInfo(63)"}));
}

// Any other refusal is the service answering for a registration it has.
TEST_F(ClientRegistryTest, OtherRefusalsKeepTheRegistration) {
    service.Script(kInit, Answer::Ok({{"clientID", Int(41)}}));
    norvo::Norvo& client = GetNorvo(MakeNas("reg-kept"));
    service.ClearRequests();
    // Codes 3 and 7 are refusals like the lost registration's code 1, but they must not lead to a
    // new init.
    service.Script(kGetPoolInfo, Answer::Failure(3, "No such pool."));
    service.Script(kDeleteLun, Answer::Failure(7, "Invalid value."));
    EXPECT_THROW(client.GetPoolInfo("p9"), norvo::NorvoException);
    EXPECT_THROW(client.DeleteIscsiLun(3), norvo::NorvoException);
    // A fault comes out as XmlRpcError rather than NorvoException, and it too leaves the
    // registration alone.
    service.Script(kGetPoolInfo, Answer::Fault(4, "busy"));
    EXPECT_THROW(client.GetPoolInfo("p9"), norvo::XmlRpcError);
    // No init or login stands between the calls, and all three carry 41.
    EXPECT_EQ(Calls(service), (std::vector<std::string>{"getPoolInfo(41)", "deleteIscsiLun(41)",
                                                        "getPoolInfo(41)"}));
}

// --- Releasing every client ---

// Starts from an empty registry: the clients of earlier tests are released
// to this test's service before it counts anything.
class ReleaseClientsTest : public ClientRegistryTest {
  protected:
    void SetUp() override {
        // Has to come before the clearing: the releases it sends for earlier tests' clients would
        // otherwise be counted by the test.
        ReleaseNorvoClients();
        service.ClearRequests();
    }
};

TEST_F(ReleaseClientsTest, ReleasesEachRegistrationOnceAndForgetsTheClients) {
    service.Script(kInit,
                   {Answer::Ok({{"clientID", Int(11)}}), Answer::Ok({{"clientID", Int(12)}})});
    GetNorvo(MakeNas("rel-a"));
    GetNorvo(MakeNas("rel-b"));
    ReleaseNorvoClients();
    // A set, because the order of the two releases does not matter here; the separate count of two
    // rules out a repeated release, which the set would hide.
    std::set<int> released;
    for (const Request& request : service.Requests(kRelease)) {
        released.insert(IntParam(request, 0));
    }
    EXPECT_EQ(released, std::set<int>({11, 12}));
    EXPECT_EQ(service.Requests(kRelease).size(), 2u);

    ReleaseNorvoClients();  // nothing is left to release
    EXPECT_EQ(service.Requests(kRelease).size(), 2u);

    service.Script(kInit, Answer::Ok({{"clientID", Int(13)}}));
    GetNorvo(MakeNas("rel-a"));  // a new client, registered anew
    // Counted since SetUp: the first two clients and the new one for "rel-a", whose address alone
    // no longer leads to a client.
    EXPECT_EQ(service.Requests(kInit).size(), 3u);
    EXPECT_EQ(service.Requests(kLogin).size(), 3u);
    ReleaseNorvoClients();
    const std::vector<Request> releases = service.Requests(kRelease);
    ASSERT_EQ(releases.size(), 3u);
    // Index 2 is the release after those of 11 and 12, so it has to name the newest registration.
    EXPECT_EQ(IntParam(releases[2], 0), 13);
}

// A registration the service said it no longer has is not released: its
// identifier may be another program's.
TEST_F(ReleaseClientsTest, ADroppedRegistrationIsNotReleased) {
    service.Script(kInit,
                   {Answer::Ok({{"clientID", Int(51)}}), Answer::Ok({{"clientID", Int(52)}})});
    norvo::Norvo& gone = GetNorvo(MakeNas("rel-gone"));
    GetNorvo(MakeNas("rel-kept"));
    service.Script(kDeleteLun, NoRegistration(51));
    // This refusal is how the client learns that 51 is gone. The write is not sent again, and no
    // later call on this client registers it anew, so it has nothing to release.
    EXPECT_THROW(gone.DeleteIscsiLun(1), norvo::NorvoException);
    ReleaseNorvoClients();
    const std::vector<Request> releases = service.Requests(kRelease);
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(IntParam(releases[0], 0), 52);
}

TEST_F(ReleaseClientsTest, AFailedReleaseIsLoggedAndTheOthersAreReleasedAllTheSame) {
    const testing::LogCapture log;
    // The clients are released in the order of their addresses: the first
    // release finds no reply, the second is refused, the third succeeds.
    service.Script(kRelease, {Answer::Drop(), Answer::Value(Int(1)), Answer::Value(Int(0))});
    // Created in the same order as their addresses sort, so the first scripted answer belongs to
    // "rel-fail-1", the second to "rel-fail-2" and the third to "rel-fail-3".
    for (const char* address : {"rel-fail-1", "rel-fail-2", "rel-fail-3"}) {
        GetNorvo(MakeNas(address));
    }
    EXPECT_NO_THROW(ReleaseNorvoClients());
    EXPECT_EQ(service.Requests(kRelease).size(), 3u);
    std::vector<std::string> failures;
    for (const testing::LogLine& line : log.Lines()) {
        // Other errors may be logged too; a result of 0 from find keeps the lines that begin with
        // this text.
        if (line.severity == google::GLOG_ERROR &&
            line.message.find("NORVO client shutdown operation failed.") == 0) {
            failures.push_back(line.message);
        }
    }
    ASSERT_EQ(failures.size(), 2u);
    // The two failures are told apart by their lines: a lost reply adds the error's text, which
    // names the release method, while a refusal, answered with 1 instead of 0, leaves the bare
    // sentence.
    EXPECT_NE(failures[0].find(kRelease), std::string::npos) << failures[0];  // the error's text
    EXPECT_EQ(failures[1], "NORVO client shutdown operation failed.");  // the client's own line

    // Every client is gone, also those whose release failed.
    service.ClearRequests();
    GetNorvo(MakeNas("rel-fail-1"));
    // An init is sent, so the client whose release got no reply was forgotten and not handed out
    // again.
    EXPECT_EQ(service.Requests(kInit).size(), 1u);
}

// --- From a CIM object path ---

TEST_F(ClientRegistryTest, AnObjectPathLeadsToTheClientOfItsNas) {
    CmpiObjectPath path("root/zarn", "ZARN_StorageVolume");
    // The serial number follows the "ZARN:" prefix, so this path leads to the same entry as
    // Nas::Get("AB1234567").
    path.setKey("SystemName", "ZARN:AB1234567");
    norvo::Norvo& client = util::GetNorvo(path);
    EXPECT_EQ(&GetNorvo(Nas::Get("AB1234567")), &client);
    const std::vector<Request> inits = service.Requests(kInit);
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(StringParam(inits[0], 0), "127.0.0.1");  // the inventory's first AB1234567
    EXPECT_EQ(IntParam(inits[0], 1), 8080);
}

TEST_F(ClientRegistryTest, AnObjectPathOfAnUnknownNasSendsNothing) {
    CmpiObjectPath path("root/zarn", "ZARN_StorageVolume");
    path.setKey("SystemName", "ZARN:NOSUCHSERIAL");
    EXPECT_THROW(util::GetNorvo(path), Exception);
    // The unknown serial number is found out before any client is created, so not even an init
    // goes out.
    EXPECT_TRUE(service.Requests().empty());
}

}  // namespace
}  // namespace zarn::dorvi
