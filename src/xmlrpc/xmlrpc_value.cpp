#include "xmlrpc/xmlrpc_value.h"

#include <new>
#include <utility>

#include <boost/format.hpp>
#include <xmlrpc-c/girerr.hpp>

#include <norvo/exception.h>

#include "xmlrpc/text_numbers.h"

namespace zarn::norvo::xmlrpc {

namespace {

// Runs one typed extraction of xmlrpc-c and turns the library's own error,
// and only that, into our conversion error naming the key.
template <class Extract>
auto Convert(const XmlRpcValue& v, Extract extract) -> decltype(extract()) {
    try {
        return extract();
    } catch (const girerr::error& e) {
        throw Exception(
            (boost::format("Conversion error: name=%1%, what=%2%.") % v.name % e.what()).str());
    }
}

}  // namespace

XmlRpcValue::XmlRpcValue(const xmlrpc_c::value& v, std::string key)
    : value(v), name(std::move(key)) {}

XmlRpcValue::XmlRpcValue(XmlRpcValue&& other) noexcept
    : value(other.value), name(std::move(other.name)) {}

XmlRpcValue& XmlRpcValue::operator=(const XmlRpcValue& other) {
    if (this != &other) {
        // Copying the handle only takes a reference and cannot fail.
        value.~value();
        new (&value) xmlrpc_c::value(other.value);
        name = other.name;
    }
    return *this;
}

XmlRpcValue& XmlRpcValue::operator=(XmlRpcValue&& other) noexcept {
    if (this != &other) {
        value.~value();
        new (&value) xmlrpc_c::value(other.value);
        name = std::move(other.name);
    }
    return *this;
}

int32_t XmlRpcValue::ToInt() const {
    return Convert(*this, [this] { return static_cast<int32_t>(xmlrpc_c::value_int(value)); });
}

bool XmlRpcValue::ToBool() const {
    return Convert(*this, [this] { return static_cast<bool>(xmlrpc_c::value_boolean(value)); });
}

double XmlRpcValue::ToDouble() const {
    return Convert(*this, [this] { return static_cast<double>(xmlrpc_c::value_double(value)); });
}

std::string XmlRpcValue::ToString() const {
    return Convert(*this, [this] { return xmlrpc_c::value_string(value).cvalue(); });
}

uint64_t XmlRpcValue::ToUInt64() const {
    const std::string text = ToString();
    return text.empty() ? 0 : ParseStoull(text);
}

std::vector<XmlRpcValue> XmlRpcValue::ToList() const {
    const xmlrpc_c::carray elements =
        Convert(*this, [this] { return xmlrpc_c::value_array(value).vectorValueValue(); });
    std::vector<XmlRpcValue> list;
    list.reserve(elements.size());
    for (const xmlrpc_c::value& element : elements) {
        list.emplace_back(element, std::string());
    }
    return list;
}

XmlRpcMap XmlRpcValue::ToMap() const {
    const xmlrpc_c::cstruct members =
        Convert(*this, [this] { return xmlrpc_c::value_struct(value).cvalue(); });
    XmlRpcMap map;
    for (const auto& [key, member] : members) {
        map.emplace_hint(map.end(), key, XmlRpcValue(member, key));
    }
    return map;
}

const XmlRpcValue& XmlRpcMap::Get(const std::string& key) const {
    const auto it = find(key);
    if (it == end()) {
        throw Exception("Cannot find \"" + key + "\" in the map.");
    }
    return it->second;
}

XmlRpcResponse::XmlRpcResponse(const xmlrpc_c::value& reply)
    : XmlRpcMap(XmlRpcValue(reply, std::string()).ToMap()) {}

void AddList(RequestParams& params, const std::vector<XmlRpcValue>& list) {
    if (list.empty()) {
        throw Exception("Empty list is not allowed.");
    }
    xmlrpc_c::carray elements;
    elements.reserve(list.size());
    for (const XmlRpcValue& element : list) {
        elements.push_back(element.value);
    }
    params.add(xmlrpc_c::value_array(elements));
}

}  // namespace zarn::norvo::xmlrpc
