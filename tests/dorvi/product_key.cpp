/*
 * Sets up and removes the product key for tests, with one of two implementations chosen by _WIN32.
 * On Windows each setter goes through SetValue, which opens or creates the key, writes and closes
 * it; Check turns failures into runtime_error. Elsewhere StandIn keeps the values as formatted
 * text, and each setter stores one and rewrites the whole file. In both, a setter called after
 * RemoveKey brings the key back.
 */
#include "dorvi/product_key.h"

#include <cstdio>
#include <stdexcept>

#include "dorvi/test_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace zarn::dorvi::testing {

namespace {
constexpr char kKeyPath[] = "SOFTWARE\\ZARN\\DORVI";
}  // namespace

#ifdef _WIN32

// Left empty because the pointer stays null here, but unique_ptr needs the complete type where the
// destructor is defined.
struct ProductKey::StandIn {};

namespace {

void Check(LSTATUS rc, const char* what) {
    if (rc != ERROR_SUCCESS) {
        throw std::runtime_error(std::string(what) + " failed: " + std::to_string(rc));
    }
}

void SetValue(const std::string& name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    Check(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKeyPath, 0, nullptr, 0,
                          KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key, nullptr),
          "RegCreateKeyExA");
    const LSTATUS rc =
        RegSetValueExA(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    // Closed before the check, since Check may throw and the handle would then leak.
    RegCloseKey(key);
    Check(rc, "RegSetValueExA");
}

}  // namespace

ProductKey::ProductKey() {
    // Clears what an interrupted earlier run may have left behind.
    RemoveKey();
}

ProductKey::~ProductKey() {
    RemoveKey();
}

void ProductKey::SetString(const std::string& name, const std::string& text) {
    // The size of a REG_SZ value includes the terminating null, so "abc" is stored as 4 bytes.
    SetValue(name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

void ProductKey::SetNumber(const std::string& name, uint32_t number) {
    const DWORD value = number;
    SetValue(name, REG_DWORD, &value, sizeof value);
}

void ProductKey::SetBinary(const std::string& name, const std::string& bytes) {
    SetValue(name, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
}

void ProductKey::Remove(const std::string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKeyPath, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &key) !=
        ERROR_SUCCESS) {
        return;
    }
    const LSTATUS rc = RegDeleteValueA(key, name.c_str());
    RegCloseKey(key);
    // A value that does not exist counts as removed.
    if (rc != ERROR_FILE_NOT_FOUND) {
        Check(rc, "RegDeleteValueA");
    }
}

void ProductKey::RemoveKey() {
    const LSTATUS rc = RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kKeyPath, KEY_WOW64_64KEY, 0);
    if (rc != ERROR_FILE_NOT_FOUND) {
        Check(rc, "RegDeleteKeyExA");
    }
}

#else

// The file is written anew on every change; without the key there is no file.
struct ProductKey::StandIn {
    // Member order matters: path is built from folder and env from path, and destruction runs the
    // other way round.
    TempFolder folder;
    std::filesystem::path path = folder.path / "registry.reg";
    ScopedEnv env{"ZARN_REGISTRY_FILE", path.string()};
    // Value name -> the value as the registry editor writes it.
    std::map<std::string, std::string> values;

    void Write() const {
        std::string text = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\";
        text += kKeyPath;
        text += "]\n";
        for (const auto& [name, value] : values) {
            text += "\"" + name + "\"=" + value + "\n";
        }
        WriteFile(path, text);
    }
};

ProductKey::ProductKey() : file(std::make_unique<StandIn>()) {}

ProductKey::~ProductKey() = default;

void ProductKey::SetString(const std::string& name, const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        // Puts a backslash before each backslash and quote, so C:\Data is written as C:\\Data.
        quoted += c == '\\' || c == '"' ? std::string{'\\', c} : std::string(1, c);
    }
    file->values[name] = quoted + "\"";
    file->Write();
}

void ProductKey::SetNumber(const std::string& name, uint32_t number) {
    char text[16];
    // 16 becomes dword:00000010, which is 14 characters plus the null and fits the buffer.
    std::snprintf(text, sizeof text, "dword:%08x", number);
    file->values[name] = text;
    file->Write();
}

void ProductKey::SetBinary(const std::string& name, const std::string& bytes) {
    std::string text = "hex:";
    for (size_t i = 0; i < bytes.size(); ++i) {
        char pair[4];
        // Without the cast, a byte above 7f could be sign-extended and print as more than two
        // digits.
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(bytes[i]));
        text += (i > 0 ? "," : "") + std::string(pair);
    }
    file->values[name] = text;
    file->Write();
}

void ProductKey::Remove(const std::string& name) {
    file->values.erase(name);
    // Removing the last value leaves the key present but empty, unlike RemoveKey.
    file->Write();
}

void ProductKey::RemoveKey() {
    // The map must be emptied along with the file, or the next setter would write the old values
    // back.
    file->values.clear();
    std::error_code ignored;
    std::filesystem::remove(file->path, ignored);
}

#endif

}  // namespace zarn::dorvi::testing
