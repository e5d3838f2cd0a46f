/*
 * Builds an XML-RPC client from the connection details and starts logging, then passes ownership
 * of that client to whoever calls CreateNorvo.
 */
#include <norvo/factory.h>

#include <utility>

#include <norvo/logging.h>

#include "xmlrpc/norvo_client.h"

namespace zarn::norvo {

NorvoFactoryXmlRpc::NorvoFactoryXmlRpc(const std::string& host, uint32_t port, Protocol protocol,
                                       const std::string& user, const std::string& password) {
    const xmlrpc::ClientOptions options;
    const xmlrpc::ConnectionSettings connection{host, static_cast<uint16_t>(port & 0xFFFFu),
                                                protocol, user, password};
    // Held locally so that client is set only after logging has started; an exception before that
    // frees it.
    auto built = std::make_unique<xmlrpc::NorvoClient>(options, connection);
    Logging::Initialize("NORVO", "");
    client = std::move(built);
}

NorvoFactoryXmlRpc::NorvoFactoryXmlRpc(NorvoFactoryXmlRpc&& other) noexcept
    : NorvoFactory(other), client(std::move(other.client)) {}

NorvoFactoryXmlRpc& NorvoFactoryXmlRpc::operator=(NorvoFactoryXmlRpc&& other) noexcept {
    if (this != &other) {
        client = std::move(other.client);
    }
    return *this;
}

NorvoFactoryXmlRpc::~NorvoFactoryXmlRpc() = default;

std::unique_ptr<Norvo> NorvoFactoryXmlRpc::CreateNorvo() {
    // The move empties client, so a further call returns null unless a move assignment has
    // supplied another one.
    return std::move(client);
}

}  // namespace zarn::norvo
