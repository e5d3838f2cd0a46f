#pragma once

// The fake management service of the tests that both builds run: in-process
// on Linux; on Windows the Linux program, scripted from Wine under the same
// names.

#if defined(_WIN32)
#include "windows/remote_fake_service.h"
#else
#include "fake_service/fake_service.h"
#endif
