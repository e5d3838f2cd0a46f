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

}  // namespace zarn::dorvi
