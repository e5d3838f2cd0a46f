#include "xmlrpc/xmlrpc_value.h"

#include <cstdlib>
#include <new>
#include <utility>

#include <xmlrpc-c/base.h>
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

// The conversions read through xmlrpc-c's C interface once the type is known
// to match: the C++ wrappers copy the value's handle on every step, and each
// copy takes the value's lock. Whatever does not match, or fails, goes the
// wrappers' way, so every error keeps the library's own words.
class Env {
  public:
    Env() { xmlrpc_env_init(&env); }
    ~Env() { xmlrpc_env_clean(&env); }
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;

    xmlrpc_env* get() { return &env; }
    bool Failed() const { return env.fault_occurred != 0; }

  private:
    xmlrpc_env env;
};

// One reference handed out by xmlrpc-c's C interface, given back unless
// released to an XmlRpcValue that took it over.
class Reference {
  public:
    explicit Reference(xmlrpc_value* v) : owned(v) {}
    ~Reference() {
        if (owned != nullptr) {
            xmlrpc_DECREF(owned);
        }
    }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    xmlrpc_value* get() const { return owned; }
    void Release() { owned = nullptr; }

  private:
    xmlrpc_value* owned;
};

// The C value behind `v` when it holds the type, else null.
xmlrpc_value* Typed(const xmlrpc_c::value& v, xmlrpc_type type) {
    xmlrpc_value* const c = v.cValueP;
    return c != nullptr && xmlrpc_value_type(c) == type ? c : nullptr;
}

// A string value's bytes; false when xmlrpc-c refuses to give them.
bool ReadString(Env& env, xmlrpc_value* c, std::string& out) {
    size_t length = 0;
    const char* text = nullptr;
    xmlrpc_read_string_lp(env.get(), c, &length, &text);
    if (env.Failed()) {
        return false;
    }
    out.assign(text, length);
    std::free(const_cast<char*>(text));
    return true;
}

}  // namespace

XmlRpcValue::XmlRpcValue(const xmlrpc_c::value& v, std::string key)
    : value(v), name(std::move(key)) {}

XmlRpcValue::XmlRpcValue(xmlrpc_value* owned, std::string key) : name(std::move(key)) {
    // The handle starts empty and takes the reference over, where its own
    // constructor would take one more.
    value.cValueP = owned;
}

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
    if (xmlrpc_value* const c = Typed(value, XMLRPC_TYPE_INT)) {
        Env env;
        int v = 0;
        xmlrpc_read_int(env.get(), c, &v);
        if (!env.Failed()) {
            return static_cast<int32_t>(v);
        }
    }
    return Convert(*this, [this] { return static_cast<int32_t>(xmlrpc_c::value_int(value)); });
}

bool XmlRpcValue::ToBool() const {
    if (xmlrpc_value* const c = Typed(value, XMLRPC_TYPE_BOOL)) {
        Env env;
        xmlrpc_bool v = 0;
        xmlrpc_read_bool(env.get(), c, &v);
        if (!env.Failed()) {
            return v != 0;
        }
    }
    return Convert(*this, [this] { return static_cast<bool>(xmlrpc_c::value_boolean(value)); });
}

double XmlRpcValue::ToDouble() const {
    if (xmlrpc_value* const c = Typed(value, XMLRPC_TYPE_DOUBLE)) {
        Env env;
        double v = 0.0;
        xmlrpc_read_double(env.get(), c, &v);
        if (!env.Failed()) {
            return v;
        }
    }
    return Convert(*this, [this] { return static_cast<double>(xmlrpc_c::value_double(value)); });
}

std::string XmlRpcValue::ToString() const {
    if (xmlrpc_value* const c = Typed(value, XMLRPC_TYPE_STRING)) {
        Env env;
        std::string text;
        if (ReadString(env, c, text)) {
            return text;
        }
    }
    return Convert(*this, [this] { return xmlrpc_c::value_string(value).cvalue(); });
}

uint64_t XmlRpcValue::ToUInt64() const {
    const std::string text = ToString();
    return text.empty() ? 0 : ParseStoull(text);
}

std::vector<XmlRpcValue> XmlRpcValue::ToList() const {
    if (xmlrpc_value* const array = Typed(value, XMLRPC_TYPE_ARRAY)) {
        Env env;
        const int size = xmlrpc_array_size(env.get(), array);
        std::vector<XmlRpcValue> list;
        list.reserve(env.Failed() ? 0 : static_cast<size_t>(size));
        for (int i = 0; i < size && !env.Failed(); ++i) {
            xmlrpc_value* elementValue = nullptr;
            xmlrpc_array_read_item(env.get(), array, static_cast<unsigned int>(i), &elementValue);
            if (!env.Failed()) {
                Reference element(elementValue);
                list.emplace_back(element.get(), std::string());
                element.Release();
            }
        }
        if (!env.Failed()) {
            return list;
        }
    }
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
    if (xmlrpc_value* const members = Typed(value, XMLRPC_TYPE_STRUCT)) {
        Env env;
        const int size = xmlrpc_struct_size(env.get(), members);
        XmlRpcMap map;
        for (int i = 0; i < size && !env.Failed(); ++i) {
            xmlrpc_value* keyValue = nullptr;
            xmlrpc_value* memberValue = nullptr;
            xmlrpc_struct_read_member(env.get(), members, static_cast<unsigned int>(i), &keyValue,
                                      &memberValue);
            if (env.Failed()) {
                break;
            }
            const Reference key(keyValue);
            Reference member(memberValue);
            std::string keyText;
            if (ReadString(env, key.get(), keyText)) {
                std::string memberName = keyText;
                // A repeated key keeps its first member, as a std::map insert does.
                if (map.try_emplace(std::move(keyText), member.get(), std::move(memberName))
                        .second) {
                    member.Release();
                }
            }
        }
        if (!env.Failed()) {
            return map;
        }
    }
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
