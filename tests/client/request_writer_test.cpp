// The methodCall documents the client sends: read back by xmlrpc-c's own
// parser, an independent reader of XML-RPC, and checked for what must travel
// unchanged.

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <xmlrpc-c/base.h>

#include <norvo/exception.h>

#include "xmlrpc/request.h"
#include "xmlrpc/wire/request_writer.h"

namespace zarn::norvo::xmlrpc {
namespace {

// The parameters as xmlrpc-c reads them, or the reason it refuses.
class PeerReading {
  public:
    // env has to be initialised before the parse, which reports a refusal through it. method and
    // params are already null by their member initialisers when this body runs. After a refusal
    // only Ok() and env are meaningful: Method(), Param() and String() need a parsed call.
    explicit PeerReading(const std::string& xml) {
        xmlrpc_env_init(&env);
        xmlrpc_parse_call(&env, xml.data(), xml.size(), &method, &params);
    }
    // Hands back what the parse allocated: one reference on params and the method name. free()
    // accepts null, so only params needs the test, and the cast is there because free() takes a
    // non-const pointer.
    ~PeerReading() {
        if (params != nullptr) {
            xmlrpc_DECREF(params);
        }
        std::free(const_cast<char*>(method));
        xmlrpc_env_clean(&env);
    }
    // A copy would release params, the method name and env a second time.
    PeerReading(const PeerReading&) = delete;
    PeerReading& operator=(const PeerReading&) = delete;

    bool Ok() const { return env.fault_occurred == 0; }
    std::string Method() const { return method; }
    // Reading an item takes a new reference, which is dropped at once, so the result is borrowed:
    // it lives as long as params does and callers must not release it. i has to be the index of an
    // existing parameter.
    xmlrpc_value* Param(int i) {
        xmlrpc_value* item = nullptr;
        xmlrpc_array_read_item(&env, params, static_cast<unsigned int>(i), &item);
        xmlrpc_DECREF(item);  // still held by the array
        return item;
    }
    // Reads the text together with its length, so a NUL inside would not cut it short. The library
    // hands out its own allocation, which is freed once out holds a copy.
    std::string String(int i) {
        size_t length = 0;
        const char* text = nullptr;
        xmlrpc_read_string_lp(&env, Param(i), &length, &text);
        std::string out(text, length);
        std::free(const_cast<char*>(text));
        return out;
    }

    // Shared by the parse and the later reads. A fault set by one of them stays here, so a test
    // can check once after its last read.
    xmlrpc_env env;
    const char* method = nullptr;
    xmlrpc_value* params = nullptr;
};

TEST(RequestWriterTest, EveryTypeIsReadBackByAnIndependentParser) {
    RequestParams params;
    // Spelled as a difference because 2147483648 does not fit an int and so could not be negated
    // as one.
    params.add(Int(-2147483647 - 1));
    params.add(Boolean(true));
    params.add(Double(-1.5));
    params.add(String("a<b>&c\t\n\"' caf\xc3\xa9 \xe2\x82\xac"));
    AddList(params, {XmlRpcValue(Int(0), ""), XmlRpcValue(String("x"), "")});
    PeerReading peer(WriteCall("zarnRemoteAPI.test", params));
    ASSERT_TRUE(peer.Ok()) << peer.env.fault_string;
    EXPECT_EQ(peer.Method(), "zarnRemoteAPI.test");
    EXPECT_EQ(xmlrpc_array_size(&peer.env, peer.params), 5);
    int i = 0;
    xmlrpc_read_int(&peer.env, peer.Param(0), &i);
    EXPECT_EQ(i, -2147483647 - 1);
    xmlrpc_bool b = 0;
    xmlrpc_read_bool(&peer.env, peer.Param(1), &b);
    EXPECT_TRUE(b);
    double d = 0;
    xmlrpc_read_double(&peer.env, peer.Param(2), &d);
    EXPECT_EQ(d, -1.5);
    EXPECT_EQ(peer.String(3), "a<b>&c\t\n\"' caf\xc3\xa9 \xe2\x82\xac");
    EXPECT_EQ(xmlrpc_array_size(&peer.env, peer.Param(4)), 2);
    EXPECT_FALSE(peer.env.fault_occurred) << peer.env.fault_string;
}

// XML-RPC knows no exponent: the shortest positional digits that read back
// as the same double under correct rounding.
TEST(RequestWriterTest, DoublesKeepTheirFullValue) {
    const std::vector<double> values = {
        0.1,     1.0 / 3, 9.313225746154785e-10, 1e300,
        5e-324,  -0.0,    10.000000000931323,    1.7976931348623157e308,
        2.5e-16, 1e22};
    for (const double v : values) {
        RequestParams params;
        params.add(Double(v));
        const std::string xml = WriteCall("m", params);
        const size_t start = xml.find("<double>") + 8;
        const std::string digits = xml.substr(start, xml.find("</double>") - start);
        EXPECT_EQ(digits.find_first_of("eE"), std::string::npos) << digits;
        EXPECT_EQ(std::strtod(digits.c_str(), nullptr), v) << digits;
        // -0.0 compares equal to 0.0, so a lost sign would pass the comparison above.
        EXPECT_EQ(std::signbit(std::strtod(digits.c_str(), nullptr)), std::signbit(v)) << digits;
    }
}

// A raw carriage return would reach the service as a line feed.
TEST(RequestWriterTest, CarriageReturnsTravelAsReferences) {
    RequestParams params;
    params.add(String("a\rb"));
    EXPECT_NE(WriteCall("m", params).find("<string>a&#13;b</string>"), std::string::npos);
}

TEST(RequestWriterTest, WhatCannotTravelIsRefused) {
    // \xff occurs in no UTF-8 sequence, \xc3 lacks its second byte, e0 80 80 is an overlong form
    // and ed bf bf a surrogate. The next two are well-formed UTF-8: f4 8f bf bf is U+10FFFF, and
    // ef bf be is U+FFFE, which XML excludes.
    const std::vector<std::pair<Value, std::string>> cases = {
        {String("\xff"), "parameter 2 is not valid UTF-8"},
        {String("a\xc3"), "parameter 2 is not valid UTF-8"},
        {String("\xe0\x80\x80"), "parameter 2 is not valid UTF-8"},
        {String("\xed\xbf\xbf"), "parameter 2 is not valid UTF-8"},
        {String("\xf4\x8f\xbf\xbf"),
         "parameter 2 holds a character outside the Basic Multilingual Plane"},
        {String("\xef\xbf\xbe"), "parameter 2 holds a character that XML cannot carry"},
        {String(std::string("\0", 1)), "parameter 2 holds a character that XML cannot carry"},
        {String("\x1b[0m"), "parameter 2 holds a character that XML cannot carry"},
        {Double(std::numeric_limits<double>::quiet_NaN()), "parameter 2 is not a finite number"},
        {Double(-std::numeric_limits<double>::infinity()), "parameter 2 is not a finite number"},
    };
    for (const auto& [value, text] : cases) {
        RequestParams params;
        // A valid first parameter puts the bad one second, which shows that the messages count
        // from 1.
        params.add(Int(1));
        params.add(value);
        try {
            WriteCall("zarnRemoteAPI.login", params);
            ADD_FAILURE() << text << ": accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot send zarnRemoteAPI.login: " + text + ".");
        }
    }
}

}  // namespace
}  // namespace zarn::norvo::xmlrpc
