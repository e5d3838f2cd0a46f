/*
 * Turns a method name and its parameters into the XML text of one XML-RPC call. WriteCall lays
 * down the prologue and the method name, then hands the parameters in order to a Writer, which
 * appends to the same string and descends into arrays and structs by recursion. Texts and struct
 * keys share one UTF-8 check and escape. A value that cannot be sent ends the call with an
 * exception, so a half-built document never reaches the caller.
 */
#include "xmlrpc/wire/request_writer.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include <norvo/exception.h>

namespace zarn::norvo::xmlrpc {

namespace {

// Appends to a string owned by its creator. It keeps references to that string and to the method
// name, so both must outlive it.
class Writer {
  public:
    Writer(const std::string& calledMethod, std::string& into) : method(calledMethod), out(into) {}

    void Param(size_t number, const Value& v) {
        // Kept for Refuse: a value deep inside a nested array or struct is reported under the
        // number of the outermost parameter, counted from 1.
        position = number;
        out += "<param>";
        Write(v);
        out += "</param>\r\n";
    }

  private:
    [[noreturn]] void Refuse(const std::string& what) const {
        // The text itself stays out of the message: it may be a password.
        throw Exception("Cannot send " + method + ": parameter " + std::to_string(position) + " " +
                        what + ".");
    }

    void Write(const Value& v) {
        out += "<value>";
        switch (v.Type()) {
            case ValueType::Int:
                out += "<i4>" + std::to_string(v.Integer()) + "</i4>";
                break;
            case ValueType::I8:
                out += "<i8>" + std::to_string(v.Integer()) + "</i8>";
                break;
            case ValueType::Bool:
                out += v.Integer() != 0 ? "<boolean>1</boolean>" : "<boolean>0</boolean>";
                break;
            case ValueType::Double:
                WriteDouble(v.Real());
                break;
            case ValueType::String:
                out += "<string>";
                WriteText(v.Text());
                out += "</string>";
                break;
            case ValueType::Array:
                out += "<array><data>";
                v.ForEachChild([this](std::string_view, const Value& element) { Write(element); });
                out += "</data></array>";
                break;
            case ValueType::Struct:
                out += "<struct>";
                v.ForEachChild([this](std::string_view key, const Value& member) {
                    out += "<member><name>";
                    WriteText(key);
                    out += "</name>";
                    Write(member);
                    out += "</member>";
                });
                out += "</struct>";
                break;
            case ValueType::Nil:
                out += "<nil/>";
                break;
            // Unset, DateTime and Base64 values end here, also when nested in a container.
            default:
                Refuse("has no value of a type that can be sent");
        }
        out += "</value>";
    }

    // XML-RPC knows no exponent: the shortest digits that read back as the
    // same double, in positional form.
    void WriteDouble(double d) {
        if (!std::isfinite(d)) {
            Refuse("is not a finite number");
        }
        // Room for every finite double: the largest has 309 digits before the point, the smallest
        // takes 326 characters, each plus a sign. The conversion therefore cannot run out of
        // space.
        char digits[400];
        const auto result =
            std::to_chars(digits, digits + sizeof digits, d, std::chars_format::fixed);
        out += "<double>";
        out.append(digits, result.ptr);
        out += "</double>";
    }

    void WriteText(std::string_view text) {
        for (size_t i = 0; i < text.size();) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c < 0x80) {
                WriteAscii(c);
                ++i;
                continue;
            }
            const size_t length = c >= 0xE0 ? 3 : 2;
            // Refused here are stray continuation bytes (0x80 to 0xBF), the leads 0xC0 and 0xC1,
            // which could only spell ASCII in two bytes, leads from 0xF0 up, and a sequence cut
            // off by the end of the text. The length test must come before the loop below reads
            // text[i + k].
            if (c < 0xC2 || c >= 0xF0 || i + length > text.size()) {
                Refuse(c >= 0xF0 && c <= 0xF4
                           ? "holds a character outside the Basic Multilingual Plane"
                           : "is not valid UTF-8");
            }
            // Drops the length bits of the lead; each further byte adds six bits. E2 82 AC gives
            // 0x2, then 0x82, then 0x20AC.
            uint32_t code = c & (length == 2 ? 0x1Fu : 0x0Fu);
            for (size_t k = 1; k < length; ++k) {
                const unsigned char next = static_cast<unsigned char>(text[i + k]);
                if ((next & 0xC0) != 0x80) {
                    Refuse("is not valid UTF-8");
                }
                code = (code << 6) | (next & 0x3Fu);
            }
            // Three bytes must not spell a code that fits in fewer (E0 80 80 gives 0), and the
            // surrogates D800 to DFFF are no characters of their own.
            if ((length == 3 && code < 0x800) || (code >= 0xD800 && code <= 0xDFFF)) {
                Refuse("is not valid UTF-8");
            }
            if (code == 0xFFFE || code == 0xFFFF) {
                Refuse("holds a character that XML cannot carry");
            }
            out.append(text.data() + i, length);
            i += length;
        }
    }

    void WriteAscii(unsigned char c) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            // Escaped because XML forbids the sequence ]]> in character data.
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            // A raw carriage return would reach the service as a line feed.
            case '\r':
                out += "&#13;";
                break;
            default:
                if (c < 0x20 && c != '\t' && c != '\n') {
                    Refuse("holds a character that XML cannot carry");
                }
                out += static_cast<char>(c);
        }
    }

    const std::string& method;
    std::string& out;
    size_t position = 0;
};

}  // namespace

std::string WriteCall(const std::string& method, const std::vector<Value>& params) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<methodCall>\r\n<methodName>";
    out += method;
    out += "</methodName>\r\n<params>\r\n";
    Writer writer(method, out);
    for (size_t i = 0; i < params.size(); ++i) {
        writer.Param(i + 1, params[i]);
    }
    out += "</params>\r\n</methodCall>\r\n";
    return out;
}

}  // namespace zarn::norvo::xmlrpc
