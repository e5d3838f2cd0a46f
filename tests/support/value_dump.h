/*
 * Writes a value as text by walking it recursively, arrays and structs calling back into the same
 * function for their children, so that results can be compared as strings. Scalars carry their
 * type's name, which keeps an int 1 distinct from an i8 1 or a bool 1.
 */
#pragma once

// A value of the reply parser as one line: "int 5", "[int 1, string 'a']",
// "{k: nil}"; doubles with all their digits.

#include <iomanip>
#include <sstream>
#include <string>
#include <string_view>

#include "xmlrpc/wire/value.h"

namespace zarn::norvo::xmlrpc {

inline std::string Dump(const Value& v) {
    std::ostringstream out;
    // 17 significant digits tell any two different finite doubles apart: 0.1 prints as
    // 0.10000000000000001.
    out << std::setprecision(17);
    switch (v.Type()) {
        case ValueType::Int:
            out << "int " << v.Integer();
            break;
        case ValueType::I8:
            out << "i8 " << v.Integer();
            break;
        case ValueType::Bool:
            out << "bool " << v.Integer();
            break;
        case ValueType::Double:
            out << "double " << v.Real();
            break;
        case ValueType::String:
            out << "string '" << v.Text() << "'";
            break;
        case ValueType::DateTime:
            out << "dateTime '" << v.Text() << "'";
            break;
        case ValueType::Base64:
            out << "base64 '" << v.Text() << "'";
            break;
        case ValueType::Nil:
            out << "nil";
            break;
        case ValueType::Array:
        case ValueType::Struct: {
            const bool isStruct = v.Type() == ValueType::Struct;
            out << (isStruct ? "{" : "[");
            // Empty before the first child and a comma after it, so an empty array gives "[]" and
            // two elements give "[int 1, int 2]".
            const char* separator = "";
            v.ForEachChild([&](std::string_view key, const Value& child) {
                // The key is used for a struct only.
                out << separator << (isStruct ? std::string(key) + ": " : "") << Dump(child);
                separator = ", ";
            });
            out << (isStruct ? "}" : "]");
            break;
        }
        case ValueType::Unset:
            out << "unset";
            break;
    }
    return out.str();
}

}  // namespace zarn::norvo::xmlrpc
