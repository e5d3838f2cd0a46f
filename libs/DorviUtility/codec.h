#pragma once

#include <string>

// Stored passwords of the NAS inventory: Base64 of the password's bytes,
// each XORed with the password key. Internal to the library.
namespace zarn::dorvi {

class Codec {
  public:
    virtual ~Codec() = default;
    virtual std::string Encode(const std::string& text) const = 0;
    virtual std::string Decode(const std::string& text) const = 0;
};

class CodecBase64 : public Codec {
  public:
    // Always throws Exception "unsupported operation": the library only reads.
    std::string Encode(const std::string& text) const override;
    // Lenient: stops at the first '=', counts any byte outside the alphabet
    // (blanks and line breaks too) as 255, and keeps k - 1 bytes of a last
    // group of k characters. Never fails; the result may hold any byte.
    std::string Decode(const std::string& text) const override;
};

// The password in clear: the Base64-decoded bytes XORed with the password
// key, repeated from its start. As long as the decoded text; never fails.
std::string DecodePassword(const std::string& stored);

// The password key: the registry string value "PasswordKey" under
// HKEY_LOCAL_MACHINE\SOFTWARE\ZARN\DORVI as read when the library loaded,
// or "Vurel Kompa, Ltda." when that value is absent, empty or unreadable.
const std::string& PasswordKey();

// A decoded password that overwrites its bytes when it goes out of scope.
class DecodedPassword {
  public:
    explicit DecodedPassword(const std::string& stored);
    ~DecodedPassword();
    DecodedPassword(const DecodedPassword&) = delete;
    DecodedPassword& operator=(const DecodedPassword&) = delete;

    const std::string& Text() const { return text; }

  private:
    std::string text;
};

}  // namespace zarn::dorvi
