#include "xmlrpc/wire/scalar_texts.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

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
    bool digit  = false;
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

// The digits before the period of a plain decimal, summed one by one in
// doubles, rounding at each step as the XML-RPC library does.
double WholePartSum(std::string_view text) {
    double sum = 0;
    for (size_t i = text[0] == '+' || text[0] == '-' ? 1 : 0; i < text.size() && text[i] != '.';
         ++i) {
        sum = sum * 10 + (text[i] - '0');
    }
    return sum;
}

// Reads the fields of a time stamp in order; once a field is missing, `ok`
// stays false and every later read gives 0.
struct TimeStampReader {
    std::string_view text;
    size_t at = 0;
    bool ok   = true;

    int Digits(size_t width) {
        int v = 0;
        for (size_t end = at + width; ok && at < end; ++at) {
            ok = at < text.size() && IsDigit(text[at]);
            v  = v * 10 + (ok ? text[at] - '0' : 0);
        }
        return ok ? v : 0;
    }
    void Skip(char optional) {
        if (ok && at < text.size() && text[at] == optional) {
            ++at;
        }
    }
    void Letter(char upper) {
        ok = ok && at < text.size() && (text[at] == upper || text[at] == upper - 'A' + 'a');
        ++at;
    }
    std::string_view Rest() const { return ok ? text.substr(at) : std::string_view(); }
};

}  // namespace

std::string ReadIntText(std::string_view element, std::string_view text, int64_t max,
                        int64_t& out) {
    // Built only for a message: most texts are good ones.
    const auto name = [element] { return "<" + std::string(element) + ">"; };
    if (text.empty()) {
        return name() + " element content is empty";
    }
    if (IsSpace(text[0])) {
        return name() + " content " + Quoted(text) + " starts with white space";
    }
    const bool negative = text[0] == '-';
    const size_t start  = text[0] == '+' || text[0] == '-' ? 1 : 0;
    if (start == text.size()) {
        return name() + " value " + Quoted(text) + " contains non-numerical junk";
    }
    // A magnitude, so that the most negative value, one beyond -max, fits.
    const uint64_t limit = static_cast<uint64_t>(max) + (negative ? 1 : 0);
    uint64_t magnitude   = 0;
    bool outOfRange      = false;
    for (size_t i = start; i < text.size(); ++i) {
        if (!IsDigit(text[i])) {
            return name() + " value " + Quoted(text) +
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
        return name() + " value " + std::string(text) + " is outside the range allowed by XML-RPC";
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
        // The XML-RPC library sums the digits of the whole part one by one
        // and refuses the text only when that sum overflows, so its limit
        // lies a little beyond the largest double; the value itself is read
        // correctly rounded here.
        const double whole = WholePartSum(text);
        if (std::isinf(whole)) {
            return "<double> element value " + Quoted(text) + " is out of range";
        }
        // from_chars reads no sign of '+' and rounds correctly whatever the
        // host's locale.
        const std::string_view digits = text[0] == '+' ? text.substr(1) : text;
        const std::errc error =
            std::from_chars(digits.data(), digits.data() + digits.size(), out).ec;
        if (error == std::errc::result_out_of_range) {
            // Between the largest double and the library's limit, or below
            // the smallest double.
            out = std::copysign(whole >= 1 ? std::numeric_limits<double>::max() : 0.0,
                                text[0] == '-' ? -1.0 : 1.0);
        }
        return {};
    }
    // Exponents, hexadecimal forms, infinities and a leading blank are not
    // XML-RPC, but replies have always been read with them: the whole text
    // must be one number of the C library's reading, in range.
    if (!text.empty()) {
        const std::string copy(text);
        char* end      = nullptr;
        errno          = 0;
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
    // The forms the XML-RPC library knows, its letters in either case:
    //   YYYY[-]MM[-]DDThh[:]mm[:]ss, then one of
    //     [.][digits]  a fraction of a second, period and digits optional
    //     Z            UTC
    //     +|- and none or 2 to 4 digits, an offset it never checks further
    // with each field in its range, whatever the month.
    TimeStampReader r{text};
    r.Digits(4);  // any year
    r.Skip('-');
    const int month = r.Digits(2);
    r.Skip('-');
    const int day = r.Digits(2);
    r.Letter('T');
    const int hour = r.Digits(2);
    r.Skip(':');
    const int minute = r.Digits(2);
    r.Skip(':');
    const int second            = r.Digits(2);
    const std::string_view rest = r.Rest();
    const bool offset = !rest.empty() && (rest[0] == '+' || rest[0] == '-') && rest.size() != 2 &&
                        rest.size() <= 5 && std::all_of(rest.begin() + 1, rest.end(), IsDigit);
    const bool fraction =
        std::all_of(rest.begin() + (rest.substr(0, 1) == "." ? 1 : 0), rest.end(), IsDigit);
    if (!r.ok || !(fraction || rest == "Z" || rest == "z" || offset)) {
        return "value " + Quoted(text) +
               " is not of any form known for a <dateTime.iso8601> element";
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
        return "value " + Quoted(text) + " has a <dateTime.iso8601> field out of its range";
    }
    return {};
}

std::string CheckBase64Text(std::string_view text) {
    // The XML-RPC library reads each byte through its low seven bits, skips
    // what is then outside the alphabet, and counts '=' as a symbol, of which
    // it allows two.
    size_t symbols = 0;
    size_t pads    = 0;
    for (const char byte : text) {
        const char c = static_cast<char>(byte & 0x7F);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '+' ||
            c == '/' || c == '=') {
            ++symbols;
            pads += c == '=' ? 1 : 0;
        }
    }
    if (symbols % 4 != 0) {
        return "incorrect Base64 padding";
    }
    return pads > 2 ? "malformed Base64 data" : std::string();
}

}  // namespace zarn::norvo::xmlrpc
