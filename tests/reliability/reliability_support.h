// Small helpers shared by the reliability tests: a start line for threads,
// what an action throws, a well-formed pool reply, a temporary folder, and
// the resident memory of this process.

#pragma once

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <condition_variable>
#include <cstddef>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <norvo/exception.h>

#include "support/fake_service.h"
#include "support/temp_folder.h"

namespace zarn::reliability {

// Lets a group of threads start their work at the same moment.
class StartLine {
  public:
    explicit StartLine(int threadCount) : waiting(threadCount) {}

    void Arrive() {
        std::unique_lock<std::mutex> lock(mutex);
        if (--waiting == 0) {
            opened.notify_all();
        }
        opened.wait(lock, [this] { return waiting == 0; });
    }

  private:
    std::mutex mutex;
    std::condition_variable opened;
    int waiting;
};

inline void JoinAll(std::vector<std::thread>& threads) {
    for (std::thread& thread : threads) {
        thread.join();
    }
}

// Whether this build runs under AddressSanitizer (GCC and Clang spell it
// differently).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The text of the XML-RPC library's own error that `action` throws. An
// action that throws nothing, or throws the library's Exception (which would
// mean the error was caught and wrapped), gives a text that says so.
template <class Action>
std::string LibraryErrorOf(Action action) {
    try {
        action();
    } catch (const norvo::XmlRpcError& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("not an XmlRpcError: ") + e.what();
    }
    return "no exception";
}

// A getPoolInfo reply for the pool `poolID`, in the short form (the one with
// "lunMetaReserveRatio").
inline testing::Answer PoolReply(const std::string& poolID) {
    return testing::Answer::Ok({{"poolID", testing::Str(poolID)},
                                {"poolCapacity", testing::Str("1099511627776")},
                                {"poolFreesize", testing::Str("549755813888")},
                                {"poolOwner", testing::Str("SCA")},
                                {"poolStatus", testing::Int(0)},
                                {"lunMetaReserveRatio", testing::Str("0.25")}});
}

using zarn::testing::TempFolder;

#if defined(_WIN32)
// The working set of this process in bytes (tests/windows/resident_bytes.cpp).
size_t ResidentBytes();
#else
// Resident set size of this process in bytes (second field of
// /proc/self/statm, in pages).
inline size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t totalPages = 0;
    size_t residentPages = 0;
    statm >> totalPages >> residentPages;
    return residentPages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}
#endif

}  // namespace zarn::reliability
