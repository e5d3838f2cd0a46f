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

void XmlRpcValue::ExpectList() const {
    Expect(*this, ValueType::Array);
}

uint32_t XmlRpcValue::ListSize() const {
    ExpectList();
    return value.Count();
}

std::vector<XmlRpcValue> XmlRpcValue::ToList() const {
    Expect(*this, ValueType::Array);
    std::vector<XmlRpcValue> list;
    list.reserve(value.Count());
    const Document& doc = *value.DocumentOf();
    for (uint32_t i = doc.nodes[value.NodeIndex()].first; i != kNoNode; i = doc.nodes[i].next) {
        list.emplace_back(value, std::string()).value.Rebind(i);
    }
    return list;
}

namespace {

// Adds the members of the struct `s` to the empty `map`, in byte-wise key
// order; a repeated member: the last one wins. When `slots` is given, it
// receives each member's entry in the order of the reply.
void FillMap(const Value& s, XmlRpcMap& map, std::vector<XmlRpcMap::iterator>* slots) {
    const Document& doc = *s.DocumentOf();
    for (uint32_t i = doc.nodes[s.NodeIndex()].first; i != kNoNode; i = doc.nodes[i].next) {
        const std::string_view key = doc.KeyOf(doc.nodes[i]);
        // Replies list members in key order, so the end is the usual place;
        // an entry already there is a repeated member, and the last one wins.
        const auto it = map.try_emplace(map.end(), std::string(key), s, std::string(key));
        it->second.value.Rebind(i);
        if (slots != nullptr) {
            slots->push_back(it);
        }
    }
}

}  // namespace

XmlRpcMap XmlRpcValue::ToMap() const {
    Expect(*this, ValueType::Struct);
    XmlRpcMap map;
    FillMap(value, map, nullptr);
    return map;
}

StructList::StructList(const XmlRpcValue& list) : array(list.value) {
    Expect(list, ValueType::Array);
    next = array.DocumentOf()->nodes[array.NodeIndex()].first;
}

const XmlRpcMap& StructList::Next() {
    const Document& doc    = *array.DocumentOf();
    const uint32_t element = next;
    next                   = doc.nodes[element].next;
    if (doc.nodes[element].type != ValueType::Struct) {
        XmlRpcValue named(array, std::string());
        named.value.Rebind(element);
        static_cast<void>(named.ToMap());  // throws the struct conversion error
    }
    const Node& members = doc.nodes[element];
    bool same           = members.count == slots.size();
    size_t k            = 0;
    for (uint32_t i = members.first; same && i != kNoNode; i = doc.nodes[i].next, ++k) {
        same = doc.KeyOf(doc.nodes[i]) == slots[k]->first;
    }
    if (same) {
        k = 0;
        for (uint32_t i = members.first; i != kNoNode; i = doc.nodes[i].next, ++k) {
            slots[k]->second.value.Rebind(i);
        }
        return map;
    }
    map.clear();
    slots.clear();
    Value s = array;
    s.Rebind(element);
    FillMap(s, map, &slots);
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
