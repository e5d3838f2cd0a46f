#pragma once

#include <norvo/norvo_interface.h>

#include <dorvi/export.h>
#include <dorvi/nas.h>

namespace zarn::dorvi {

// The initialised client kept for nas.connectionInfo.MasterIP (exact text),
// valid until the library is unloaded. The first call for an address decodes
// the stored password, builds the client from the record and calls Init
// (init and login, each sent at most once); only when Init succeeds is the
// client kept, and later records with that address get it whatever their
// other settings. A failed first call keeps nothing: the next call for the
// address builds and registers anew.
//
// Throws what building the client and Init throw, unchanged (see
// <norvo/norvo_interface.h> for what to do with each):
// norvo::NorvoException when the service refuses the registration or the
// login (a wrong stored password shows up here); norvo::XmlRpcError when the
// exchange fails (reason Transport: nothing was sent, safe to call again;
// any other reason: the registration may exist at the service);
// norvo::Exception for a reply without its members or with the wrong types,
// or a text that cannot travel in XML. No number text is read, so
// std::invalid_argument and std::out_of_range do not occur. None of the
// support library's own exceptions come from here: dorvi::Exception and
// WindowsApiException are thrown while finding the Nas (Nas::Get,
// util::GetNorvo of an object path), before this call.
//
// Thread-safe: one registry lock spans the lookup and the creation, remote
// calls included, so a slow service holds up other first calls. The client
// takes no lock of its own: callers sharing it serialise its calls.
DORVI_EXPORT norvo::Norvo& GetNorvo(const Nas& nas);

}  // namespace zarn::dorvi
