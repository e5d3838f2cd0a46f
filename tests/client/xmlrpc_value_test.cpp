/*
 * Exercises the typed layer over raw XML-RPC values: named values that convert strictly, maps that
 * look up members by key, AddList for sending an array and ToRecords for reading one. A value
 * taken from a map carries its key as its name, and a failed conversion puts that name into the
 * error; list elements have no key and so no name. The last tests run array replies through the
 * real parser and check that each struct is decoded on its own.
 */
#include "xmlrpc/xmlrpc_value.h"

#include <utility>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <norvo/exception.h>

#include "decoder_builders.h"
#include "xmlrpc/wire/reply_parser.h"

namespace zarn::norvo::xmlrpc {
namespace {

using test::ErrorOf;
using test::MapOf;

// The lookup is case-sensitive, and the error quotes the key that was asked for. The value found
// is given the key as its name, which later conversion errors rely on.
TEST(XmlRpcMapTest, GetFindsExactKeysAndNamesTheMissingOne) {
    const XmlRpcMap map = MapOf({{"resultCode", Value::Int(0)}});
    EXPECT_EQ(map.Get("resultCode").ToInt(), 0);
    EXPECT_EQ(map.Get("resultCode").name, "resultCode");
    EXPECT_EQ(ErrorOf<Exception>([&] { map.Get("resultcode"); }),
              "Cannot find \"resultcode\" in the map.");
    EXPECT_EQ(map.size(), 1u);
}

// Upper case sorts before lower case, so "B" comes ahead of "a", and "a" comes ahead of the longer
// "ab".
TEST(XmlRpcMapTest, IteratesMembersInByteWiseKeyOrder) {
    const XmlRpcMap map = MapOf(
        {{"b", Value::Int(1)}, {"B", Value::Int(2)}, {"ab", Value::Int(3)}, {"a", Value::Int(4)}});
    std::vector<std::string> keys;
    for (const auto& [key, value] : map) {
        keys.push_back(key);
        EXPECT_EQ(value.name, key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "ab", "b"}));
}

// One conversion that must fail. The result of convert is discarded because only the exception
// matters, and libraryText is a fragment expected after the fixed start of the message.
struct ConversionCase {
    const char* what;
    Value value;
    std::function<void(const XmlRpcValue&)> convert;
    const char* libraryText;
};

// No conversion is attempted even where the value would fit: an i8 holding 5 is not an int, and an
// int 1 is not a bool. ToUInt64 reads text only, so the integer 5 is refused with "Not string".
TEST(XmlRpcValueTest, WrongTypesNameTheKeyAndNeverCoerce) {
    const std::vector<ConversionCase> cases = {
        {"string to int", Value::String("5"), [](auto& v) { v.ToInt(); }, "Not integer"},
        {"int to bool", Value::Int(1), [](auto& v) { v.ToBool(); }, "Not boolean"},
        {"int to double", Value::Int(1), [](auto& v) { v.ToDouble(); }, "Not double"},
        {"int to string", Value::Int(1), [](auto& v) { v.ToString(); }, "Not string"},
        {"i8 to int", Value::I8(5), [](auto& v) { v.ToInt(); }, "Not integer"},
        {"struct to list", Value::Struct(std::map<std::string, Value>()),
         [](auto& v) { v.ToList(); }, "Not array"},
        {"array to map", Value::Array(std::vector<Value>()), [](auto& v) { v.ToMap(); },
         "Not struct"},
        {"int to uint64", Value::Int(5), [](auto& v) { v.ToUInt64(); }, "Not string"},
    };
    for (const ConversionCase& c : cases) {
        const XmlRpcValue value(c.value, "lunIndex");
        const std::string message = ErrorOf<Exception>([&] { c.convert(value); });
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(message.rfind("Conversion error: name=lunIndex, what=", 0), 0u) << c.what;
        EXPECT_NE(message.find(c.libraryText), std::string::npos) << c.what << ": " << message;
        EXPECT_EQ(message.back(), '.') << c.what;
    }
}

TEST(XmlRpcValueTest, ScalarsConvertToTheirOwnTypes) {
    EXPECT_EQ(XmlRpcValue(Value::Int(-7), "k").ToInt(), -7);
    EXPECT_TRUE(XmlRpcValue(Value::Bool(true), "k").ToBool());
    EXPECT_DOUBLE_EQ(XmlRpcValue(Value::Double(1.5), "k").ToDouble(), 1.5);
    // The length is given explicitly because a plain literal would end at the zero byte; the byte
    // must survive the round trip.
    EXPECT_EQ(XmlRpcValue(Value::String(std::string("a\0b", 3)), "k").ToString(),
              std::string("a\0b", 3));
}

// Wrapping a default-constructed Value succeeds; the error comes with the first conversion and
// still names the key.
TEST(XmlRpcValueTest, AValueNeverSetIsAConversionError) {
    const XmlRpcValue unset(Value(), "poolID");
    EXPECT_EQ(ErrorOf<Exception>([&] {
                  unset.ToString();
              }).rfind("Conversion error: name=poolID, what=", 0),
              0u);
}

// Empty text gives 0 here, whereas ParseStoull throws for it. Otherwise the rules are the same:
// blanks are skipped and "42abc" stops at the a.
TEST(XmlRpcValueTest, ToUInt64ReadsDecimalTextAsStrtoullDoes) {
    const XmlRpcValue digits(Value::String("5"), "k");
    EXPECT_EQ(digits.ToUInt64(), 5u);
    EXPECT_EQ(XmlRpcValue(Value::String(""), "k").ToUInt64(), 0u);
    EXPECT_EQ(XmlRpcValue(Value::String("   42abc"), "k").ToUInt64(), 42u);
    EXPECT_EQ(XmlRpcValue(Value::String("18446744073709551615"), "k").ToUInt64(),
              18446744073709551615u);
    // These failures are standard exceptions without the key's name, unlike the errors for a wrong
    // type.
    EXPECT_THROW(XmlRpcValue(Value::String("abc"), "k").ToUInt64(), std::invalid_argument);
    EXPECT_THROW(XmlRpcValue(Value::String("18446744073709551616"), "k").ToUInt64(),
                 std::out_of_range);
}

// With no key to carry, an element reports its errors with an empty name; the name of the list is
// not passed down.
TEST(XmlRpcValueTest, ListElementsCarryNoName) {
    const XmlRpcValue array(Value::Array({Value::Int(1), Value::String("x")}), "lunTargetList");
    const std::vector<XmlRpcValue> list = array.ToList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].ToInt(), 1);
    EXPECT_EQ(list[1].name, "");
    EXPECT_EQ(
        ErrorOf<Exception>([&] { list[1].ToInt(); }).rfind("Conversion error: name=, what=", 0),
        0u);
}

TEST(XmlRpcValueTest, EmptyContainersConvertToEmptyResults) {
    EXPECT_TRUE(XmlRpcValue(Value::Array(std::vector<Value>()), "k").ToList().empty());
    EXPECT_TRUE(XmlRpcValue(Value::Struct(std::map<std::string, Value>()), "k").ToMap().empty());
}

// The name moves together with the value, so errors after an assignment refer to the new key.
TEST(XmlRpcValueTest, AssignmentReplacesTheWholeValue) {
    XmlRpcValue a(Value::Int(1), "a");
    const XmlRpcValue b(Value::String("two"), "b");
    a = b;
    EXPECT_EQ(a.ToString(), "two");
    EXPECT_EQ(a.name, "b");
    a = XmlRpcValue(Value::Bool(true), "c");
    EXPECT_TRUE(a.ToBool());
    // Growing to 100 elements without reserve makes the vector reallocate, so the values have to
    // survive being relocated.
    std::vector<XmlRpcValue> grown;
    for (int i = 0; i < 100; ++i) {
        grown.emplace_back(Value::Int(i), "");
    }
    EXPECT_EQ(grown[99].ToInt(), 99);
}

// The whole list becomes a single array parameter, not one parameter per element, and the names of
// the elements are not sent.
TEST(AddListTest, AppendsOneArrayParameterOrRefusesAnEmptyList) {
    RequestParams params;
    AddList(params, {XmlRpcValue(Value::Int(0), "dropped"), XmlRpcValue(Value::String("x"), "")});
    ASSERT_EQ(params.size(), 1u);
    const std::vector<XmlRpcValue> elements = XmlRpcValue(params[0], "").ToList();
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].ToInt(), 0);
    EXPECT_EQ(elements[0].name, "");
    EXPECT_EQ(ErrorOf<Exception>([&] { AddList(params, {}); }), "Empty list is not allowed.");
    // The refused call has added nothing, so the parameter from the first call is still the only
    // one.
    EXPECT_EQ(params.size(), 1u);
}

// --- Arrays of structs, as the list decoders walk them ---

using Members = std::vector<std::pair<std::string, int>>;

// What a decoder sees of one element: its members in key order, each named
// by its key.
Members Seen(const XmlRpcMap& map) {
    // Values must be integers, since ToInt throws for anything else. The check in the loop is an
    // EXPECT because an ASSERT can be used only in a function returning void.
    Members seen;
    for (const auto& [key, value] : map) {
        EXPECT_EQ(value.name, key);
        seen.emplace_back(key, value.ToInt());
    }
    return seen;
}

// Wraps the elements in a complete reply and parses it, so the records come from the real parser
// and not from hand-built values. ToRecords then applies Seen to each element in turn.
std::vector<Members> Walk(const std::string& elements) {
    const std::string xml = "<methodResponse><params><param><value><array><data>" + elements +
                            "</data></array></value></param></params></methodResponse>";
    const XmlRpcValue list(ParseReply("m", xml.data(), xml.size()), "lunList");
    return ToRecords(list, &Seen);
}

// Writes the members in the order given and keeps repeated keys, which a std::map could not
// express.
std::string Element(const Members& members) {
    std::string xml = "<value><struct>";
    for (const auto& [key, v] : members) {
        xml += "<member><name>" + key + "</name><value><int>" + std::to_string(v) +
               "</int></value></member>";
    }
    return xml + "</struct></value>";
}

// Nothing may carry over between neighbouring elements. A "c" in the second struct does not appear
// in the third, and an empty struct gives an empty map rather than the members before it. Members
// sent as b, a are seen as a, b. For a repeated key the last value wins: a = 1, a = 2 is seen as a
// = 2.
TEST(ToRecordsTest, EveryElementIsSeenAsItsOwnMap) {
    const std::vector<std::pair<std::vector<Members>, std::vector<Members>>> cases = {
        // elements as sent, elements as seen
        {{{{"a", 1}, {"b", 2}}, {{"a", 3}, {"b", 4}}},
         {{{"a", 1}, {"b", 2}}, {{"a", 3}, {"b", 4}}}},
        {{{{"a", 1}, {"b", 2}}, {{"a", 3}, {"c", 5}}, {{"a", 6}, {"b", 7}}},
         {{{"a", 1}, {"b", 2}}, {{"a", 3}, {"c", 5}}, {{"a", 6}, {"b", 7}}}},
        {{{{"b", 2}, {"a", 1}}, {{"a", 3}, {"b", 4}}},
         {{{"a", 1}, {"b", 2}}, {{"a", 3}, {"b", 4}}}},
        {{{{"a", 1}, {"a", 2}}, {{"a", 3}, {"a", 4}}}, {{{"a", 2}}, {{"a", 4}}}},
        {{{{"a", 1}}, {}, {{"a", 2}}, {{"a", 2}, {"b", 0}}},
         {{{"a", 1}}, {}, {{"a", 2}}, {{"a", 2}, {"b", 0}}}},
    };
    for (const auto& [sent, seen] : cases) {
        std::string xml;
        for (const Members& element : sent) {
            xml += Element(element);
        }
        EXPECT_EQ(Walk(xml), seen) << xml;
    }
}

// One element of the wrong type fails the whole walk, even after a good one. The name in the
// message is empty, not "lunList", because the failing value is the element.
TEST(ToRecordsTest, AnElementThatIsNoStructIsAConversionError) {
    EXPECT_EQ(ErrorOf<Exception>([] {
                  Walk(Element({{"a", 1}}) + "<value><int>5</int></value>");
              }),
              "Conversion error: name=, what=Not struct type.  See type() method.");
}

}  // namespace
}  // namespace zarn::norvo::xmlrpc
