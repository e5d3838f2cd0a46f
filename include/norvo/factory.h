#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <norvo/export.h>
#include <norvo/norvo_interface.h>

namespace zarn::norvo {

// How the management service reaches the NAS. The library itself always
// speaks plain HTTP to the service on the loopback interface.
enum class Protocol : int32_t {
    Http = 0,
    Https = 1,
};

class NORVO_EXPORT NorvoFactory {
  public:
    NorvoFactory();
    NorvoFactory(const NorvoFactory& other);
    NorvoFactory& operator=(const NorvoFactory& other);
    virtual ~NorvoFactory();

    // Hands over the client built by the factory; an empty pointer on every
    // later call.
    virtual std::unique_ptr<Norvo> CreateNorvo() = 0;
};

// Builds the XML-RPC client of one NAS. No network traffic happens here: call
// Init on the client next. The first construction in a process initialises
// logging ("NORVO", no folder of its own) unless the host did so before.
// Construction throws Exception when libcurl cannot be set up (curl's text in
// the message) and std::bad_alloc when it cannot make a handle; nothing is
// built then.
class NORVO_EXPORT NorvoFactoryXmlRpc : public NorvoFactory {
  public:
    // port keeps its low 16 bits; password is the clear text, kept in the
    // client's memory only for the login.
    NorvoFactoryXmlRpc(const std::string& host, uint32_t port, Protocol protocol,
                       const std::string& user, const std::string& password);
    NorvoFactoryXmlRpc(NorvoFactoryXmlRpc&& other) noexcept;
    NorvoFactoryXmlRpc& operator=(NorvoFactoryXmlRpc&& other) noexcept;
    ~NorvoFactoryXmlRpc() override;

    std::unique_ptr<Norvo> CreateNorvo() override;

  private:
    std::unique_ptr<Norvo> client;
};

}  // namespace zarn::norvo
