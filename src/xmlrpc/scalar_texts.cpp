#include "xmlrpc/scalar_texts.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>

namespace zarn::norvo::xmlrpc {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// The plain form: an optional sign, digits with at most one period, at least
// one digit. Anything else is left to the C library's reading.
std::string CheckPlainDecimal(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    bool period = false;
    bool digit = false;
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i])) {
            digit = true;
        } else if (text[i] == '.') {
            if (period) {
                return "two decimal points";
            }
            period = true;
        } else {
            return "garbage (not sign, digit, or period) starting at " + Quoted(text.substr(i));
        }
    }
    return digit ? std::string() : "no digits";
}

// Two digits of a time stamp at `at`, within [low, high].
bool Field(std::string_view text, size_t at, size_t width, int low, int high) {
    int v = 0;
    for (size_t i = at; i < at + width; ++i) {
        if (i >= text.size() || !IsDigit(text[i])) {
            return false;
        }
        v = v * 10 + (text[i] - '0');
    }
    return v >= low && v <= high;
}

}  // namespace

std::string ReadIntText(std::string_view element, std::string_view text, int64_t max,
                        int64_t& out) {
    const std::string name = "<" + std::string(element) + ">";
    if (text.empty()) {
        return name + " element content is empty";
    }
    if (IsSpace(text[0])) {
        return name + " content " + Quoted(text) + " starts with white space";
    }
    const bool negative = text[0] == '-';
    const size_t start = text[0] == '+' || text[0] == '-' ? 1 : 0;
    if (start == text.size()) {
        return name + " value " + Quoted(text) + " contains non-numerical junk";
    }
    // A magnitude, so that the most negative value, one beyond -max, fits.
    const uint64_t limit = static_cast<uint64_t>(max) + (negative ? 1 : 0);
    uint64_t magnitude = 0;
    bool outOfRange = false;
    for (size_t i = start; i < text.size(); ++i) {
        if (!IsDigit(text[i])) {
            return name + " value " + Quoted(text) +
                   " contains non-numerical junk: " + Quoted(text.substr(i));
        }
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        if (outOfRange || magnitude > (limit - digit) / 10) {
            outOfRange = true;
        } else {
            magnitude = magnitude * 10 + digit;
        }
    }
    if (outOfRange) {
        return name + " value " + std::string(text) + " is outside the range allowed by XML-RPC";
    }
    out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return {};
}

std::string ReadBooleanText(std::string_view text, bool& out) {
    if (text == "0" || text == "1") {
        out = text == "1";
        return {};
    }
    return "<boolean> element content must be either '0' or '1', this one has " + Quoted(text);
}

std::string ReadDoubleText(std::string_view text, double& out) {
    const std::string plain = CheckPlainDecimal(text);
    if (plain.empty()) {
        // from_chars reads no sign of '+' and rounds correctly whatever the
        // host's locale.
        const std::string_view digits = text[0] == '+' ? text.substr(1) : text;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), out);
        if (error == std::errc() && end == digits.data() + digits.size()) {
            return {};
        }
        return "<double> element value " + Quoted(text) + " is out of range";
    }
    // Exponents, hexadecimal forms, infinities and a leading blank are not
    // XML-RPC, but replies have always been read with them: the whole text
    // must be one number of the C library's reading, in range.
    if (!text.empty()) {
        const std::string copy(text);
        char* end = nullptr;
        errno = 0;
        const double v = std::strtod(copy.c_str(), &end);
        if (errno == 0 && end == copy.c_str() + copy.size()) {
            out = v;
            return {};
        }
    }
    return "<double> element value " + Quoted(text) +
           " is not a valid floating point number: " + plain;
}

std::string CheckDateTimeText(std::string_view text) {
    // 20240102T03:04:05 or 2024-01-02T03:04:05, then an optional fraction of
    // a second and an optional Z.
    const bool dashed = text.size() > 4 && text[4] == '-';
    const size_t day = dashed ? 8 : 6;
    const size_t t = day + 2;
    const bool ok = Field(text, 0, 4, 0, 9999) &&
                    (!dashed || (text.size() > 7 && text[7] == '-')) &&
                    Field(text, dashed ? 5 : 4, 2, 1, 12) && Field(text, day, 2, 1, 31) &&
                    text.size() > t && text[t] == 'T' && Field(text, t + 1, 2, 0, 23) &&
                    text.size() > t + 3 && text[t + 3] == ':' && Field(text, t + 4, 2, 0, 59) &&
                    text.size() > t + 6 && text[t + 6] == ':' && Field(text, t + 7, 2, 0, 59);
    if (!ok) {
        return "value " + Quoted(text) +
               " is not of any form known for a <dateTime.iso8601> element";
    }
    size_t i = t + 9;
    if (i < text.size() && text[i] == '.') {
        const size_t digits = ++i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
        }
        if (i == digits) {
            return "value " + Quoted(text) + " has an empty fraction of a second";
        }
    }
    if (i < text.size() && text[i] == 'Z') {
        ++i;
    }
    if (i != text.size()) {
        return "value " + Quoted(text) +
               " is not of any form known for a <dateTime.iso8601> element";
    }
    return {};
}

std::string CheckBase64Text(std::string_view text) {
    // Characters outside the alphabet (line breaks above all) are skipped.
    size_t symbols = 0;
    for (const char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '+' ||
            c == '/' || c == '=') {
            ++symbols;
        }
    }
    return symbols % 4 == 0 ? std::string() : "incorrect Base64 padding";
}

}  // namespace zarn::norvo::xmlrpc
