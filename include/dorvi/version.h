#pragma once

#include <dorvi/export.h>

namespace zarn::dorvi::util {

// The release of the support library that the process loaded, as it was
// built: a provider compiled against one release may run on another of the
// same SOVERSION, and asks the library rather than its own headers.

// The library's version, "major.minor.patch" (for example "1.0.0"). The text
// lives as long as the library is loaded.
DORVI_EXPORT const char* LibraryVersion() noexcept;

// The library's SOVERSION: the number of its SONAME (libdorviutil.so.1) and
// the major of its version; it changes only with an incompatible interface.
DORVI_EXPORT int LibrarySoversion() noexcept;

}  // namespace zarn::dorvi::util
