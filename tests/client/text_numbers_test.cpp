/*
 * Pins how text becomes numbers: leading white space is skipped, reading stops at the first
 * character that does not fit, and failures are standard exceptions whose text names the
 * conversion. The table tests send each text through Outcome, which renders results and errors
 * alike as strings, so one expected column covers both.
 */
#include "xmlrpc/text_numbers.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zarn::norvo::xmlrpc {
namespace {

// Runs `parse` and returns its result, or the text of the standard error it
// threw prefixed with the error's kind.
template <class Parse>
std::string Outcome(Parse parse, const std::string& text) {
    // Only these two kinds are turned into text; an exception of another type escapes and fails
    // the test.
    try {
        return std::to_string(parse(text));
    } catch (const std::invalid_argument& e) {
        return std::string("invalid_argument: ") + e.what();
    } catch (const std::out_of_range& e) {
        return std::string("out_of_range: ") + e.what();
    }
}

struct Case {
    std::string text;
    std::string expected;
};

// A minus sign is accepted and wraps, so "-1" gives 2^64 - 1. A sign must be followed directly by
// a digit, which rules out "-" and " - 1".
TEST(TextNumbersTest, Stoull) {
    const std::vector<Case> cases = {
        {"0", "0"},
        {"   42abc", "42"},
        {"\t\n+7", "7"},
        {"-1", "18446744073709551615"},
        {"18446744073709551615", "18446744073709551615"},
        {"18446744073709551616", "out_of_range: stoull argument out of range"},
        {"99999999999999999999999", "out_of_range: stoull argument out of range"},
        {"abc", "invalid_argument: invalid stoull argument"},
        {"", "invalid_argument: invalid stoull argument"},
        {"-", "invalid_argument: invalid stoull argument"},
        {" - 1", "invalid_argument: invalid stoull argument"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Outcome(ParseStoull, c.text), c.expected) << "'" << c.text << "'";
    }
}

// The limit is 2^32 - 1 even where unsigned long has 64 bits: 4294967296 is refused, and "-1"
// wraps to 4294967295.
TEST(TextNumbersTest, StoulIsBoundedTo32Bits) {
    const std::vector<Case> cases = {
        {"3", "3"},
        {" 17 ", "17"},
        {"4294967295", "4294967295"},
        {"4294967296", "out_of_range: stoul argument out of range"},
        {"-1", "4294967295"},
        {"", "invalid_argument: invalid stoul argument"},
        {"x1", "invalid_argument: invalid stoul argument"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Outcome(ParseStoul, c.text), c.expected) << "'" << c.text << "'";
    }
}

// Both ends of the 32-bit range are accepted and one step beyond either is refused.
TEST(TextNumbersTest, Stoi) {
    const std::vector<Case> cases = {
        {"0", "0"},
        {"2", "2"},
        {" -12x", "-12"},
        {"2147483647", "2147483647"},
        {"-2147483648", "-2147483648"},
        {"2147483648", "out_of_range: stoi argument out of range"},
        {"-2147483649", "out_of_range: stoi argument out of range"},
        {"", "invalid_argument: invalid stoi argument"},
        {"true", "invalid_argument: invalid stoi argument"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Outcome(ParseStoi, c.text), c.expected) << "'" << c.text << "'";
    }
}

// Successful results are compared as numbers, since Outcome would render 1.5 as "1.500000". 1e999
// exceeds the largest double, about 1.8e308.
TEST(TextNumbersTest, Stod) {
    EXPECT_DOUBLE_EQ(ParseStod("0.25"), 0.25);
    EXPECT_DOUBLE_EQ(ParseStod("  1.5xyz"), 1.5);
    EXPECT_EQ(Outcome(ParseStod, "abc"), "invalid_argument: invalid stod argument");
    EXPECT_EQ(Outcome(ParseStod, "1e999"), "out_of_range: stod argument out of range");
}

}  // namespace
}  // namespace zarn::norvo::xmlrpc
