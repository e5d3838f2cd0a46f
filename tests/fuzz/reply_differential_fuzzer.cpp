// The reply parser against the XML-RPC library that the service has always
// been checked against: each input is one reply body, parsed by both. They
// must agree on refusing or accepting it, on a fault's code and text, and on
// every value of an accepted reply. Ours also parses the body in pieces cut
// where the input says, which must never change the outcome.
//
// Differences by design, allowed here:
// - a DOCTYPE, elements nested deeper than ReplyParser::kMaxDepth, an <i8>
//   that is no number, bytes that are no UTF-8: ours refuses them; the
//   oracle is not asked (see Shape); nor where "<!DOCTYPE" stands anywhere;
// - a name that is not ASCII (of an attribute, an instruction, an entity):
//   ours refuses it, the oracle may read it;
// - `&#13;` in a text: ours keeps the carriage return, the oracle turns it
//   into a line feed (and CR LF into one line feed), losing it;
// - doubles: ours rounds correctly, the oracle may be some ulps off;
// - base64 and dateTime.iso8601 texts are not decoded by ours: only the type
//   is compared.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <expat.h>
#include <xmlrpc-c/base.h>

#include <norvo/exception.h>

#include "cuts.h"
#include "xmlrpc/wire/reply_parser.h"

namespace {

using zarn::norvo::XmlRpcError;
using zarn::norvo::xmlrpc::ParseReply;
using zarn::norvo::xmlrpc::ReplyParser;
using zarn::norvo::xmlrpc::Value;
using zarn::norvo::xmlrpc::ValueType;

[[noreturn]] void Disagree(const char* what) {
    std::fprintf(stderr, "reply_differential: %s\n", what);
    std::abort();
}

void Expect(bool ok, const char* what) {
    if (!ok) {
        Disagree(what);
    }
}

// What one parser made of a reply.
struct Outcome {
    enum class Kind { Refused, Fault, Result } kind = Kind::Refused;
    int32_t faultCode = 0;
    std::string faultString;
    Value result;               // ours
    bool nonAsciiName = false;  // refused for a name that is not ASCII
};

// What the oracle is not asked about, as it fails on it or reads it in a way
// of its own; ours refuses all of it. Read with a bare expat that stops at
// the first of them, before any entity can expand.
struct Shape {
    XML_Parser xml = nullptr;
    size_t depth = 0;
    bool doctype = false;  // the oracle expands the entities
    bool mentionsDoctype = false;
    bool tooDeep = false;  // it recurses and overflows the stack
    bool badI8 = false;    // an <i8> text that is no 64-bit integer: it crashes
    // It checks only the first byte of a UTF-8 sequence: it reads past the
    // rest where XML-RPC throws text away (comments, attributes, white space
    // between elements) and crashes on such an <i8>.
    bool badUtf8 = false;
    bool inI8 = false;
    std::string i8;

    bool OracleFails() const { return doctype || tooDeep || badI8 || badUtf8; }
};

// The oracle refuses an empty text or one that starts with white space
// without crashing.
bool CrashesOracleAsI8(const std::string& text) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    std::strtoll(text.c_str(), &end, 10);
    return errno != 0 || end != text.c_str() + text.size();
}

Shape ShapeOf(const uint8_t* data, size_t size) {
    Shape shape;
    shape.xml = XML_ParserCreate(nullptr);
    XML_SetUserData(shape.xml, &shape);
    XML_SetElementHandler(
        shape.xml,
        [](void* user, const XML_Char* name, const XML_Char**) {
            Shape& s = *static_cast<Shape*>(user);
            s.inI8 = std::strcmp(name, "i8") == 0 || std::strcmp(name, "ex:i8") == 0;
            s.i8.clear();
            if (++s.depth > ReplyParser::kMaxDepth) {
                s.tooDeep = true;
                XML_StopParser(s.xml, XML_FALSE);
            }
        },
        [](void* user, const XML_Char*) {
            Shape& s = *static_cast<Shape*>(user);
            --s.depth;
            if (s.inI8 && CrashesOracleAsI8(s.i8)) {
                s.badI8 = true;
                XML_StopParser(s.xml, XML_FALSE);
            }
            s.inI8 = false;
        });
    XML_SetCharacterDataHandler(shape.xml, [](void* user, const XML_Char* text, int length) {
        Shape& s = *static_cast<Shape*>(user);
        if (s.inI8) {
            s.i8.append(text, static_cast<size_t>(length));
        }
    });
    XML_SetStartDoctypeDeclHandler(
        shape.xml, [](void* user, const XML_Char*, const XML_Char*, const XML_Char*, int) {
            Shape& s = *static_cast<Shape*>(user);
            s.doctype = true;
            XML_StopParser(s.xml, XML_FALSE);
        });
    if (XML_Parse(shape.xml, reinterpret_cast<const char*>(data), static_cast<int>(size),
                  XML_TRUE) != XML_STATUS_OK) {
        const XML_Error error = XML_GetErrorCode(shape.xml);
        const XML_Index at = XML_GetCurrentByteIndex(shape.xml);
        shape.badUtf8 = (error == XML_ERROR_INVALID_TOKEN || error == XML_ERROR_PARTIAL_CHAR) &&
                        at >= 0 && static_cast<size_t>(at) < size && data[at] >= 0x80;
    }
    XML_ParserFree(shape.xml);
    // A DOCTYPE that expat never reached (it stopped before, or the text
    // stands in an instruction, a comment or a CDATA section) may still be
    // read by the oracle: it is not asked, and ours may read the reply.
    shape.mentionsDoctype =
        std::string_view(reinterpret_cast<const char*>(data), size).find("<!DOCTYPE") !=
        std::string_view::npos;
    return shape;
}

// Ours, fed in the pieces that `cuts` (ascending offsets) make.
Outcome Ours(const uint8_t* data, size_t size, const std::vector<size_t>& cuts) {
    Outcome out;
    try {
        ReplyParser parser("fuzz.reply");
        size_t at = 0;
        for (const size_t cut : cuts) {
            parser.Feed(reinterpret_cast<const char*>(data) + at, cut - at);
            at = cut;
        }
        parser.Feed(reinterpret_cast<const char*>(data) + at, size - at);
        parser.Finish();
        out.result = parser.Result();
        out.kind = Outcome::Kind::Result;
    } catch (const XmlRpcError& e) {
        if (e.reason == XmlRpcError::Reason::Fault) {
            out.kind = Outcome::Kind::Fault;
            out.faultCode = e.faultCode;
            out.faultString = e.faultString;
        } else if (e.reason != XmlRpcError::Reason::MalformedReply) {
            Disagree("the parser failed with a reason other than a malformed reply or a fault");
        }
        out.nonAsciiName = std::strstr(e.what(), "a name that is not ASCII") != nullptr;
    }
    return out;
}

// Texts match byte for byte, except that the oracle ends lines the way XML
// ends raw ones even where ours kept a carriage return: CR LF and a lone CR
// are one LF there.
bool SameText(std::string_view ours, const char* theirs, size_t theirsSize) {
    size_t j = 0;
    for (size_t i = 0; i < ours.size(); ++i, ++j) {
        char c = ours[i];
        if (c == '\r') {
            c = '\n';
            if (i + 1 < ours.size() && ours[i + 1] == '\n') {
                ++i;
            }
        }
        if (j == theirsSize || theirs[j] != c) {
            return false;
        }
    }
    return j == theirsSize;
}

bool SameText(std::string_view ours, xmlrpc_env* env, xmlrpc_value* theirs) {
    size_t size = 0;
    const char* text = nullptr;
    xmlrpc_read_string_lp(env, theirs, &size, &text);
    Expect(!env->fault_occurred, "the oracle cannot read its own string");
    const bool same = SameText(ours, text, size);
    std::free(const_cast<char*>(text));
    return same;
}

// The oracle sums a decimal digit by digit, rounding at each one: a text of
// a few hundred digits may be some ulps off, so doubles compare within a
// relative 1e-13 (about 450 ulps). Among the subnormals, where each rounding
// loses more, it was measured up to 74 ulps off (200 000 random texts of 1
// to 120 digits below 1e-300): there 128 ulps are allowed. NaN is equal to
// NaN.
bool CloseDoubles(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    if (a == b) {
        return true;
    }
    if (std::signbit(a) != std::signbit(b) || std::isinf(a) || std::isinf(b)) {
        return false;
    }
    int64_t x = 0;
    int64_t y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return std::llabs(x - y) <= 128 || std::fabs(a - b) <= 1e-13 * std::fabs(a);
}

ValueType TypeOf(xmlrpc_value* v) {
    switch (xmlrpc_value_type(v)) {
        case XMLRPC_TYPE_INT:
            return ValueType::Int;
        case XMLRPC_TYPE_BOOL:
            return ValueType::Bool;
        case XMLRPC_TYPE_DOUBLE:
            return ValueType::Double;
        case XMLRPC_TYPE_DATETIME:
            return ValueType::DateTime;
        case XMLRPC_TYPE_STRING:
            return ValueType::String;
        case XMLRPC_TYPE_BASE64:
            return ValueType::Base64;
        case XMLRPC_TYPE_ARRAY:
            return ValueType::Array;
        case XMLRPC_TYPE_STRUCT:
            return ValueType::Struct;
        case XMLRPC_TYPE_NIL:
            return ValueType::Nil;
        case XMLRPC_TYPE_I8:
            return ValueType::I8;
        default:
            return ValueType::Unset;
    }
}

// Compares the trees with a stack of their own: the oracle's values are at
// most 64 levels deep, but nothing here should depend on that. The oracle's
// items are borrowed from its tree, which outlives the walk.
void CompareValues(xmlrpc_env* env, xmlrpc_value* theirsRoot, const Value& oursRoot) {
    std::vector<std::pair<xmlrpc_value*, Value>> pending{{theirsRoot, oursRoot}};
    while (!pending.empty()) {
        xmlrpc_value* const theirs = pending.back().first;
        const Value ours = std::move(pending.back().second);
        pending.pop_back();
        const ValueType type = TypeOf(theirs);
        Expect(type == ours.Type(), "the values differ in type");
        switch (type) {
            case ValueType::Int: {
                int v = 0;
                xmlrpc_read_int(env, theirs, &v);
                Expect(v == ours.Integer(), "the ints differ");
                break;
            }
            case ValueType::I8: {
                xmlrpc_int64 v = 0;
                xmlrpc_read_i8(env, theirs, &v);
                Expect(v == ours.Integer(), "the i8s differ");
                break;
            }
            case ValueType::Bool: {
                xmlrpc_bool v = 0;
                xmlrpc_read_bool(env, theirs, &v);
                Expect((v != 0) == (ours.Integer() != 0), "the booleans differ");
                break;
            }
            case ValueType::Double: {
                double v = 0;
                xmlrpc_read_double(env, theirs, &v);
                Expect(CloseDoubles(v, ours.Real()), "the doubles differ");
                break;
            }
            case ValueType::String:
                Expect(SameText(ours.Text(), env, theirs), "the strings differ");
                break;
            case ValueType::Array: {
                const int size = xmlrpc_array_size(env, theirs);
                Expect(size >= 0 && static_cast<uint32_t>(size) == ours.Count(),
                       "the arrays differ in size");
                int i = 0;
                ours.ForEachChild([&](std::string_view, const Value& element) {
                    xmlrpc_value* item = nullptr;
                    xmlrpc_array_read_item(env, theirs, i++, &item);
                    xmlrpc_DECREF(item);
                    pending.emplace_back(item, element);
                });
                break;
            }
            case ValueType::Struct: {
                // The oracle's struct holds each key once, its last value.
                std::map<std::string_view, Value> members;
                ours.ForEachChild(
                    [&](std::string_view key, const Value& member) { members[key] = member; });
                const int size = xmlrpc_struct_size(env, theirs);
                Expect(size >= 0 && static_cast<size_t>(size) == members.size(),
                       "the structs differ in their number of keys");
                for (int i = 0; i < size; ++i) {
                    xmlrpc_value* key = nullptr;
                    xmlrpc_value* member = nullptr;
                    xmlrpc_struct_read_member(env, theirs, static_cast<unsigned>(i), &key, &member);
                    size_t keySize = 0;
                    const char* keyText = nullptr;
                    xmlrpc_read_string_lp(env, key, &keySize, &keyText);
                    auto found = members.find(std::string_view(keyText, keySize));
                    if (found == members.end()) {
                        // A key with a carriage return of ours reads differently.
                        found = std::find_if(members.begin(), members.end(), [&](const auto& m) {
                            return SameText(m.first, keyText, keySize);
                        });
                    }
                    std::free(const_cast<char*>(keyText));
                    xmlrpc_DECREF(key);
                    xmlrpc_DECREF(member);
                    Expect(found != members.end(), "a struct member of the oracle is missing");
                    pending.emplace_back(member, found->second);
                }
                break;
            }
            default:  // DateTime, Base64, Nil: the type is all there is to compare
                break;
        }
        Expect(!env->fault_occurred, "the oracle cannot read its own value");
    }
}

void Compare(const Outcome& ours, bool theirsRefused, xmlrpc_env* env, xmlrpc_value* theirs,
             int theirsFaultCode, const char* theirsFaultString) {
    if (theirsRefused) {
        Expect(ours.kind == Outcome::Kind::Refused, "the oracle refuses a reply that ours accepts");
        return;
    }
    Expect(ours.kind != Outcome::Kind::Refused, "ours refuses a reply that the oracle accepts");
    if (theirsFaultString != nullptr) {
        Expect(ours.kind == Outcome::Kind::Fault, "the oracle reads a fault, ours a result");
        Expect(ours.faultCode == theirsFaultCode, "the fault codes differ");
        Expect(SameText(ours.faultString, theirsFaultString, std::strlen(theirsFaultString)),
               "the fault strings differ");
        return;
    }
    Expect(ours.kind == Outcome::Kind::Result, "the oracle reads a result, ours a fault");
    CompareValues(env, theirs, ours.result);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The limit the client always had.
    xmlrpc_limit_set(XMLRPC_XML_SIZE_LIMIT_ID, size_t{64} << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<Outcome> ours{Ours(data, size, {})};
    for (const auto& cuts : CutsOf(data, size)) {
        ours.push_back(Ours(data, size, cuts));
    }

    const Shape shape = ShapeOf(data, size);
    if (shape.OracleFails()) {
        for (const Outcome& outcome : ours) {
            Expect(outcome.kind == Outcome::Kind::Refused,
                   "ours accepts what the oracle cannot be asked about");
        }
        return 0;
    }
    const bool nonAsciiName =
        std::any_of(ours.begin(), ours.end(), [](const Outcome& o) { return o.nonAsciiName; });
    if (shape.mentionsDoctype || nonAsciiName) {
        return 0;
    }

    xmlrpc_env env;
    xmlrpc_env_init(&env);
    xmlrpc_value* theirs = nullptr;
    int faultCode = 0;
    const char* faultString = nullptr;
    xmlrpc_parse_response2(&env, reinterpret_cast<const char*>(data), size, &theirs, &faultCode,
                           &faultString);
    const bool refused = env.fault_occurred != 0;
    xmlrpc_env_clean(&env);
    xmlrpc_env_init(&env);

    for (const Outcome& outcome : ours) {
        Compare(outcome, refused, &env, theirs, faultCode, faultString);
    }

    if (theirs != nullptr) {
        xmlrpc_DECREF(theirs);
    }
    std::free(const_cast<char*>(faultString));
    xmlrpc_env_clean(&env);
    return 0;
}
