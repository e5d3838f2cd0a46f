// The password key as read when the library loads. Built once per registry
// file: EXPECTED_PASSWORD_KEY is the key that file must give, STORED_SECRET
// the stored form of the password "secret" under that key, and
// PASSWORD_KEY_SUITE a test suite name of its own for each build.

#include "codec.h"

#include <gtest/gtest.h>

namespace zarn::dorvi {
namespace {

TEST(PASSWORD_KEY_SUITE, IsReadFromTheRegistryWhenTheLibraryLoads) {
    EXPECT_EQ(PasswordKey(), EXPECTED_PASSWORD_KEY);
}

TEST(PASSWORD_KEY_SUITE, DecodesWithTheKeyInForce) {
    EXPECT_EQ(DecodePassword(STORED_SECRET), "secret");
}

}  // namespace
}  // namespace zarn::dorvi
