#pragma once

#include <norvo/norvo_interface.h>

#include <dorvi/export.h>
#include <dorvi/nas.h>

namespace zarn::dorvi {

// The initialised client kept for nas.connectionInfo.MasterIP (exact text),
// valid until the library is unloaded or ReleaseNorvoClients. The first call
// for an address decodes the stored password, builds the client from the
// record and calls Init (init and login, each sent at most once); only when
// Init succeeds is the client kept, and later records with that address get
// it whatever their other settings. A failed first call keeps nothing: the
// next call for the address builds and registers anew.
//
// The kept client notices a registration the management service no longer
// has: a call it answers with result code 1 (the identifier names no
// registration, as after a restart of the service) or one that finds the
// service unreachable (XmlRpcError Transport or Unanswered) drops the
// registration without releasing it, since its identifier may be another
// program's by then. The next call on the client, or the next GetNorvo,
// registers and logs in anew with the settings of the first record; a read
// that met code 1 is sent once more on the new registration, a write never
// is (it fails with its error). The reference stays the same throughout. A
// restart the client never sees (no call while the service was down) is
// only noticed by code 1: when the restarted service has handed our old
// identifier to another program first, calls go to that program's
// registration, as identifiers carry nothing of the service's life. Release
// on the kept client ends its registration and the next call registers anew.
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
// locks only while it registers anew: callers sharing it serialise its calls.
DORVI_EXPORT norvo::Norvo& GetNorvo(const Nas& nas);

// Releases the registration of every client kept by GetNorvo (none for a
// client whose registration was dropped as above) and destroys them all; the
// next GetNorvo for any address creates and initialises a new client. A provider calls it in its
// cleanup(): the library destroys its clients when it is unloaded, but destroying a client leaves
// its registration open at the management service, and every provider process the object manager
// ends would leave one behind. A release the service refuses is logged by the client; one that
// throws (the service unreachable, the client shut down already) is logged at error level with the
// same text and the error's, and the other clients are released all the same. Never throws. Takes
// the registry lock: references obtained from GetNorvo before are dangling afterwards, so no other
// thread may still be using one.
DORVI_EXPORT void ReleaseNorvoClients();

}  // namespace zarn::dorvi
