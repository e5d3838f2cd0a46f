// The product key HKEY_LOCAL_MACHINE\SOFTWARE\ZARN\DORVI as a test writes it:
// on Windows the registry itself (its 64-bit view, through the registry API);
// on other hosts the registry file that stands in for it, named by
// ZARN_REGISTRY_FILE while the object lives. The key is absent at the start
// and removed at the end of the scope.

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace zarn::dorvi::testing {

class ProductKey {
  public:
    ProductKey();
    ~ProductKey();
    ProductKey(const ProductKey&) = delete;
    ProductKey& operator=(const ProductKey&) = delete;

    // A string value (REG_SZ), written as given.
    void SetString(const std::string& name, const std::string& text);
    // A number (REG_DWORD).
    void SetNumber(const std::string& name, uint32_t number);
    // Binary data (REG_BINARY).
    void SetBinary(const std::string& name, const std::string& bytes);
    void Remove(const std::string& name);
    // The key with every value.
    void RemoveKey();

  private:
    struct StandIn;
    // The registry file and its values; unused on Windows.
    std::unique_ptr<StandIn> file;
};

}  // namespace zarn::dorvi::testing
