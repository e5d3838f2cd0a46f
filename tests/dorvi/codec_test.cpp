// The lenient Base64 decoder and the password decoding with the default key.

#include "codec.h"

#include <string>

#include <gtest/gtest.h>

#include <dorvi/exception.h>

namespace zarn::dorvi {
namespace {

// --- Base64 ---

TEST(CodecBase64Test, DecodesLeniently) {
    const struct {
        const char* input;
        std::string decoded;
    } rows[] = {
        {"", ""},
        {"YWJj", "abc"},
        {"QQ==", "A"},
        {"QQ", "A"},  // padding left out
        {"QUI", "AB"},
        {"Q", ""},                          // a lone last character yields nothing
        {"QUJD=QUJD", "ABC"},               // all after the first "=" is ignored
        {"QU JD", "\x41\x4F\xC9"},          // the blank counts as 255
        {"QUJD\nREVG", "ABC\xFD\x11\x15"},  // so does a line break
        {"AAAA", std::string(3, '\0')},
        {"////", "\xFF\xFF\xFF"},
        {"+/+/", "\xFB\xFF\xBF"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(CodecBase64().Decode(row.input), row.decoded) << "input: " << row.input;
    }
}

TEST(CodecBase64Test, DecodesEveryByteValue) {
    // All 256 byte values, encoded by the standard encoder.
    const std::string encoded =
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+P0BBQk"
        "NERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKDhIWG"
        "h4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TFxsfIyc"
        "rLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==";
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all += static_cast<char>(i);
    }
    EXPECT_EQ(CodecBase64().Decode(encoded), all);
}

TEST(CodecBase64Test, NeverEncodes) {
    try {
        CodecBase64().Encode("abc");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "unsupported operation");
    }
}

TEST(CodecBase64Test, DecodesThroughTheCodecInterface) {
    const CodecBase64 base64;
    const Codec& codec = base64;
    EXPECT_EQ(codec.Decode("YWJj"), "abc");
    EXPECT_THROW(codec.Encode("abc"), Exception);
}

// --- Passwords ---

TEST(DecodePasswordTest, UsesTheDefaultKeyWhenTheRegistryHasAnEmptyOne) {
    EXPECT_EQ(PasswordKey(), "Vurel Kompa, Ltda.");
}

TEST(DecodePasswordTest, ReusesTheKeyFromItsStartAfterEighteenBytes) {
    // 27 bytes XORed with the 18-character key, then Base64: byte 18 uses the
    // key's first character again.
    EXPECT_EQ(DecodePassword("FxEfVAINGw4eAxYcUihbIg5ceDszNk8Se11Z"),
              "Adm1n-Passw0rd/For.NAS#2024");
}

TEST(DecodePasswordTest, KeepsTheDecodedLength) {
    EXPECT_EQ(DecodePassword(""), "");
    EXPECT_EQ(DecodePassword("Jg=="), "p");
    EXPECT_EQ(DecodePassword("JRARFwlU"), "secret");
    // A NUL decodes to a key character, kept like any other byte.
    EXPECT_EQ(DecodePassword("AAAA"), "Vur");
}

TEST(DecodedPasswordTest, HoldsTheClearText) {
    const DecodedPassword password("JRARFwlU");
    EXPECT_EQ(password.Text(), "secret");
}

}  // namespace
}  // namespace zarn::dorvi
