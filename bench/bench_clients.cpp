/*
 * Builds the benchmark clients on first use and keeps them in function-local statics, so later
 * calls hand out references to the same objects.
 */
#include "bench_clients.h"

#include <map>
#include <memory>
#include <utility>

#include <norvo/factory.h>

#include "wire.h"

namespace zarn::bench {

namespace {

std::unique_ptr<norvo::Norvo> Build(uint32_t size) {
    // The NAS address travels only as data to the bench service.
    norvo::NorvoFactoryXmlRpc factory(wire::kHost, size, norvo::Protocol::Http, "bench", "");
    return factory.CreateNorvo();
}

}  // namespace

norvo::Norvo& OurClient(uint32_t size) {
    static std::map<uint32_t, std::unique_ptr<norvo::Norvo>> clients;
    // A new size gets an empty slot here; if Build or Init throws, the slot stays empty and the
    // next call tries again.
    std::unique_ptr<norvo::Norvo>& kept = clients[size];
    if (!kept) {
        std::unique_ptr<norvo::Norvo> client = Build(size);
        client->Init();  // kept only once registered
        kept = std::move(client);
    }
    return *kept;
}

norvo::Norvo& OurFreshClient() {
    // Init is left to the caller, which can then time Init and Release repeatedly on this one
    // object.
    static const std::unique_ptr<norvo::Norvo> client = Build(1);
    return *client;
}

raw::Client& RawClient() {
    // The lambda makes the limit call run once, ahead of the client's construction.
    static raw::Client client = [] {
        raw::RaiseReplyLimit();
        return raw::Client();
    }();
    return client;
}

}  // namespace zarn::bench
