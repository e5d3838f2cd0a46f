#include "xmlrpc/xmlrpc_value.h"

#include <boost/format.hpp>

#include <norvo/exception.h>

#include "xmlrpc/text_numbers.h"

namespace zarn::norvo::xmlrpc {

namespace {

// The texts after "what=" are those callers have always read.
const char* TypeText(ValueType wanted) {
    switch (wanted) {
        case ValueType::Int:
            return "Not integer type.  See type() method";
        case ValueType::Bool:
            return "Not boolean type.  See type() method";
        case ValueType::Double:
            return "Not double type.  See type() method";
        case ValueType::String:
            return "Not string type.  See type() method";
        case ValueType::Array:
            return "Not array type.  See type() method";
        default:
            return "Not struct type.  See type() method";
    }
}

// Throws the conversion error unless `v` holds the `wanted` type.
void Expect(const XmlRpcValue& v, ValueType wanted) {
    const ValueType actual = v.value.Type();
    if (actual == wanted) {
        return;
    }
    const char* const text =
        actual == ValueType::Unset ? "Value has not been instantiated" : TypeText(wanted);
    throw Exception((boost::format("Conversion error: name=%1%, what=%2%.") % v.name % text).str());
}

}  // namespace

int32_t XmlRpcValue::ToInt() const {
    Expect(*this, ValueType::Int);
    return static_cast<int32_t>(value.Integer());
}

bool XmlRpcValue::ToBool() const {
    Expect(*this, ValueType::Bool);
    return value.Integer() != 0;
}

double XmlRpcValue::ToDouble() const {
    Expect(*this, ValueType::Double);
    return value.Real();
}

std::string XmlRpcValue::ToString() const {
    Expect(*this, ValueType::String);
    return std::string(value.Text());
}

uint64_t XmlRpcValue::ToUInt64() const {
    const std::string text = ToString();
    return text.empty() ? 0 : ParseStoull(text);
}

std::vector<XmlRpcValue> XmlRpcValue::ToList() const {
    Expect(*this, ValueType::Array);
    std::vector<XmlRpcValue> list;
    list.reserve(value.Count());
    value.ForEachChild([&list](std::string_view, const Value& element) {
        list.emplace_back(element, std::string());
    });
    return list;
}

XmlRpcMap XmlRpcValue::ToMap() const {
    Expect(*this, ValueType::Struct);
    XmlRpcMap map;
    value.ForEachChild([&map](std::string_view key, const Value& member) {
        std::string text(key);
        // A repeated member: the last one wins.
        const auto [it, inserted] = map.try_emplace(text, member, text);
        if (!inserted) {
            it->second.value = member;
        }
    });
    return map;
}

const XmlRpcValue& XmlRpcMap::Get(const std::string& key) const {
    const auto it = find(key);
    if (it == end()) {
        throw Exception("Cannot find \"" + key + "\" in the map.");
    }
    return it->second;
}

XmlRpcResponse::XmlRpcResponse(const Value& reply)
    : XmlRpcMap(XmlRpcValue(reply, std::string()).ToMap()) {}

void AddList(RequestParams& params, const std::vector<XmlRpcValue>& list) {
    if (list.empty()) {
        throw Exception("Empty list is not allowed.");
    }
    std::vector<Value> elements;
    elements.reserve(list.size());
    for (const XmlRpcValue& element : list) {
        elements.push_back(element.value);
    }
    params.add(Value::Array(elements));
}

}  // namespace zarn::norvo::xmlrpc
