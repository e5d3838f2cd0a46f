#include <norvo/logging.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

#include <glog/logging.h>

namespace zarn {

namespace {

// The logging lock guards the registered instance and every set-up and
// shut-down call of glog.
std::mutex& LoggingLock() {
    static std::mutex lock;
    return lock;
}

// The registered instance; destroyed when the library is unloaded, which
// shuts glog down.
std::unique_ptr<Logging>& RegisteredInstance() {
    static std::unique_ptr<Logging> instance;
    return instance;
}

// Whether glog was set up here: glog aborts the process on a second
// InitGoogleLogging and on a ShutdownGoogleLogging without one, so a host
// that set glog up itself, or a failed folder creation, must not reach them.
bool glogStartedHere = false;

// glog allocates state when it is loaded and never frees it (about 8 KB in
// 0.6). A host that unloads this library and loads it again would unload and
// reload glog with it, and lose that much each time: once loaded, glog stays.
const bool glogKeptLoaded = [] {
#ifdef _WIN32
    // Pinned: the module stays loaded until the process ends.
    HMODULE module = nullptr;
    return GetModuleHandleExA(
               GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
               reinterpret_cast<LPCSTR>(&google::IsGoogleLoggingInitialized), &module) != 0;
#else
    Dl_info info{};
    return dladdr(reinterpret_cast<void*>(&google::IsGoogleLoggingInitialized), &info) != 0 &&
           info.dli_fname != nullptr &&
           dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
#endif
}();

}  // namespace

void Logging::Initialize(const char* programName, const char* logDir) {
    std::lock_guard<std::mutex> guard(LoggingLock());
    std::unique_ptr<Logging>& instance = RegisteredInstance();
    if (instance) {
        return;
    }
    instance.reset(new Logging());
    const std::string folder = logDir != nullptr ? logDir : "";
    if (!folder.empty()) {
        std::filesystem::create_directories(folder);
    }
    if (!google::IsGoogleLoggingInitialized()) {
        google::InitGoogleLogging(programName);
        glogStartedHere = true;
    }
    if (FLAGS_log_dir.empty()) {
        FLAGS_log_dir = folder;
    }
    std::cerr << "Log dir = " << FLAGS_log_dir << std::endl;
}

Logging::~Logging() {
    std::lock_guard<std::mutex> guard(LoggingLock());
    std::unique_ptr<Logging>& instance = RegisteredInstance();
    if (instance) {
        if (glogStartedHere) {
            google::ShutdownGoogleLogging();
            glogStartedHere = false;
        }
        instance.release();
    }
}

Logging& Logging::operator=(const Logging&) = default;

}  // namespace zarn
