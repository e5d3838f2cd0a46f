#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

namespace zarn::testing {

// Sets (or, with no value, unsets) an environment variable and restores it.
class ScopedEnv {
  public:
    ScopedEnv(const char* variableName, const std::optional<std::string>& value)
        : name(variableName) {
        if (const char* old = getenv(name)) {
            previous = old;
        }
        Set(value);
    }
    ~ScopedEnv() { Set(previous); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void Set(const std::optional<std::string>& value) {
#ifdef _WIN32
        // An empty value removes the variable.
        _putenv_s(name, value ? value->c_str() : "");
#else
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
#endif
    }

    const char* name;
    std::optional<std::string> previous;
};

}  // namespace zarn::testing
