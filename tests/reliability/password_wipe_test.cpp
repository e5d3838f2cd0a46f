// The decoded password's buffer is overwritten before its memory is given
// back. This program replaces the global allocation functions with ones that
// search every block freed while they are armed for the clear password.

#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "codec.h"

namespace {

// "Marker-Secret-Q7v!zW2" and "Mk7!shrt" under the default password key: the
// first outgrows a string's inline buffer, the second fits in it.
constexpr char kLongMarker[] = "Marker-Secret-Q7v!zW2";
constexpr char kStoredLongMarker[] = "GxQADglSZjwIExNJVGElUxcPLCJA";
constexpr char kShortMarker[] = "Mk7!shrt";
constexpr char kStoredShortMarker[] = "Gx5FRB9IORs=";

std::atomic<bool> armed{false};
std::atomic<int> freedWithMarker{0};

bool Holds(const void* bytes, size_t size, const char* marker, size_t markerSize) {
    const char* begin = static_cast<const char*>(bytes);
    return std::search(begin, begin + size, marker, marker + markerSize) != begin + size;
}

bool HoldsMarker(const void* block, size_t size) {
    return Holds(block, size, kLongMarker, sizeof kLongMarker - 1);
}

size_t BlockSize(void* block) {
#ifdef _WIN32
    return _msize(block);
#else
    return malloc_usable_size(block);
#endif
}

void Release(void* block) noexcept {
    if (block != nullptr && armed && HoldsMarker(block, BlockSize(block))) {
        ++freedWithMarker;
    }
    free(block);
}

}  // namespace

void* operator new(size_t size) {
    if (void* block = malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    Release(block);
}

void operator delete(void* block, size_t) noexcept {
    Release(block);
}

namespace zarn::dorvi {
namespace {

// Counts the freed blocks that held the long marker while `action` ran.
template <class Action>
int FreedWithMarkerDuring(Action action) {
    freedWithMarker = 0;
    armed = true;
    action();
    armed = false;
    return freedWithMarker;
}

TEST(PasswordWipeTest, TheDecodedPasswordIsOverwrittenBeforeItIsFreed) {
    EXPECT_EQ(FreedWithMarkerDuring([] {
                  const DecodedPassword password(kStoredLongMarker);
                  ASSERT_EQ(password.Text(), kLongMarker);
              }),
              0);
    // The search finds a clear password that nobody overwrote.
    EXPECT_EQ(FreedWithMarkerDuring([] {
                  const std::string plain = DecodePassword(kStoredLongMarker);
                  ASSERT_EQ(plain, kLongMarker);
              }),
              1);
}

TEST(PasswordWipeTest, AShortPasswordInsideTheObjectIsOverwrittenToo) {
    std::aligned_storage_t<sizeof(DecodedPassword), alignof(DecodedPassword)> storage;
    auto* password = new (&storage) DecodedPassword(kStoredShortMarker);
    ASSERT_EQ(password->Text(), kShortMarker);
    password->~DecodedPassword();
    const auto* bytes = reinterpret_cast<const char*>(&storage);
    EXPECT_FALSE(Holds(bytes, sizeof storage, kShortMarker, sizeof kShortMarker - 1));
}

}  // namespace
}  // namespace zarn::dorvi
