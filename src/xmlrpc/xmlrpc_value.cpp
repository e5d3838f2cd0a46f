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
    for (ChildCursor child(value); !child.AtEnd(); child.Next()) {
        list.emplace_back(value, std::string()).value.Rebind(child.Node());
    }
    return list;
}

namespace {

// Adds the members of the struct `s` to the empty `map`, in byte-wise key
// order; a repeated member: the last one wins. When `slots` is given, it
// receives each member's entry in the order of the reply.
void FillMap(const Value& s, XmlRpcMap& map, std::vector<XmlRpcMap::iterator>* slots) {
    for (ChildCursor member(s); !member.AtEnd(); member.Next()) {
        const std::string_view key = member.Key();
        // Replies list members in key order, so the end is the usual place;
        // an entry already there is a repeated member, and the last one wins.
        const auto it = map.try_emplace(map.end(), std::string(key), s, std::string(key));
        it->second.value.Rebind(member.Node());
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

StructList::StructList(const XmlRpcValue& list)
    : array(list.value), elements((Expect(list, ValueType::Array), ChildCursor(list.value))) {}

const XmlRpcMap& StructList::Next() {
    const ChildCursor element = elements;
    elements.Next();
    if (element.Type() != ValueType::Struct) {
        XmlRpcValue named(array, std::string());
        named.value.Rebind(element.Node());
        static_cast<void>(named.ToMap());  // throws the struct conversion error
    }
    bool same = element.Count() == slots.size();
    size_t k  = 0;
    for (ChildCursor member = element.Children(); same && !member.AtEnd(); member.Next(), ++k) {
        same = member.Key() == slots[k]->first;
    }
    if (same) {
        k = 0;
        for (ChildCursor member = element.Children(); !member.AtEnd(); member.Next(), ++k) {
            slots[k]->second.value.Rebind(member.Node());
        }
        return map;
    }
    map.clear();
    slots.clear();
    Value s = array;
    s.Rebind(element.Node());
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
