#pragma once

#include <map>
#include <optional>
#include <string>

// The registry file that stands in for the Windows registry on other hosts:
// the registry editor's export format ("Windows Registry Editor Version
// 5.00", key sections, one value per line).
namespace zarn::dorvi::host {

struct RegistryValue {
    // Quoted values are strings; dword:, hex: and hex(n): values are not.
    bool isString = false;
    std::string text;
};

class RegistryFile {
  public:
    // Reads the named file; nothing when it cannot be opened.
    static std::optional<RegistryFile> Load(const std::string& fileName);

    // Parses file contents: UTF-16LE after a byte-order mark (turned into
    // UTF-8), otherwise 8-bit text; CRLF or LF. Never fails: what does not
    // parse is skipped.
    static RegistryFile Parse(const std::string& contents);

    // The value `valueName` ("" for the default value) of the key `keyPath`
    // below HKEY_LOCAL_MACHINE; names compare without regard to ASCII case.
    // Null when the key or the value is absent.
    const RegistryValue* Find(const std::string& keyPath, const std::string& valueName) const;

  private:
    // Drops the key and every key below it, as a [-key] section asks.
    void RemoveKey(const std::string& keyPath);

    // Lower-cased full key path -> lower-cased value name -> value.
    std::map<std::string, std::map<std::string, RegistryValue>> keys;
};

}  // namespace zarn::dorvi::host
