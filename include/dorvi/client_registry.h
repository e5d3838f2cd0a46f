#pragma once

#include <norvo/norvo_interface.h>

#include <dorvi/export.h>
#include <dorvi/nas.h>

namespace zarn::dorvi {

// The client kept for nas.connectionInfo.MasterIP (exact text), valid until
// the library is unloaded. The first call for an address builds the client
// from the record and calls Init; only then is it kept, and later records
// with that address get it whatever their other settings.
// Throws what building the client or Init throws (NorvoException, errors of
// the XML-RPC library); nothing is kept then. Thread-safe: one lock spans the
// lookup and the creation. The client takes no lock of its own: callers
// sharing it serialise its calls.
DORVI_EXPORT norvo::Norvo& GetNorvo(const Nas& nas);

// Releases the registration of every client kept by GetNorvo and destroys
// them all; the next GetNorvo for any address creates and initialises a new
// client. A provider calls it in its cleanup(): the library destroys its
// clients when it is unloaded, but destroying a client leaves its
// registration open at the management service, and every provider process
// the object manager ends would leave one behind.
// A release the service refuses is logged by the client; one that throws (the
// service unreachable, the client shut down already) is logged at error level
// with the same text and the error's, and the other clients are released all
// the same. Never throws. Takes the registry lock: references obtained from
// GetNorvo before are dangling afterwards, so no other thread may still be
// using one.
DORVI_EXPORT void ReleaseNorvoClients();

}  // namespace zarn::dorvi
