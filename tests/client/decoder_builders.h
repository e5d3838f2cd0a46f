#pragma once

// Reply structures built in-process for the decoder tests, and the text of
// what a decoder throws (ErrorOf).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "xmlrpc/request.h"
#include "xmlrpc/wire/value.h"
#include "xmlrpc/xmlrpc_value.h"

namespace zarn::norvo::xmlrpc::test {

using Members = std::map<std::string, Value>;

// The values as requests build them.
using xmlrpc::Array;
using xmlrpc::Int;
constexpr auto Bool = &Boolean;
constexpr auto Str = &String;

inline Value Struct(const Members& members) {
    return Value::Struct(members);
}

// The map a decoder receives for `members`, each entry named by its key.
inline XmlRpcMap MapOf(const Members& members) {
    return XmlRpcValue(Struct(members), "").ToMap();
}

// `members` with `key` (or each of `keys`) removed, or with `key` replaced by
// `value`.
inline Members Without(Members members, const std::string& key) {
    members.erase(key);
    return members;
}
inline Members Without(Members members, const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        members.erase(key);
    }
    return members;
}
inline Members With(Members members, const std::string& key, const Value& value) {
    members.erase(key);
    members.emplace(key, value);
    return members;
}

using zarn::testing::ErrorOf;

}  // namespace zarn::norvo::xmlrpc::test
