// other-program: a program beside the provider with a registration of its
// own at the management service, held while a test drives it. It speaks
// XML-RPC itself (not through our client library), so that the test sees
// its client identifier and every result code as the service gives them.
//
// It reads one command per line on stdin and answers one line on stdout:
//   register  "registered <id>": init and login for the first NAS of the
//             inventory (ZARN_REGISTRY_FILE), with its stored password
//             decoded as a provider's would be
//   check     "ok", or "code <n>: <message>": getSystemInfo on that
//             registration
//   release   "released <answer>": 0, or 1 when the service knew no such
//             identifier
// A failed exchange answers "failed: <text>". Exits at the end of stdin.

#include <cstdint>
#include <exception>
#include <iostream>
#include <map>
#include <string>

#include <xmlrpc-c/base.hpp>
#include <xmlrpc-c/client_simple.hpp>

#include <dorvi/nas.h>

#include "codec.h"

namespace {

constexpr char kUrl[] = "http://127.0.0.1:11169/zarnremoteapi.rem";
constexpr int kTimeLimit = 30000;

xmlrpc_c::value Call(const std::string& method, const xmlrpc_c::paramList& params) {
    xmlrpc_c::clientSimple client;
    xmlrpc_c::value result;
    client.call(kUrl, "zarnRemoteAPI." + method, params, &result);
    return result;
}

// "ok", or the result code and message of a reply that has a non-zero one.
std::string Outcome(const xmlrpc_c::value& reply) {
    const std::map<std::string, xmlrpc_c::value> members = xmlrpc_c::value_struct(reply);
    const int code = xmlrpc_c::value_int(members.at("resultCode"));
    if (code == 0) {
        return "ok";
    }
    return "code " + std::to_string(code) + ": " +
           std::string(xmlrpc_c::value_string(members.at("resultMessage")));
}

class Registration {
  public:
    std::string Register() {
        const zarn::dorvi::Nas& nas = zarn::dorvi::GetNasList().front();
        const zarn::dorvi::NasConnectionInfo& connection = nas.connectionInfo;
        xmlrpc_c::paramList init;
        init.add(xmlrpc_c::value_string(connection.MasterIP));
        init.add(xmlrpc_c::value_int(static_cast<int>(connection.Port)));
        init.add(xmlrpc_c::value_int(connection.HttpsEnabled ? 1 : 0));
        init.add(xmlrpc_c::value_int(kTimeLimit));
        const xmlrpc_c::value reply = Call("init", init);
        const std::string initOutcome = Outcome(reply);
        if (initOutcome != "ok") {
            return initOutcome;
        }
        const std::map<std::string, xmlrpc_c::value> members = xmlrpc_c::value_struct(reply);
        id = xmlrpc_c::value_int(members.at("clientID"));
        const zarn::dorvi::DecodedPassword password(connection.Password);
        xmlrpc_c::paramList login;
        login.add(xmlrpc_c::value_int(id));
        login.add(xmlrpc_c::value_string(connection.Username));
        login.add(xmlrpc_c::value_string(password.Text()));
        login.add(xmlrpc_c::value_string(""));
        login.add(xmlrpc_c::value_int(kTimeLimit));
        const std::string loginOutcome = Outcome(Call("login", login));
        return loginOutcome == "ok" ? "registered " + std::to_string(id) : loginOutcome;
    }

    std::string Check() const {
        xmlrpc_c::paramList read;
        read.add(xmlrpc_c::value_int(id));
        read.add(xmlrpc_c::value_boolean(true));
        read.add(xmlrpc_c::value_int(kTimeLimit));
        return Outcome(Call("getSystemInfo", read));
    }

    std::string Release() const {
        xmlrpc_c::paramList release;
        release.add(xmlrpc_c::value_int(id));
        return "released " + std::to_string(xmlrpc_c::value_int(Call("release", release)));
    }

  private:
    int32_t id = -1;
};

}  // namespace

int main() {
    Registration registration;
    std::string command;
    while (std::getline(std::cin, command)) {
        std::string answer;
        try {
            if (command == "register") {
                answer = registration.Register();
            } else if (command == "check") {
                answer = registration.Check();
            } else if (command == "release") {
                answer = registration.Release();
            } else {
                answer = "failed: unknown command '" + command + "'";
            }
        } catch (const std::exception& error) {
            answer = std::string("failed: ") + error.what();
        }
        std::cout << answer << std::endl;
    }
    return 0;
}
