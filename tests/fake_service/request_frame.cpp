// Request::Frame: one line per request, so that a test compares a whole
// request with one string; and single parameters of a request.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fake_service/fake_service.h"

namespace zarn::testing {

namespace {

// Turns a request into one readable line, its method name and then each parameter as a type word
// and a value. Request::Frame starts the text and AppendList adds the parameters through
// AppendValue, which calls AppendList again for arrays and itself for struct members, so nesting
// of values becomes nesting of brackets. The helpers only append to the caller's string.
// StringParam and IntParam read a single parameter without going through the text.
void AppendValue(std::string& out, const xmlrpc_c::value& v);

// The quote and the backslash are escaped too, so the closing quote stays unambiguous: a"b becomes
// "a\"b". Other bytes pass through unchanged.
void AppendQuoted(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            // Escaped so that a frame stays one line.
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
    out += '"';
}

// Like %g, with the fewest digits that read back as the same double, and in
// fixed notation up to 17 integer digits: 1.5, 0.1, 600000, 1e+20, 1e-05.
void AppendDouble(std::string& out, double d) {
    char text[64];
    // Infinity and NaN have no exponent part, so the search for 'e' below would find nothing and
    // atoi would read beyond the text.
    if (!std::isfinite(d)) {
        std::snprintf(text, sizeof text, "%g", d);
        out += text;
        return;
    }
    // Without a precision, to_chars writes the shortest digits that read back as d; one byte is
    // held back for the terminator.
    char* end = std::to_chars(text, text + sizeof text - 1, d, std::chars_format::scientific).ptr;
    *end = '\0';  // for atoi below
    const char* begin = text;
    const char* exponentMark = std::find(begin, static_cast<const char*>(end), 'e');
    const auto digits = std::count_if(
        begin, exponentMark, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    const int exponent = std::atoi(exponentMark + 1);
    // %g turns to exponent notation once the exponent reaches the precision. 600000 is 6e+05 here,
    // one digit, so the precision is raised to 6 to print it in full; 1e+20 keeps precision 1 and
    // its exponent.
    const int precision = exponent >= -4 && exponent < 17
                              ? std::max(static_cast<int>(digits), exponent + 1)
                              : static_cast<int>(digits);
    std::snprintf(text, sizeof text, "%.*g", precision, d);
    out += text;
}

void AppendList(std::string& out, const std::vector<xmlrpc_c::value>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            out += ", ";
        }
        AppendValue(out, values[i]);
    }
}

void AppendValue(std::string& out, const xmlrpc_c::value& v) {
    switch (v.type()) {
        case xmlrpc_c::value::TYPE_INT:
            out += "int " + std::to_string(xmlrpc_c::value_int(v).cvalue());
            break;
        case xmlrpc_c::value::TYPE_I8:
            out += "i8 " + std::to_string(xmlrpc_c::value_i8(v).cvalue());
            break;
        case xmlrpc_c::value::TYPE_BOOLEAN:
            out += xmlrpc_c::value_boolean(v).cvalue() ? "boolean true" : "boolean false";
            break;
        case xmlrpc_c::value::TYPE_DOUBLE:
            out += "double ";
            AppendDouble(out, xmlrpc_c::value_double(v).cvalue());
            break;
        case xmlrpc_c::value::TYPE_STRING:
            out += "string ";
            AppendQuoted(out, xmlrpc_c::value_string(v).cvalue());
            break;
        case xmlrpc_c::value::TYPE_ARRAY:
            out += "array [";
            AppendList(out, xmlrpc_c::value_array(v).cvalue());
            out += "]";
            break;
        case xmlrpc_c::value::TYPE_STRUCT: {
            out += "struct {";
            const char* separator = "";
            // The members come in a std::map, so they are listed in key order, whatever order the
            // request sent them in.
            for (const auto& [key, member] : xmlrpc_c::value_struct(v).cvalue()) {
                out += separator;
                out += key + ": ";
                AppendValue(out, member);
                separator = ", ";
            }
            out += "}";
            break;
        }
        case xmlrpc_c::value::TYPE_NIL:
            out += "nil";
            break;
        case xmlrpc_c::value::TYPE_DATETIME:
            out += "datetime " + xmlrpc_c::value_datetime(v).iso8601Value();
            break;
        case xmlrpc_c::value::TYPE_BYTESTRING:
            // Only the length is shown: two byte strings of equal size give the same frame.
            out += "base64 (" + std::to_string(xmlrpc_c::value_bytestring(v).length()) + " bytes)";
            break;
        default:
            out += "<type " + std::to_string(static_cast<int>(v.type())) + ">";
    }
}

}  // namespace

// A request without parameters gives "method()".
std::string Request::Frame() const {
    std::string frame = method + "(";
    AppendList(frame, params);
    return frame + ")";
}

// Throws if the index is past the last parameter or the parameter is not a string.
std::string StringParam(const Request& request, size_t index) {
    return xmlrpc_c::value_string(request.params.at(index));
}

// Accepts only the int type: an i8 throws, even if its number would fit.
int32_t IntParam(const Request& request, size_t index) {
    return xmlrpc_c::value_int(request.params.at(index));
}

}  // namespace zarn::testing
