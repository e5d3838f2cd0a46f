/*
 * Checks the XML-RPC reply reader by feeding it hand-written bodies and comparing either a dump of
 * the value it built or the error it threw. Small builders wrap a fragment in the envelope of a
 * good reply or of a fault, and tables of cases run through them. ParseReply takes a whole body,
 * with an optional chunk size, while ReplyParser is driven by hand as Feed, then Finish, then
 * Result. Later tests push size and depth to their limits, and the last one builds a Document
 * directly, without parsing.
 */
#include "xmlrpc/wire/reply_parser.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <norvo/exception.h>

#include "support/value_dump.h"
#include "xmlrpc/xmlrpc_value.h"

namespace zarn::norvo::xmlrpc {
namespace {

// The fragment goes in as it stands, with no escaping, so a case can pass markup, raw bytes or
// broken tags. The declaration says UTF-8, so a reply in another encoding has to spell out its own
// envelope.
std::string Reply(const std::string& value) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<methodResponse><params><param><value>" +
           value + "</value></param></params></methodResponse>\n";
}

// Takes the struct's members as markup, so a case can leave one out, give one the wrong type or
// change their order.
std::string Fault(const std::string& members) {
    return "<methodResponse><fault><value><struct>" + members +
           "</struct></value></fault></methodResponse>";
}

std::string Repeat(const std::string& piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// Errors from ParseReply pass straight through to the caller; Refusal and the chunked test below
// rely on that.
std::string Parsed(const std::string& body, size_t chunk = 0) {
    return Dump(ParseReply("m", body.data(), body.size(), chunk));
}

// The message of the refusal, or how the reply was read.
std::string Refusal(const std::string& body) {
    try {
        // An accepted body is returned as text instead of failing here. The caller's search for
        // the expected message then fails, and its output shows what the reply was read as.
        return "accepted: " + Parsed(body);
    } catch (const XmlRpcError& e) {
        // A fault is thrown as the same exception type, so the reason is checked to keep a fault
        // from passing as a malformed reply.
        EXPECT_EQ(e.reason, XmlRpcError::Reason::MalformedReply) << e.what();
        return e.what();
    }
}

struct Accepted {
    const char* value;  // inside <value>
    const char* dump;
};

TEST(ReplyParserTest, ReadsEveryTypeAsTheLibraryDoes) {
    // The numbers sit on the edges: -2147483648 is the lowest 32-bit int, 300 does not fit in one
    // byte and -70000 does not fit in two, so the i1 and i2 names set no narrower range. A double
    // may start with a space, which an int may not (see the refusals below). Base64 text keeps its
    // line break in the dump, and struct members come out in the order of the reply, b before a.
    const Accepted cases[] = {
        {"<int>5</int>", "int 5"},
        {"<i4>-2147483648</i4>", "int -2147483648"},
        {"<int>+7</int>", "int 7"},
        // The one-byte and two-byte names of other XML-RPC peers: ints all the same.
        {"<i1>300</i1>", "int 300"},
        {"<i2>-70000</i2>", "int -70000"},
        {"<ex:i1>1</ex:i1>", "int 1"},
        {"<ex:i2>2</ex:i2>", "int 2"},
        {"<i8>-9223372036854775808</i8>", "i8 -9223372036854775808"},
        {"<ex:i8>5</ex:i8>", "i8 5"},
        {"<boolean>1</boolean>", "bool 1"},
        {"<double>-1.5</double>", "double -1.5"},
        {"<double> 100</double>", "double 100"},
        {"<double>1e5</double>", "double 100000"},
        {"<string>a &amp; b &lt; c</string>", "string 'a & b < c'"},
        {"untyped", "string 'untyped'"},
        {"", "string ''"},
        {"<string/>", "string ''"},
        {"<dateTime.iso8601>20240102T03:04:05</dateTime.iso8601>", "dateTime '20240102T03:04:05'"},
        {"<base64>aGVs\nbG8=</base64>", "base64 'aGVs\nbG8='"},
        {"<nil/>", "nil"},
        {"<ex:nil/>", "nil"},
        {"<array><data><value>1</value><value><int>2</int></value></data></array>",
         "[string '1', int 2]"},
        {"<array><data/></array>", "[]"},
        {"<struct/>", "{}"},
        // Comments, CDATA and the white space around a typed value mean nothing.
        {" <!-- c --> <string><![CDATA[<x> & y]]></string> ", "string '<x> & y'"},
        {"<array> <data>\n<value>1</value> </data> </array>", "[string '1']"},
        // Name and value of a member in either order.
        {"<struct><member><value><int>1</int></value><name>b</name></member>"
         "<member><name>a</name><value/></member></struct>",
         "{b: int 1, a: string ''}"},
        // A carriage return written as a reference is kept.
        {"<string>a&#13;b</string>", "string 'a\rb'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Parsed(Reply(c.value)), c.dump) << c.value;
    }
}

TEST(ReplyParserTest, ReadsTheDeclaredLatin1Encoding) {
    // Written out in full because Reply would declare UTF-8. The Latin-1 byte E9 is U+00E9, which
    // becomes the two bytes C3 A9 in the UTF-8 result.
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><methodResponse><params><param>"
        "<value>caf\xe9</value></param></params></methodResponse>";
    EXPECT_EQ(Parsed(body), "string 'caf\xc3\xa9'");
}

TEST(ReplyParserTest, RepeatedMemberTheLastOneWins) {
    const std::string body = Reply(
        "<struct><member><name>b</name><value><int>1</int></value></member>"
        "<member><name>a</name><value><int>2</int></value></member>"
        "<member><name>b</name><value><int>3</int></value></member></struct>");
    // Goes through the public map, not the dump, because lookup by name is what counts here: b is
    // given as 1 and then 3, so the map has two entries and b reads 3.
    const XmlRpcMap map = XmlRpcValue(ParseReply("m", body.data(), body.size()), "").ToMap();
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.Get("b").ToInt(), 3);
    EXPECT_EQ(map.Get("a").ToInt(), 2);
}

// The body is a std::string because most cases are put together by the builders. Only a part of
// the message is compared, so these tables do not pin line and column.
struct Refused {
    std::string body;
    const char* part;  // of the message
};

TEST(ReplyParserTest, RefusesWhatTheLibraryRefuses) {
    // Limits worth knowing when editing: 309 nines are nearly 1e309, above the largest double of
    // about 1.8e308; 2147483648 is one more than the largest 32-bit int; U+10000 is the first
    // character outside the Basic Multilingual Plane. The last case nests 64 arrays inside the
    // value that Reply already opens, which makes 65 levels, one too many.
    const Refused cases[] = {
        {"<methodResponse><params>", "not valid XML"},
        {Reply("<string>\xd6\xc6</string>"), "not valid XML"},
        {"", "not valid XML"},
        {"\xef\xbb\xbf" + Reply("1"), "byte order mark"},
        {"<methodCall/>", "must consist of a <methodResponse> element"},
        {"<methodResponse><params></params></methodResponse>", "it should have 1"},
        {"<methodResponse><params><param><value>1</value></param><param><value>2</value>"
         "</param></params></methodResponse>",
         "it should have 1"},
        {"<methodResponse><value>1</value></methodResponse>", "must contain <params> or <fault>"},
        {Reply("<foo/>"), "unknown value type"},
        {Reply("<string>a</string><string>b</string>"), "more than one child element"},
        {Reply("<string><b/></string>"), "it should have none"},
        {Reply("<array><data/><data/></array>"), "more than one child"},
        {Reply("<array/>"), "it should have 1"},
        {Reply("<struct><member><value>1</value></member></struct>"),
         "only one <name> and one <value>"},
        {Reply("<struct><value>1</value></struct>"), "only <member> makes sense"},
        {Reply("<int>1x</int>"), "non-numerical junk"},
        {Reply("<int> 1</int>"), "starts with white space"},
        {Reply("<int>2147483648</int>"), "outside the range"},
        {Reply("<i8>12x</i8>"), "non-numerical junk"},
        {Reply("<boolean>true</boolean>"), "either '0' or '1'"},
        {Reply("<double>1,5</double>"), "not a valid floating point number"},
        {Reply("<double>" + Repeat("9", 309) + "</double>"), "out of range"},
        {Reply("<dateTime.iso8601>20240102T03:04</dateTime.iso8601>"), "not of any form"},
        {Reply("<dateTime.iso8601>20241302T03:04:05</dateTime.iso8601>"), "out of its range"},
        {Reply("<base64>QUJ</base64>"), "incorrect Base64 padding"},
        {Reply("<base64>====</base64>"), "malformed Base64 data"},
        {Reply("<string>\xf0\x9f\x98\x80</string>"), "outside the Basic Multilingual Plane"},
        {Reply("&#x10000;"), "outside the Basic Multilingual Plane"},
        {Fault("<member><name>faultCode</name><value><int>1</int></value></member>"),
         "no member 'faultString'"},
        {Fault("<member><name>faultCode</name><value>1</value></member>"
               "<member><name>faultString</name><value>x</value></member>"),
         "'faultCode' is not an int"},
        {"<methodResponse><fault><value>1</value></fault></methodResponse>", "is not a struct"},
        {"<!DOCTYPE methodResponse>" + Reply("1"), "document type declaration"},
        {Reply(Repeat("<array><data><value>", 64) + Repeat("</value></data></array>", 64)),
         "values nested deeper than 64 levels"},
    };
    for (const auto& c : cases) {
        // The body is parsed a second time only to print a failure, and it is cut to 200 bytes
        // because the nested cases run to thousands.
        EXPECT_NE(Refusal(c.body).find(c.part), std::string::npos)
            << c.body.substr(0, 200) << "\n -> " << Refusal(c.body);
    }
}

TEST(ReplyParserTest, ReadsAFaultAndThrowsItAsAFault) {
    // The string comes before the code and the code is an <i4>, so neither the order of the
    // members nor the choice between the two int names may matter.
    const std::string body = Fault(
        "<member><name>faultString</name><value>rejected</value></member>"
        "<member><name>faultCode</name><value><i4>-501</i4></value></member>");
    try {
        ParseReply("m", body.data(), body.size());
        FAIL() << "no fault";
    } catch (const XmlRpcError& e) {
        EXPECT_EQ(e.reason, XmlRpcError::Reason::Fault);
        EXPECT_EQ(e.faultCode, -501);
        EXPECT_EQ(e.faultString, "rejected");
    }
}

TEST(ReplyParserTest, EverySplitPointGivesTheWholeReading) {
    // Holds an entity, a negative number and a two-byte character, so some cut falls inside each
    // of them as well as inside tags.
    const std::string accepted = Reply(
        "<struct><member><name>a&amp;b</name><value><array><data><value><i4>-7</i4>"
        "</value><value>caf\xc3\xa9</value></data></array></value></member></struct>");
    const std::string refused = Reply(
        "<struct><member><name>a</name><value><int>1x</int>"
        "</value></member></struct>");
    const std::string whole = Parsed(accepted);
    const std::string refusal = Refusal(refused);
    // Both ends are included, so the parser is also given an empty first piece and an empty last
    // one.
    for (size_t at = 0; at <= accepted.size(); ++at) {
        ReplyParser parser("m");
        parser.Feed(accepted.data(), at);
        parser.Feed(accepted.data() + at, accepted.size() - at);
        parser.Finish();
        ASSERT_EQ(Dump(parser.Result()), whole) << "split at " << at;
    }
    for (const size_t chunk : {1, 2, 3, 7, 64}) {
        EXPECT_EQ(Parsed(accepted, chunk), whole) << chunk;
        try {
            Parsed(refused, chunk);
            ADD_FAILURE() << "accepted in chunks of " << chunk;
        } catch (const XmlRpcError& e) {
            // The whole message is compared, so a refusal must read the same however the body was
            // cut into chunks.
            EXPECT_EQ(e.what(), refusal) << chunk;
        }
    }
}

// Replies a buggy or hostile service could send: each ends in an error or a
// value, with nothing on the way that grows with depth.
TEST(ReplyParserTest, RefusesHostileNestingAndEntities) {
    // Deep enough that a reader or a cleanup that calls itself once per level would be likely to
    // run out of stack.
    const size_t deep = 100000;
    // The struct case never closes its tags, so the depth has to be noticed on the way down and
    // not at the end. Each entity is ten of the one before, so lol9 would grow to 10^9 copies of
    // "lol", about 3 GB; the expected message shows that the reply is refused for its DOCTYPE
    // instead.
    const Refused cases[] = {
        {Reply(Repeat("<array><data><value>", deep) + Repeat("</value></data></array>", deep)),
         "values nested deeper than 64 levels"},
        {Reply(Repeat("<x>", deep) + Repeat("</x>", deep)), "unknown value type"},
        {"<methodResponse>" + Repeat("<params>", deep) + Repeat("</params>", deep) +
             "</methodResponse>",
         "expected element of type <param>"},
        {Reply(Repeat("<struct><member><name>k</name><value>", deep)), "values nested deeper"},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [<!ENTITY lol \"lol\">"
         "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
         "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
         "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
         "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">"
         "<!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">"
         "<!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">"
         "<!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">"
         "<!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">"
         "<!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">]>" +
             Reply("&lol9;"),
         "document type declaration"},
        {"<!DOCTYPE methodResponse SYSTEM \"reply.dtd\">" + Reply("1"),
         "document type declaration"},
    };
    for (const auto& c : cases) {
        // The answer is cut as well, since a body accepted by mistake would print its whole dump.
        EXPECT_NE(Refusal(c.body).find(c.part), std::string::npos)
            << c.body.substr(0, 120) << "\n -> " << Refusal(c.body).substr(0, 300);
    }
}

TEST(ReplyParserTest, AcceptsAHugeFlatArray) {
    const size_t elements = 1000000;
    // Each element takes 25 bytes, so the body is about 25 MB and passes through in several
    // hundred chunks of 65536 bytes.
    const std::string body =
        Reply("<array><data>" + Repeat("<value><i4>7</i4></value>", elements) + "</data></array>");
    Value v = ParseReply("m", body.data(), body.size(), 65536);
    ASSERT_EQ(v.Type(), ValueType::Array);
    EXPECT_EQ(v.Count(), elements);
    // Overwriting the value drops its hold on the million nodes while the test is still running,
    // and must leave it unset.
    v = Value();
    EXPECT_EQ(v.Type(), ValueType::Unset);
}

// The deepest tree a reply may hold, read and walked down to its leaf.
TEST(ReplyParserTest, AcceptsTheDeepestNestingTheLibraryAccepts) {
    // One less than the limit because the value opened by Reply is the first level. With a limit
    // of 64 that gives 63 structs, and the string in the innermost one is level 64.
    const size_t levels = ReplyParser::kMaxValueDepth - 1;
    const std::string body = Reply(Repeat("<struct><member><name>k</name><value>", levels) + "1" +
                                   Repeat("</value></member></struct>", levels));
    Value v = ParseReply("m", body.data(), body.size());
    size_t depth = 0;
    while (v.Type() == ValueType::Struct) {
        Value child;
        // The member is copied out and v is replaced only after the walk has returned, so v does
        // not change while its own children are being visited. Each struct has a single member, so
        // child is that one.
        v.ForEachChild([&](std::string_view, const Value& member) { child = member; });
        v = child;
        ++depth;
    }
    EXPECT_EQ(depth, levels);
    EXPECT_EQ(Dump(v), "string '1'");
}

// The document has no recursive free: a tree far deeper than any reply may
// hold is copied and destroyed like a flat one.
TEST(ReplyParserTest, DeepDocumentsAreCopiedAndFreedWithoutRecursion) {
    const uint32_t levels = 250000;
    auto doc = std::make_shared<Document>();
    // One node more than there are arrays, for the leaf. With 2 levels, node 0 would point to node
    // 1, node 1 to node 2, and node 2 would be the nil.
    doc->nodes.resize(levels + 1);
    for (uint32_t i = 0; i < levels; ++i) {
        doc->nodes[i].type = ValueType::Array;
        doc->nodes[i].first = i + 1;
        doc->nodes[i].count = 1;
    }
    doc->nodes[levels].type = ValueType::Nil;
    Document copy;
    // The index returned is used for the root below, so the test does not depend on where the copy
    // places it.
    const uint32_t root = CopyTree(Value(doc, 0), copy);
    EXPECT_EQ(copy.nodes.size(), levels + 1u);
    EXPECT_EQ(copy.nodes[root].type, ValueType::Array);
    // Frees the original here, as the temporary Value is already gone, and the copy goes at the
    // end of the test. Getting past both without a crash is the check.
    doc.reset();
}

}  // namespace
}  // namespace zarn::norvo::xmlrpc
