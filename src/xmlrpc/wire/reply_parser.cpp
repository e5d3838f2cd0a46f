#include "xmlrpc/wire/reply_parser.h"

#include <cctype>
#include <cstring>
#include <exception>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include <expat.h>

#include <norvo/exception.h>

#include "xmlrpc/wire/scalar_texts.h"

namespace zarn::norvo::xmlrpc {

namespace {

enum class Kind : uint8_t {
    MethodResponse,
    Params,
    Param,
    Fault,
    Value,
    Struct,
    Member,
    Name,
    Array,
    Data,
    Int,  // <int>, <i4>, and <i1>, <i2>, <ex:i1>, <ex:i2>, which the library also reads as ints
    I8,   // <i8> and <ex:i8>
    Boolean,
    Double,
    String,
    DateTime,
    Base64,
    Nil,  // <nil> and <ex:nil>
    Unknown,
};

// Whether the element name `name` is `text`; stops at the first difference,
// so it reads no byte of `name` past its end.
template <size_t N>
bool Is(const char* name, const char (&text)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (name[i] != text[i]) {
            return false;
        }
    }
    return true;
}

// Called for every element of a reply: one branch on the first letter, then
// one comparison or two, instead of a walk through all the names.
Kind Classify(const char* name) {
    switch (name[0]) {
        case 'v':
            return Is(name, "value") ? Kind::Value : Kind::Unknown;
        case 'm':
            return Is(name, "member")           ? Kind::Member
                   : Is(name, "methodResponse") ? Kind::MethodResponse
                                                : Kind::Unknown;
        case 'n':
            return Is(name, "name") ? Kind::Name : Is(name, "nil") ? Kind::Nil : Kind::Unknown;
        case 's':
            return Is(name, "string")   ? Kind::String
                   : Is(name, "struct") ? Kind::Struct
                                        : Kind::Unknown;
        case 'i':
            return Is(name, "int") || Is(name, "i4") || Is(name, "i1") || Is(name, "i2") ? Kind::Int
                   : Is(name, "i8")                                                      ? Kind::I8
                                    : Kind::Unknown;
        case 'b':
            return Is(name, "boolean")  ? Kind::Boolean
                   : Is(name, "base64") ? Kind::Base64
                                        : Kind::Unknown;
        case 'a':
            return Is(name, "array") ? Kind::Array : Kind::Unknown;
        case 'd':
            return Is(name, "data")               ? Kind::Data
                   : Is(name, "double")           ? Kind::Double
                   : Is(name, "dateTime.iso8601") ? Kind::DateTime
                                                  : Kind::Unknown;
        case 'p':
            return Is(name, "param")    ? Kind::Param
                   : Is(name, "params") ? Kind::Params
                                        : Kind::Unknown;
        case 'f':
            return Is(name, "fault") ? Kind::Fault : Kind::Unknown;
        case 'e':
            return Is(name, "ex:i8")                        ? Kind::I8
                   : Is(name, "ex:nil")                     ? Kind::Nil
                   : Is(name, "ex:i1") || Is(name, "ex:i2") ? Kind::Int
                                                            : Kind::Unknown;
        default:
            return Kind::Unknown;
    }
}

bool IsScalar(Kind k) {
    return k >= Kind::Int && k <= Kind::Nil;
}

// Texts that become string values hold only characters of the Basic
// Multilingual Plane: the XML-RPC library refuses the others, and replies
// it refuses are refused here as well.
bool OutsideBmp(const char* s, size_t n) {
    size_t i = 0;
    // Eight bytes at a time while they are ASCII, as nearly all texts are.
    for (; i + sizeof(uint64_t) <= n; i += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, s + i, sizeof word);
        if ((word & 0x8080808080808080u) != 0) {
            break;
        }
    }
    for (; i < n; ++i) {
        if (static_cast<unsigned char>(s[i]) >= 0xF0) {
            return true;
        }
    }
    return false;
}

// The encodings expat reads by itself, one byte or more a character, that
// the XML-RPC library reads as well.
bool IsEightBitEncoding(const char* name) {
    std::string lower;
    for (const char* c = name; *c != '\0'; ++c) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    }
    return lower == "utf-8" || lower == "us-ascii" || lower == "iso-8859-1";
}

const char* const kOutsideBmp = "a text holds a character outside the Basic Multilingual Plane";

std::string Tag(const char* name) {
    return "<" + std::string(name) + ">";
}

std::string Tag(Kind k) {
    static const char* const kTags[] = {"methodResponse", "params", "param",  "fault",
                                        "value",          "struct", "member", "name",
                                        "array",          "data",   "int",    "i8",
                                        "boolean",        "double", "string", "dateTime.iso8601",
                                        "base64",         "nil",    "?"};
    return Tag(kTags[static_cast<size_t>(k)]);
}

// One open element.
struct Frame {
    Kind kind;
    uint32_t children = 0;        // child elements so far
    uint32_t node     = kNoNode;  // Value and scalars: its value; Struct, Data: the container
    uint32_t last     = kNoNode;  // Struct, Data: the last child linked
    size_t mark       = 0;        // where this element's text starts in Document::text
    // Member: its name and value, in whichever order they came.
    uint32_t memberValue = kNoNode;
    uint32_t nameOffset  = 0;
    uint32_t nameLength  = 0;
    bool hasName         = false;
};

}  // namespace

struct ReplyParser::State {
    XML_Parser xml                = nullptr;
    std::shared_ptr<Document> doc = std::make_shared<Document>();
    std::vector<Frame> frames;
    std::string scratch;  // the text of a numeric scalar
    uint32_t result   = kNoNode;
    size_t openValues = 0;
    bool sawRoot      = false;
    bool isFault      = false;
    bool started      = false;
    size_t sniffed    = 0;       // bytes of the reply's start looked at for NUL
    std::string error;           // the first fault found by a handler
    std::exception_ptr failure;  // or what a handler threw
    bool done = false;

    void Stop(std::string what) {
        if (error.empty() && !failure) {
            error = std::move(what);
        }
        XML_StopParser(xml, XML_FALSE);
    }

    bool Stopped() const { return !error.empty() || failure; }

    uint32_t NewNode() {
        doc->nodes.emplace_back();
        return static_cast<uint32_t>(doc->nodes.size() - 1);
    }

    void Link(Frame& container, uint32_t child) {
        Node& c = doc->nodes[container.node];
        if (container.last == kNoNode) {
            c.first = child;
        } else {
            doc->nodes[container.last].next = child;
        }
        container.last = child;
        ++c.count;
    }

    // The frame of the value that a scalar or container element fills.
    Frame& Parent() { return frames[frames.size() - 2]; }

    void Start(const char* name);
    void End();
    void Text(const char* s, int n);
    void EndScalar(Frame& f);
    void EndMember(Frame& f);
    void Count(Frame& f, uint32_t wanted);
};

void ReplyParser::State::Start(const char* name) {
    // expat may still report an element or text after it was told to stop.
    if (Stopped()) {
        return;
    }
    if (frames.size() >= kMaxDepth) {
        return Stop("elements nested deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    const Kind kind = Classify(name);
    if (frames.empty()) {
        if (kind != Kind::MethodResponse) {
            return Stop(
                "an XML-RPC response must consist of a <methodResponse> element, this "
                "has a " +
                Tag(name) + " instead");
        }
        sawRoot = true;
        frames.push_back({kind});
        return;
    }
    Frame& parent = frames.back();
    ++parent.children;
    Frame frame{kind};
    switch (parent.kind) {
        case Kind::MethodResponse:
            if (kind != Kind::Params && kind != Kind::Fault) {
                return Stop("<methodResponse> must contain <params> or <fault>, but contains " +
                            Tag(name));
            }
            isFault = kind == Kind::Fault;
            break;
        case Kind::Params:
            if (kind != Kind::Param) {
                return Stop("expected element of type <param>, found " + Tag(name));
            }
            break;
        case Kind::Param:
        case Kind::Fault:
        case Kind::Data:
            if (kind != Kind::Value) {
                return Stop(Tag(parent.kind) + " contains a " + Tag(name) +
                            " element, only <value> makes sense");
            }
            break;
        case Kind::Struct:
            if (kind != Kind::Member) {
                return Stop(Tag(name) + " element found where only <member> makes sense");
            }
            break;
        case Kind::Member:
            if (kind != Kind::Name && kind != Kind::Value) {
                return Stop("<member> element has a " + Tag(name) +
                            " child, only one <name> and one <value> make sense");
            }
            if ((kind == Kind::Name && parent.hasName) ||
                (kind == Kind::Value && parent.memberValue != kNoNode)) {
                return Stop("<member> element has two " + Tag(name) + " children");
            }
            break;
        case Kind::Array:
            if (kind != Kind::Data) {
                return Stop("<array> element has a " + Tag(name) +
                            " child, only one <data> makes sense");
            }
            if (parent.children > 1) {
                return Stop("<array> element has more than one child, only one <data> makes sense");
            }
            frame.node = parent.node;
            break;
        case Kind::Value:
            if (parent.children > 1) {
                return Stop("<value> has more than one child element, only zero or one make sense");
            }
            if (!IsScalar(kind) && kind != Kind::Struct && kind != Kind::Array) {
                return Stop("unknown value type: XML element " + Tag(name));
            }
            // A typed value: the text around its element means nothing.
            doc->text.resize(parent.mark);
            frame.node = parent.node;
            frame.mark = doc->text.size();
            if (kind == Kind::Struct || kind == Kind::Array) {
                Node& n = doc->nodes[parent.node];
                n.type  = kind == Kind::Struct ? ValueType::Struct : ValueType::Array;
                n.first = kNoNode;
                n.count = 0;
            }
            break;
        default:
            return Stop(Tag(parent.kind) + " element has a child element " + Tag(name) +
                        ", it should have none");
    }
    if (kind == Kind::Value) {
        if (++openValues > kMaxValueDepth) {
            return Stop("values nested deeper than " + std::to_string(kMaxValueDepth) + " levels");
        }
        frame.node = NewNode();
        frame.mark = doc->text.size();
        switch (parent.kind) {
            case Kind::Param:
            case Kind::Fault:
                result = frame.node;
                break;
            case Kind::Data:
                Link(parent, frame.node);
                break;
            case Kind::Member:
                parent.memberValue = frame.node;
                // The member's struct is the frame below the member.
                Link(frames[frames.size() - 2], frame.node);
                break;
            default:
                break;
        }
    } else if (kind == Kind::Member) {
        frame.node = parent.node;
    } else if (kind == Kind::Name) {
        frame.mark = doc->text.size();
    } else if (kind == Kind::Struct) {
        frame.node = parent.node;
    }
    scratch.clear();
    frames.push_back(frame);
}

void ReplyParser::State::Count(Frame& f, uint32_t wanted) {
    if (f.children != wanted) {
        Stop(Tag(f.kind) + " element has " + std::to_string(f.children) +
             " children, it should have " + std::to_string(wanted));
    }
}

void ReplyParser::State::EndScalar(Frame& f) {
    Node& n         = doc->nodes[f.node];
    int64_t integer = 0;
    std::string wrong;
    switch (f.kind) {
        case Kind::Int:
            wrong     = ReadIntText("int", scratch, std::numeric_limits<int32_t>::max(), integer);
            n.type    = ValueType::Int;
            n.integer = integer;
            break;
        case Kind::I8:
            wrong     = ReadIntText("i8", scratch, std::numeric_limits<int64_t>::max(), integer);
            n.type    = ValueType::I8;
            n.integer = integer;
            break;
        case Kind::Boolean: {
            bool flag = false;
            wrong     = ReadBooleanText(scratch, flag);
            n.type    = ValueType::Bool;
            n.integer = flag ? 1 : 0;
            break;
        }
        case Kind::Double: {
            double real = 0.0;
            wrong       = ReadDoubleText(scratch, real);
            n.type      = ValueType::Double;
            n.real      = real;
            break;
        }
        case Kind::Nil:
            n.type = ValueType::Nil;
            break;
        default: {  // the texts
            const std::string_view text(doc->text.data() + f.mark, doc->text.size() - f.mark);
            if (f.kind == Kind::DateTime) {
                wrong = CheckDateTimeText(text);
            } else if (f.kind == Kind::Base64) {
                wrong = CheckBase64Text(text);
            }
            n.type  = f.kind == Kind::String     ? ValueType::String
                      : f.kind == Kind::DateTime ? ValueType::DateTime
                                                 : ValueType::Base64;
            n.first = static_cast<uint32_t>(f.mark);
            n.count = static_cast<uint32_t>(text.size());
            break;
        }
    }
    if (!wrong.empty()) {
        Stop(wrong);
    }
}

void ReplyParser::State::EndMember(Frame& f) {
    if (f.children != 2) {
        return Stop("<member> element has " + std::to_string(f.children) +
                    " children, only one <name> and one <value> make sense");
    }
    Node& member     = doc->nodes[f.memberValue];
    member.keyOffset = f.nameOffset;
    member.keyLength = f.nameLength;
}

void ReplyParser::State::End() {
    if (Stopped()) {
        return;
    }
    Frame& f = frames.back();
    switch (f.kind) {
        case Kind::MethodResponse:
        case Kind::Params:
        case Kind::Param:
        case Kind::Fault:
        case Kind::Array:
            Count(f, 1);
            break;
        case Kind::Member:
            EndMember(f);
            break;
        case Kind::Name: {
            Frame& member     = Parent();
            member.hasName    = true;
            member.nameOffset = static_cast<uint32_t>(f.mark);
            member.nameLength = static_cast<uint32_t>(doc->text.size() - f.mark);
            break;
        }
        case Kind::Value:
            --openValues;
            if (f.children == 0) {
                if (OutsideBmp(doc->text.data() + f.mark, doc->text.size() - f.mark)) {
                    return Stop(kOutsideBmp);
                }
                Node& n = doc->nodes[f.node];
                n.type  = ValueType::String;
                n.first = static_cast<uint32_t>(f.mark);
                n.count = static_cast<uint32_t>(doc->text.size() - f.mark);
            }
            break;
        default:
            if (IsScalar(f.kind)) {
                EndScalar(f);
            }
            break;
    }
    frames.pop_back();
}

void ReplyParser::State::Text(const char* s, int n) {
    if (Stopped() || frames.empty()) {
        return;  // the text outside the root is white space, or expat refuses it
    }
    const Frame& f    = frames.back();
    const size_t size = static_cast<size_t>(n);
    switch (f.kind) {
        case Kind::Value:
            if (f.children != 0) {
                return;  // around a typed value: ignored
            }
            // Checked at the end: it may still turn out to be the text
            // around a typed value.
            doc->text.append(s, size);
            break;
        case Kind::String:
        case Kind::Name:
            if (OutsideBmp(s, size)) {
                return Stop(kOutsideBmp);
            }
            [[fallthrough]];
        case Kind::DateTime:
        case Kind::Base64:
            doc->text.append(s, size);
            break;
        case Kind::Int:
        case Kind::I8:
        case Kind::Boolean:
        case Kind::Double:
            scratch.append(s, size);
            break;
        default:
            break;  // text between the elements of a container means nothing
    }
}

namespace {

// expat is C: nothing may unwind through it. A handler records what it threw
// and stops the parser; Parse rethrows it.
template <class State, class Body>
void Guard(void* user, Body body) {
    State& s = *static_cast<State*>(user);
    try {
        body(s);
    } catch (...) {
        s.failure = std::current_exception();
        XML_StopParser(s.xml, XML_FALSE);
    }
}

}  // namespace

ReplyParser::ReplyParser(std::string calledMethod)
    : method(std::move(calledMethod)), state(std::make_unique<State>()) {
    state->xml = XML_ParserCreate(nullptr);
    if (state->xml == nullptr) {
        throw std::bad_alloc();
    }
    state->frames.reserve(kMaxDepth + 1);
    XML_SetUserData(state->xml, state.get());
    XML_SetElementHandler(
        state->xml,
        [](void* user, const XML_Char* name, const XML_Char**) {
            Guard<State>(user, [name](State& s) { s.Start(name); });
        },
        [](void* user, const XML_Char*) { Guard<State>(user, [](State& s) { s.End(); }); });
    XML_SetCharacterDataHandler(state->xml, [](void* user, const XML_Char* text, int length) {
        Guard<State>(user, [text, length](State& s) { s.Text(text, length); });
    });
    // A DOCTYPE is where entities are declared, and entities are how a small
    // reply expands into a huge one: no reply of the service has one.
    XML_SetStartDoctypeDeclHandler(
        state->xml, [](void* user, const XML_Char*, const XML_Char*, const XML_Char*, int) {
            static_cast<State*>(user)->Stop("the reply has a document type declaration");
        });
    XML_SetParamEntityParsing(state->xml, XML_PARAM_ENTITY_PARSING_NEVER);
    // expat reads UTF-16 too; the XML-RPC library that the service was
    // checked against does not, so a declaration of it is refused here, as
    // is any encoding expat would read only through a handler of ours.
    XML_SetXmlDeclHandler(
        state->xml, [](void* user, const XML_Char*, const XML_Char* encoding, int) {
            if (encoding != nullptr && !IsEightBitEncoding(encoding)) {
                static_cast<State*>(user)->Stop("the reply declares the encoding \"" +
                                                std::string(encoding) +
                                                "\": only UTF-8, US-ASCII and ISO-8859-1 are read");
            }
        });
}

ReplyParser::~ReplyParser() {
    XML_ParserFree(state->xml);
}

void ReplyParser::Fail(const std::string& what) const {
    throw XmlRpcError::Malformed(
        method, method + ": malformed reply at line " +
                    std::to_string(XML_GetCurrentLineNumber(state->xml)) + ", column " +
                    std::to_string(XML_GetCurrentColumnNumber(state->xml) + 1) + ": " + what);
}

void ReplyParser::Parse(const char* data, size_t size, bool last) {
    if (state->done) {
        Fail("more input after the reply was refused or complete");
    }
    if (!state->started && size > 0) {
        state->started = true;
        // The XML-RPC library refuses a reply that starts with a byte order
        // mark (or in UTF-16), so no service can have relied on one.
        const unsigned char first = static_cast<unsigned char>(data[0]);
        if (first == 0xEF || first == 0xFE || first == 0xFF || first == 0x00) {
            state->done = true;
            Fail("the reply starts with a byte order mark or a NUL byte");
        }
    }
    // Without a mark, expat still reads "<\0" as the start of UTF-16 text: a
    // NUL byte among the first four, which no 8-bit XML has, refuses it.
    for (size_t i = 0; state->sniffed < 4 && i < size; ++i, ++state->sniffed) {
        if (data[i] == '\0') {
            state->done = true;
            Fail(
                "the reply is in UTF-16 or another encoding of more than one byte a character: "
                "only UTF-8, US-ASCII and ISO-8859-1 are read");
        }
    }
    while (size > 0 || last) {
        // XML_Parse takes an int length.
        const size_t piece = std::min<size_t>(size, 1u << 30);
        const bool final   = last && piece == size;
        const XML_Status status =
            XML_Parse(state->xml, data, static_cast<int>(piece), final ? XML_TRUE : XML_FALSE);
        if (state->failure) {
            state->done = true;
            std::rethrow_exception(state->failure);
        }
        if (status != XML_STATUS_OK) {
            state->done = true;
            Fail(!state->error.empty() ? state->error
                                       : std::string("not valid XML: ") +
                                             XML_ErrorString(XML_GetErrorCode(state->xml)));
        }
        data += piece;
        size -= piece;
        if (final) {
            break;
        }
    }
}

void ReplyParser::SizeHint(size_t bytes) {
    // No value takes fewer than the 8 bytes of "<value/>", and no text in
    // UTF-8 is longer than the reply: room for that many is made once, so
    // that no reply makes the document grow by copying (which holds the old
    // and the new room at once). Room beyond what is used is never touched
    // and costs address space only: a list reply uses a sixth of the nodes
    // and a quarter of the text. Latin-1 text, two bytes a letter in UTF-8,
    // may still grow once.
    state->doc->nodes.reserve(bytes / 8 + 1);
    state->doc->text.reserve(bytes);
}

void ReplyParser::Feed(const char* data, size_t size) {
    Parse(data, size, false);
}

void ReplyParser::Finish() {
    Parse(nullptr, 0, true);
    state->done = true;
    if (!state->sawRoot || state->result == kNoNode) {
        Fail("the reply holds no value");
    }
    if (state->isFault) {
        CheckFault();
    }
}

void ReplyParser::CheckFault() {
    const Value value(state->doc, state->result);
    if (value.Type() != ValueType::Struct) {
        Fail("the <value> of a <fault> is not a struct");
    }
    // A repeated member: the last one counts, as everywhere in a struct.
    Value code;
    Value text;
    value.ForEachChild([&](std::string_view key, const Value& member) {
        if (key == "faultCode") {
            code = member;
        } else if (key == "faultString") {
            text = member;
        }
    });
    if (code.Type() != ValueType::Int) {
        Fail(code.Type() == ValueType::Unset ? "the <fault> struct has no member 'faultCode'"
                                             : "the <fault> member 'faultCode' is not an int");
    }
    if (text.Type() != ValueType::String) {
        Fail(text.Type() == ValueType::Unset ? "the <fault> struct has no member 'faultString'"
                                             : "the <fault> member 'faultString' is not a string");
    }
    fault       = true;
    faultCode   = static_cast<int32_t>(code.Integer());
    faultString = std::string(text.Text());
}

Value ReplyParser::Result() const {
    if (fault) {
        throw XmlRpcError::FaultReply(method, faultCode, faultString,
                                      method + ": the service answered with XML-RPC fault " +
                                          std::to_string(faultCode) + ": " + faultString);
    }
    return Value(state->doc, state->result);
}

Value ParseReply(const std::string& method, const char* body, size_t size, size_t chunk) {
    ReplyParser parser(method);
    if (chunk == 0) {
        chunk = size;
    }
    for (size_t at = 0; at < size; at += chunk) {
        parser.Feed(body + at, std::min(chunk, size - at));
    }
    parser.Finish();
    return parser.Result();
}

}  // namespace zarn::norvo::xmlrpc
