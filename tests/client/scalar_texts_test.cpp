// Scalar texts at the edges, each decided as the XML-RPC library the service
// was checked against decides it (measured on that library).

#include "xmlrpc/wire/scalar_texts.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace zarn::norvo::xmlrpc {
namespace {

// Runs lists of scalar texts through the readers and checkers and compares each verdict with the
// expected one. The functions under test return a text that is empty on acceptance and otherwise
// tells what is wrong. The readers also pass the value out through a reference, which is compared
// only where the text is accepted; the checks for dates and base64 give a verdict alone. Many rows
// sit on either side of a boundary, so a shifted limit shows up as one failing row, named by its
// text.
struct IntCase {
    const char* text;
    bool accepted;
    int64_t value;
};

TEST(ScalarTextsTest, IntTexts) {
    const IntCase cases[] = {
        {"0", true, 0},
        {"-0", true, 0},
        {"+5", true, 5},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483648LL},
        {"00000000000000000000001", true, 1},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"+", false, 0},
        {"+-1", false, 0},
        {"1.0", false, 0},
        {"0x10", false, 0},
    };
    for (const auto& c : cases) {
        int64_t v = -1;
        // The limit is the largest positive value and the negative side reaches one further:
        // -2147483648 passes, -2147483649 does not. Leading zeros do not count towards the size.
        const std::string wrong = ReadIntText("int", c.text, 2147483647, v);
        EXPECT_EQ(wrong.empty(), c.accepted) << "'" << c.text << "': " << wrong;
        if (c.accepted) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    int64_t v = 0;
    EXPECT_EQ(ReadIntText("i8", "-9223372036854775808", std::numeric_limits<int64_t>::max(), v),
              "");
    EXPECT_EQ(v, std::numeric_limits<int64_t>::min());
    // This is 2^63, one more than int64_t can hold, and has to be refused rather than wrapped.
    EXPECT_NE(ReadIntText("i8", "9223372036854775808", std::numeric_limits<int64_t>::max(), v), "");
}

TEST(ScalarTextsTest, BooleanTextsAreZeroOrOne) {
    for (const char* text : {"0", "1"}) {
        bool v = false;
        EXPECT_EQ(ReadBooleanText(text, v), "") << text;
        EXPECT_EQ(v, text[0] == '1');
    }
    for (const char* text : {"", " 1", "1 ", "01", "true", "2"}) {
        bool v = false;
        EXPECT_NE(ReadBooleanText(text, v), "") << text;
    }
}

struct DoubleCase {
    // A std::string, since some rows are built from long runs of digits.
    std::string text;
    bool accepted;
    double value;
};

TEST(ScalarTextsTest, DoubleTexts) {
    const double max = std::numeric_limits<double>::max();
    // Sixteen digits and 293 zeros make 1.797693134862316e308, just above the largest double of
    // about 1.7976931348623157e308. It still reads as that double, while the same number ending in
    // 317 is refused. Underflow depends on the spelling: 400 zeros after the point give -0.0, but
    // 1e-310 is refused.
    const DoubleCase cases[] = {
        {"-1.5", true, -1.5},
        {"+.5", true, 0.5},
        {"5.", true, 5.0},
        {" 100", true, 100.0},
        {"\t1", true, 1.0},
        {"1e5", true, 1e5},
        {"0x10", true, 16.0},
        {"0.1", true, 0.1},
        {"9007199254740993", true, 9007199254740992.0},  // rounded to even
        // The library's digit-by-digit sum stays finite a little beyond the
        // largest double, and a fraction too small for a double is zero.
        {"1797693134862316" + std::string(293, '0'), true, max},
        {"-0." + std::string(400, '0') + "1", true, -0.0},
        {std::string(309, '9'), false, 0},
        {"1797693134862317" + std::string(293, '0'), false, 0},
        {"1e400", false, 0},
        {"1e-310", false, 0},
        {"", false, 0},
        {".", false, 0},
        {"1 ", false, 0},
        {"1,5", false, 0},
        {"--1", false, 0},
        {"1e", false, 0},
    };
    for (const auto& c : cases) {
        double v = 0;
        const std::string wrong = ReadDoubleText(c.text, v);
        EXPECT_EQ(wrong.empty(), c.accepted) << "'" << c.text << "': " << wrong;
        if (c.accepted) {
            EXPECT_EQ(v, c.value) << c.text;
            EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << c.text;
        }
    }
    double v = 0;
    // Spelled-out nan and inf are accepted although 1e400, which overflows, is not. NaN equals
    // nothing, itself included, hence the isnan check.
    EXPECT_EQ(ReadDoubleText("nan", v), "");
    EXPECT_TRUE(std::isnan(v));
    EXPECT_EQ(ReadDoubleText("-inf", v), "");
    EXPECT_EQ(v, -std::numeric_limits<double>::infinity());
}

struct CheckCase {
    std::string text;
    bool accepted;
};

TEST(ScalarTextsTest, DateTimeForms) {
    // Dashes and colons may be left out, even in one half of the text only. The day is held to 1
    // to 31 whatever the month, so 30 February passes, while month 13, hour 24, minute 60 and
    // second 60 do not.
    const CheckCase cases[] = {
        {"20240102T03:04:05", true},        {"2024-01-02T03:04:05", true},
        {"2024-0102T030405", true},         {"20240102t03:04:05z", true},
        {"20240102T03:04:05.", true},       {"20240102T03:04:05123", true},
        {"20240102T03:04:05+0100", true},   {"20240102T03:04:05-", true},
        {"20240102T03:04:05+010", true},    {"20240230T00:00:00", true},
        {"00000101T23:59:59", true},        {"20240102T03:04:05.1Z", false},
        {"20240102T03:04:05+1", false},     {"20240102T03:04:05+01:00", false},
        {"20240102T03:04:05+01000", false}, {"20240102T03:04", false},
        {"240102T03:04:05", false},         {" 20240102T03:04:05", false},
        {"20240102T03:04:05 ", false},      {"20241302T03:04:05", false},
        {"20240100T03:04:05", false},       {"20240132T03:04:05", false},
        {"20240102T24:00:00", false},       {"20240102T23:60:00", false},
        {"20240102T23:59:60", false},       {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckDateTimeText(c.text).empty(), c.accepted) << "'" << c.text << "'";
    }
}

// Characters count in groups of four, padding included and blanks skipped. "QUJ\xc3\xa9" masks to
// Q, U, J, C and an ignored ')', which is a full group; "QU\xc3\xa9" leaves three and is refused.
// Padding may open a group or stand before another one, but three signs in a group, or two after a
// full group, are refused.
TEST(ScalarTextsTest, Base64Padding) {
    // Each byte counts by its low seven bits: "\xc3" is a 'C', "\xa9" nothing.
    const CheckCase cases[] = {
        {"", true},
        {"QUJD", true},
        {"QU==", true},
        {"=QUJ", true},
        {"QUJ D\n", true},
        {"QU==QUJD", true},
        {"QUJ\xc3\xa9", true},
        {"QUJ", false},
        {"QU\xc3\xa9", false},
        {"Q===", false},
        {"====", false},
        {"QUJD==", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckBase64Text(c.text).empty(), c.accepted) << "'" << c.text << "'";
    }
}

}  // namespace
}  // namespace zarn::norvo::xmlrpc
