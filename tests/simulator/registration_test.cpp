// Registration with the simulated service: init hands out identifiers, login
// checks the NAS's user and password, release ends the registration, and
// every other request needs a logged-in identifier.

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "simulator/simulator_test.h"

namespace zarn::simulator::testing {
namespace {

// GoogleTest builds a new fixture for each test, so each one gets its own simulator process, whose
// identifiers start at 0. `simulator` is declared before `client` because its constructor returns
// only once the service is listening. Nothing is logged in beforehand; the tests make each step
// themselves.
class RegistrationTest : public ::testing::Test {
  protected:
    int32_t Init() {
        return IntOf(
            Member(client.Call(Api("init"), {Str("10.0.0.1"), Int(443), Int(1), Int(kTimeLimit)}),
                   "clientID"));
    }
    xmlrpc_c::value Login(int32_t id, const std::string& user, const std::string& password) {
        return client.Call(Api("login"),
                           {Int(id), Str(user), Str(password), Str(""), Int(kTimeLimit)});
    }
    // Serves as the probe for whether the NAS is open to an identifier: resultCode 0 when it is
    // logged in, 1 when it is not or is unknown.
    xmlrpc_c::value LunList(int32_t id) {
        return client.Call(Api("getLunList"), {Int(id), Bool(false), Int(kTimeLimit)});
    }
    // The reply is the int itself and not a struct, so ResultCode would fail on it.
    int32_t Release(int32_t id) { return IntOf(client.Call(Api("release"), {Int(id)})); }

    // Not quiet: the log lines of the calls are checked for the credentials.
    RunningSimulator simulator{ExampleState(), {}};
    RawClient client;
};

TEST_F(RegistrationTest, InitHandsOutIdentifiersInTurnAndLoginOpensTheNas) {
    EXPECT_EQ(Init(), 0);
    EXPECT_EQ(Init(), 1);
    const int32_t id = Init();
    EXPECT_EQ(id, 2);
    EXPECT_EQ(ResultCode(Login(id, "admin", ExamplePassword())), 0);
    const xmlrpc_c::value reply = LunList(id);
    EXPECT_EQ(ResultCode(reply), 0);
    // The example state holds four LUNs; a change to that file may need a change here.
    EXPECT_EQ(Items(Member(reply, "lunList")).size(), 4u);
}

TEST_F(RegistrationTest, WrongCredentialsAreRefusedWithoutRepeatingThem) {
    const int32_t id = Init();
    // One attempt has a wrong password for the right user, the other the right password for a
    // wrong user. Both must get the same message, which thus does not tell which half was wrong.
    const std::pair<std::string, std::string> attempts[] = {{"admin", "guess-1234"},
                                                            {"root", ExamplePassword()}};
    for (const auto& [user, password] : attempts) {
        const xmlrpc_c::value reply = Login(id, user, password);
        EXPECT_EQ(ResultCode(reply), 2) << user;
        EXPECT_EQ(ResultMessage(reply), "Login refused: wrong user name or password.");
    }
    // Still registered, but not logged in: the NAS stays closed.
    EXPECT_EQ(ResultCode(LunList(id)), 1);
    EXPECT_EQ(ResultCode(Login(id, "admin", ExamplePassword())), 0);
    EXPECT_EQ(ResultCode(LunList(id)), 0);
    const std::string log = simulator.Process().Errors();
    // This line must be found first: in an empty log the two searches below would find nothing and
    // pass without proving anything.
    EXPECT_NE(log.find("nas-simulator: zarnRemoteAPI.login: refused (2)"), std::string::npos);
    EXPECT_EQ(log.find("guess-1234"), std::string::npos);
    EXPECT_EQ(log.find(ExamplePassword()), std::string::npos);
}

TEST_F(RegistrationTest, RequestsWithoutALoggedInRegistrationAreRefused) {
    const int32_t notLoggedIn = Init();
    const int32_t released = Init();
    ASSERT_EQ(ResultCode(Login(released, "admin", ExamplePassword())), 0);
    ASSERT_EQ(Release(released), 0);
    // All four get code 1 and only the message tells them apart. It is searched for and not
    // compared whole, because two of the identifiers are known only at run time.
    const struct {
        int32_t id;
        const char* message;
    } cases[] = {
        {-1, "The client identifier -1 names no registration."},
        {77, "The client identifier 77 names no registration."},
        {released, "names no registration."},
        {notLoggedIn, "names a registration that is not logged in."},
    };
    for (const auto& c : cases) {
        const xmlrpc_c::value reply = LunList(c.id);
        EXPECT_EQ(ResultCode(reply), 1) << c.id;
        EXPECT_NE(ResultMessage(reply).find(c.message), std::string::npos)
            << c.id << ": " << ResultMessage(reply);
    }
    // The credentials are right, so the refusal comes from the identifier alone: 1, not the 2 of a
    // wrong password.
    EXPECT_EQ(ResultCode(Login(77, "admin", ExamplePassword())), 1);
}

TEST_F(RegistrationTest, ReleaseAnswersABareIntAndEndsTheRegistrationOnce) {
    const int32_t id = Init();
    ASSERT_EQ(ResultCode(Login(id, "admin", ExamplePassword())), 0);
    EXPECT_EQ(Release(id), 0);
    EXPECT_EQ(Release(id), 1);
    EXPECT_EQ(Release(12345), 1);
    EXPECT_EQ(ResultCode(LunList(id)), 1);
    // A released identifier is not handed out again.
    EXPECT_EQ(Init(), id + 1);
}

// The committed example leaves the password to NAS_SIMULATOR_PASSWORD; a
// password in the state file wins over the variable.
TEST(RegistrationPassword, ComesFromTheStateFileOrElseFromTheEnvironment) {
    // The prefix makes sure that the two passwords differ, so a login shows which source the
    // simulator used.
    const std::string fromEnvironment = "env-" + ExamplePassword();
    const struct {
        bool inFile;
        std::string accepted;
        std::string refused;
    } cases[] = {
        {false, fromEnvironment, ExamplePassword()},
        {true, ExamplePassword(), fromEnvironment},
    };
    // Each turn starts its own simulator, which is gone at the end of the loop body, before the
    // next one needs the same port. The variable is set in both turns; only the password in the
    // file comes and goes.
    for (const auto& c : cases) {
        nlohmann::json state = ExampleState();
        if (!c.inFile) {
            state["credentials"].erase("password");
        }
        RunningSimulator simulator(state, {"--quiet"},
                                   {"NAS_SIMULATOR_PASSWORD=" + fromEnvironment});
        RawClient client;
        // Registers anew for each attempt, so the accepted login does not depend on what the
        // refused one left behind.
        const auto login = [&client](const std::string& password) {
            const int32_t id = IntOf(Member(
                client.Call(Api("init"), {Str("10.0.0.1"), Int(443), Int(1), Int(kTimeLimit)}),
                "clientID"));
            return ResultCode(client.Call(
                Api("login"), {Int(id), Str("admin"), Str(password), Str(""), Int(kTimeLimit)}));
        };
        EXPECT_EQ(login(c.refused), 2) << c.inFile;
        EXPECT_EQ(login(c.accepted), 0) << c.inFile;
    }
}

}  // namespace
}  // namespace zarn::simulator::testing
