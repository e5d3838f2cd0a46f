#pragma once

// Reply structures built in-process for the decoder tests, and the text of
// what a decoder throws.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <xmlrpc-c/base.hpp>

#include "xmlrpc/xmlrpc_value.h"

namespace zarn::norvo::xmlrpc::test {

using Members = std::map<std::string, xmlrpc_c::value>;

inline xmlrpc_c::value Int(int32_t v) {
    return xmlrpc_c::value_int(v);
}
inline xmlrpc_c::value Bool(bool v) {
    return xmlrpc_c::value_boolean(v);
}
inline xmlrpc_c::value Str(const std::string& v) {
    return xmlrpc_c::value_string(v);
}
inline xmlrpc_c::value Array(const std::vector<xmlrpc_c::value>& elements) {
    return xmlrpc_c::value_array(elements);
}
inline xmlrpc_c::value Struct(const Members& members) {
    return xmlrpc_c::value_struct(members);
}

// The map a decoder receives for `members`, each entry named by its key.
inline XmlRpcMap MapOf(const Members& members) {
    return XmlRpcValue(Struct(members), "").ToMap();
}

// `members` with `key` removed, or with it replaced by `value`.
inline Members Without(Members members, const std::string& key) {
    members.erase(key);
    return members;
}
inline Members With(Members members, const std::string& key, const xmlrpc_c::value& value) {
    members.erase(key);
    members.emplace(key, value);
    return members;
}

// The what() of the `Error` that `action` throws; any other exception escapes
// and fails the test.
template <class Error, class Action>
std::string ErrorOf(Action action) {
    try {
        action();
    } catch (const Error& e) {
        return e.what();
    }
    return "no exception";
}

}  // namespace zarn::norvo::xmlrpc::test
