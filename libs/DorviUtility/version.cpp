#include <dorvi/version.h>

// NORVO_VERSION and NORVO_SOVERSION come from the build (the project's
// version), so that the library reports what it was built as.
namespace zarn::dorvi::util {

const char* LibraryVersion() noexcept {
    return NORVO_VERSION;
}

int LibrarySoversion() noexcept {
    return NORVO_SOVERSION;
}

}  // namespace zarn::dorvi::util
