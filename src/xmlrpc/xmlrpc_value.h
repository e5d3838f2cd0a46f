#pragma once

// The layer between the values of a reply and the records: every value
// remembers the struct key it came from, so that a conversion error names
// the key.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "xmlrpc/wire/value.h"

namespace zarn::norvo::xmlrpc {

class XmlRpcMap;

// One value of a reply and the key it was read under (empty for array
// elements and for values built by the caller). Copies share the value.
class XmlRpcValue {
  public:
    XmlRpcValue(Value v, std::string key) : value(std::move(v)), name(std::move(key)) {}

    // Each throws Exception "Conversion error: name=<name>, what=<type
    // text>." when the value is not of the XML-RPC type named.
    int32_t ToInt() const;                    // int
    bool ToBool() const;                      // boolean
    double ToDouble() const;                  // double
    std::string ToString() const;             // string
    std::vector<XmlRpcValue> ToList() const;  // array; elements carry no name
    XmlRpcMap ToMap() const;                  // struct; each entry named by its key

    // Visits the elements of an array as ToList gives them (with its error
    // for another type), one handle re-pointed from element to element: a
    // list of a million empty values costs no list of a million handles.
    template <class Visit>
    void ForEachElement(Visit visit) const {
        ExpectList();
        XmlRpcValue element(value, std::string());
        for (ChildCursor child(value); !child.AtEnd(); child.Next()) {
            element.value.Rebind(child.Node());
            visit(static_cast<const XmlRpcValue&>(element));
        }
    }
    // The element count of an array; throws ToList's error for another type.
    uint32_t ListSize() const;

    // A string holding an unsigned decimal number, parsed as strtoull does;
    // the empty text gives 0. Throws std::invalid_argument "invalid stoull
    // argument" or std::out_of_range "stoull argument out of range".
    uint64_t ToUInt64() const;

    Value value;
    std::string name;

  private:
    void ExpectList() const;
};

// Members of a struct in byte-wise key order. Lookups never insert.
class XmlRpcMap : public std::map<std::string, XmlRpcValue> {
  public:
    XmlRpcMap()                            = default;
    XmlRpcMap(const XmlRpcMap&)            = default;
    XmlRpcMap(XmlRpcMap&&)                 = default;
    XmlRpcMap& operator=(const XmlRpcMap&) = default;
    XmlRpcMap& operator=(XmlRpcMap&&)      = default;
    virtual ~XmlRpcMap()                   = default;

    // Throws Exception "Cannot find \"<key>\" in the map." when absent.
    const XmlRpcValue& Get(const std::string& key) const;
    bool Has(const std::string& key) const { return find(key) != end(); }
};

// The struct that a call returned.
class XmlRpcResponse : public XmlRpcMap {
  public:
    // `reply` must be a struct; the caller checks the type first.
    explicit XmlRpcResponse(const Value& reply);
};

// The parameters of one request, in the order the method expects them.
class RequestParams : public std::vector<Value> {
  public:
    void add(Value v) { push_back(std::move(v)); }
};

// Appends the values as one array parameter. Throws Exception "Empty list is
// not allowed." for an empty sequence, appending nothing.
void AddList(RequestParams& params, const std::vector<XmlRpcValue>& list);

// The structs of an array one after another, each as an XmlRpcMap. The
// elements of a list share their keys, so one map serves them all: when a
// struct has the same keys in the same order as the one before, only the
// values of the map are re-pointed, and no map is built or freed per element.
class StructList {
  public:
    // Throws the conversion error of ToList when `array` is no array.
    explicit StructList(const XmlRpcValue& array);

    uint32_t Size() const { return array.Count(); }
    bool AtEnd() const { return elements.AtEnd(); }
    // The members of the next element, as ToMap gives them (and with its
    // error when the element is no struct); valid until the next call.
    const XmlRpcMap& Next();

  private:
    Value array;
    ChildCursor elements;  // at the next element
    XmlRpcMap map;
    // The map's entries in the order of the last struct's members.
    std::vector<XmlRpcMap::iterator> slots;
};

// Decodes an array of structs, element by element in array order.
template <class Record, class Decode>
std::vector<Record> ToRecords(const XmlRpcValue& array, Decode decode) {
    StructList elements(array);
    std::vector<Record> records;
    records.reserve(elements.Size());
    while (!elements.AtEnd()) {
        records.push_back(decode(elements.Next()));
    }
    return records;
}

template <class Record>
std::vector<Record> ToRecords(const XmlRpcValue& array, Record (*decode)(const XmlRpcMap&)) {
    return ToRecords<Record, Record (*)(const XmlRpcMap&)>(array, decode);
}

}  // namespace zarn::norvo::xmlrpc
