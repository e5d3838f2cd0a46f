/*
 * Turns decimal text into integers and doubles, reporting failures as standard exceptions with
 * fixed texts. The integer parsers share ReadDecimal, which collects sign, magnitude and overflow
 * without throwing; each caller then applies its own range and sign rules. Doubles go through
 * strtod instead. Text after the number is ignored throughout.
 */
#include "xmlrpc/text_numbers.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace zarn::norvo::xmlrpc {

namespace {

// Fixed to these six characters, so the result does not depend on the locale as std::isspace does.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The strtoul family's reading of "  -123abc": blanks, a sign, the digits.
// Returns false when no digit follows; `overflow` is set when the magnitude
// exceeds `limit`.
struct Decimal {
    bool negative      = false;
    bool overflow      = false;
    uint64_t magnitude = 0;
};

bool ReadDecimal(const std::string& text, uint64_t limit, Decimal& out) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        out.negative = text[i] == '-';
        ++i;
    }
    const size_t firstDigit = i;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // Tests before multiplying, so the arithmetic cannot wrap. With limit 4294967295 and
        // magnitude 429496729, digit 5 passes, but digit 6 lowers the bound to 429496728 and
        // overflows. The flag stays set for the remaining digits.
        if (out.overflow || out.magnitude > (limit - digit) / 10) {
            out.overflow = true;
        } else {
            out.magnitude = out.magnitude * 10 + digit;
        }
    }
    return i > firstDigit;
}

// Range is checked on the magnitude before the sign is applied: for 32 bits "-4294967295" gives 1,
// while "-4294967296" throws.
template <class Unsigned>
Unsigned ParseUnsigned(const std::string& text, const char* invalid, const char* outOfRange) {
    Decimal d;
    if (!ReadDecimal(text, std::numeric_limits<Unsigned>::max(), d)) {
        throw std::invalid_argument(invalid);
    }
    if (d.overflow) {
        throw std::out_of_range(outOfRange);
    }
    const Unsigned value = static_cast<Unsigned>(d.magnitude);
    // strtoul negates in the unsigned type: "-1" is the largest value.
    return d.negative ? static_cast<Unsigned>(0u - value) : value;
}

}  // namespace

uint64_t ParseStoull(const std::string& text) {
    return ParseUnsigned<uint64_t>(text, "invalid stoull argument", "stoull argument out of range");
}

uint32_t ParseStoul(const std::string& text) {
    return ParseUnsigned<uint32_t>(text, "invalid stoul argument", "stoul argument out of range");
}

int32_t ParseStoi(const std::string& text) {
    Decimal d;
    constexpr uint64_t kMaxMagnitude = uint64_t{1} << 31;  // |INT32_MIN|
    if (!ReadDecimal(text, kMaxMagnitude, d)) {
        throw std::invalid_argument("invalid stoi argument");
    }
    // The limit admits 2147483648 for the sake of "-2147483648"; without a minus sign that
    // magnitude is refused here.
    if (d.overflow || (!d.negative && d.magnitude == kMaxMagnitude)) {
        throw std::out_of_range("stoi argument out of range");
    }
    // Negated in 64 bits, because 2147483648 does not fit a positive int32_t.
    return d.negative ? static_cast<int32_t>(-static_cast<int64_t>(d.magnitude))
                      : static_cast<int32_t>(d.magnitude);
}

double ParseStod(const std::string& text) {
    const char* begin  = text.c_str();
    char* end          = nullptr;
    // strtod leaves errno alone on success, so an old ERANGE would otherwise be taken for this
    // call's result.
    errno              = 0;
    const double value = std::strtod(begin, &end);
    if (end == begin) {
        throw std::invalid_argument("invalid stod argument");
    }
    if (errno == ERANGE) {
        throw std::out_of_range("stod argument out of range");
    }
    return value;
}

}  // namespace zarn::norvo::xmlrpc
