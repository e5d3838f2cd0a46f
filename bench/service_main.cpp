// The bench service: answers the scenarios' calls on 127.0.0.1:11169 with
// ready-made replies. The size of a list reply is the request's client
// identifier, and init answers with the port it was sent as the identifier,
// so a client created for port N reads lists of N entries.
//
// Prints "ready" on standard output once it listens and the common replies
// are built; exits with status 2 and a message when the port is taken.

#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <xmlrpc-c/base.h>
#include <xmlrpc-c/base.hpp>
#include <xmlrpc-c/xml.hpp>

#include "loopback_server.h"
#include "replies.h"
#include "wire.h"

namespace {

using zarn::bench::CallSummary;

// Built once per (method, first int), then shared by every connection.
class ReplyCache {
  public:
    std::shared_ptr<const std::string> Get(const CallSummary& call) {
        const auto key = std::make_pair(call.method, call.firstInt);
        {
            std::lock_guard<std::mutex> guard(lock);
            const auto found = replies.find(key);
            if (found != replies.end()) {
                return found->second;
            }
        }
        auto built = std::make_shared<const std::string>(zarn::bench::HttpResponse(Xml(call)));
        std::lock_guard<std::mutex> guard(lock);
        return replies.emplace(key, std::move(built)).first->second;
    }

  private:
    static std::string Xml(const CallSummary& call) {
        std::string xml = zarn::bench::ReplyXmlFor(call.method, call.firstInt);
        if (xml.empty()) {
            xmlrpc_c::xml::generateResponse(
                xmlrpc_c::rpcOutcome(xmlrpc_c::fault("unknown method: " + call.method)), &xml);
        }
        return xml;
    }

    // Guards `replies`; connection threads look up and fill it at once.
    std::mutex lock;
    std::map<std::pair<std::string, int32_t>, std::shared_ptr<const std::string>> replies;
};

}  // namespace

int main() {
    namespace wire = zarn::bench::wire;
    ReplyCache cache;
    try {
        zarn::bench::LoopbackServer server(
            wire::kPort, [&cache](const CallSummary& call) { return cache.Get(call); });
        // The replies the scenarios ask for, built before anyone is timed.
        for (const int32_t size : wire::kListSizes) {
            cache.Get({wire::kInit, size});
            cache.Get({wire::kLogin, size});
            cache.Get({wire::kRelease, size});
            cache.Get({wire::kGetLunList, size});
            cache.Get({wire::kGetLunInfo, size});
            cache.Get({wire::kGetPoolInfo, size});
            cache.Get({wire::kCreateBlockBasedLun, size});
        }
        cache.Get({wire::kGetIscsiAllInfo, 1000});
        cache.Get({wire::kGetSystemInfo, 1});
        std::printf("ready\n");
        std::fflush(stdout);
        server.Serve();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "norvo_bench_service: cannot serve %s\n", e.what());
        return 2;
    }
}
