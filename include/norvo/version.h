#pragma once

#include <norvo/export.h>

namespace zarn::norvo {

// The release of the client library that the process loaded, as it was
// built: a program compiled against one release may run on another of the
// same SOVERSION, and asks the library rather than its own headers.

// The library's version, "major.minor.patch" (for example "1.0.0"). The text
// lives as long as the library is loaded.
NORVO_EXPORT const char* LibraryVersion() noexcept;

// The library's SOVERSION: the number of its SONAME (libnorvoclient.so.1) and
// the major of its version; it changes only with an incompatible interface.
NORVO_EXPORT int LibrarySoversion() noexcept;

}  // namespace zarn::norvo
