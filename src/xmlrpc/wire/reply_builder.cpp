#include "xmlrpc/wire/reply_builder.h"

#include <cstring>
#include <limits>
#include <utility>

#include <norvo/exception.h>

#include "xmlrpc/wire/scalar_texts.h"

namespace zarn::norvo::xmlrpc {

namespace {

bool IsScalar(Element k) {
    return k >= Element::Int && k <= Element::Nil;
}

const char* const kOutsideBmp = "a text holds a character outside the Basic Multilingual Plane";

std::string Tag(std::string_view name) {
    return "<" + std::string(name) + ">";
}

std::string Tag(Element k) {
    static const char* const kTags[] = {"methodResponse", "params", "param",  "fault",
                                        "value",          "struct", "member", "name",
                                        "array",          "data",   "int",    "i8",
                                        "boolean",        "double", "string", "dateTime.iso8601",
                                        "base64",         "nil",    "?"};
    return Tag(kTags[static_cast<size_t>(k)]);
}

// `name` is `text` (of the same length, which the caller has checked): a
// compare of constant length, which the compiler makes into word compares.
template <size_t N>
bool Is(const char* name, const char (&text)[N]) {
    return std::memcmp(name, text, N - 1) == 0;
}

}  // namespace

// Called for every element of a reply: one branch on the length, then a word
// compare or a few, instead of a walk through all the names.
Element ElementNamed(std::string_view name) {
    const char* const n = name.data();
    switch (name.size()) {
        case 2:
            return Is(n, "i4") || Is(n, "i1") || Is(n, "i2") ? Element::Int
                   : Is(n, "i8")                             ? Element::I8
                                                             : Element::Unknown;
        case 3:
            return Is(n, "int") ? Element::Int : Is(n, "nil") ? Element::Nil : Element::Unknown;
        case 4:
            return Is(n, "name") ? Element::Name : Is(n, "data") ? Element::Data : Element::Unknown;
        case 5:
            return Is(n, "value")                     ? Element::Value
                   : Is(n, "param")                   ? Element::Param
                   : Is(n, "array")                   ? Element::Array
                   : Is(n, "fault")                   ? Element::Fault
                   : Is(n, "ex:i8")                   ? Element::I8
                   : Is(n, "ex:i1") || Is(n, "ex:i2") ? Element::Int
                                                      : Element::Unknown;
        case 6:
            return Is(n, "member")   ? Element::Member
                   : Is(n, "string") ? Element::String
                   : Is(n, "struct") ? Element::Struct
                   : Is(n, "params") ? Element::Params
                   : Is(n, "double") ? Element::Double
                   : Is(n, "base64") ? Element::Base64
                   : Is(n, "ex:nil") ? Element::Nil
                                     : Element::Unknown;
        case 7:
            return Is(n, "boolean") ? Element::Boolean : Element::Unknown;
        case 14:
            return Is(n, "methodResponse") ? Element::MethodResponse : Element::Unknown;
        case 16:
            return Is(n, "dateTime.iso8601") ? Element::DateTime : Element::Unknown;
        default:
            return Element::Unknown;
    }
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

void ThrowMalformed(const std::string& method, uint64_t line, uint64_t column,
                    const std::string& what) {
    throw XmlRpcError::MalformedReply(method, method + ": malformed reply at line " +
                                                  std::to_string(line) + ", column " +
                                                  std::to_string(column) + ": " + what);
}

ReplyBuilder::ReplyBuilder() {
    frames.reserve(kMaxDepth + 1);
}

bool ReplyBuilder::Stop(std::string what) {
    if (error.empty()) {
        error = std::move(what);
    }
    return false;
}

std::string ReplyBuilder::Sniff(const char* data, size_t size) {
    if (!started && size > 0) {
        started = true;
        // The XML-RPC library refuses a reply that starts with a byte order
        // mark (or in UTF-16), so no service can have relied on one.
        const unsigned char first = static_cast<unsigned char>(data[0]);
        if (first == 0xEF || first == 0xFE || first == 0xFF || first == 0x00) {
            return "the reply starts with a byte order mark or a NUL byte";
        }
    }
    // Without a mark, "<\0" still reads as the start of UTF-16 text: a NUL
    // byte among the first four, which no 8-bit XML has, refuses it.
    for (size_t i = 0; sniffed < 4 && i < size; ++i, ++sniffed) {
        if (data[i] == '\0') {
            return "the reply is in UTF-16 or another encoding of more than one byte a character: "
                   "only UTF-8, US-ASCII and ISO-8859-1 are read";
        }
    }
    return std::string();
}

void ReplyBuilder::SizeHint(size_t bytes) {
    // No value takes fewer than the 8 bytes of "<value/>", and no text in
    // UTF-8 is longer than the reply: room for that many is made once, so
    // that no reply makes the document grow by copying (which holds the old
    // and the new room at once). Room beyond what is used is never touched
    // and costs address space only: a list reply uses a sixth of the nodes
    // and a quarter of the text. Latin-1 text, two bytes a letter in UTF-8,
    // may still grow once.
    doc->nodes.reserve(bytes / 8 + 1);
    doc->text.reserve(bytes);
}

uint32_t ReplyBuilder::NewNode() {
    doc->nodes.emplace_back();
    return static_cast<uint32_t>(doc->nodes.size() - 1);
}

void ReplyBuilder::Link(Frame& container, uint32_t child) {
    Node& c = doc->nodes[container.node];
    if (container.last == kNoNode) {
        c.first = child;
    } else {
        doc->nodes[container.last].next = child;
    }
    container.last = child;
    ++c.count;
}

bool ReplyBuilder::Start(Element kind, std::string_view name) {
    if (frames.size() >= kMaxDepth) {
        return Stop("elements nested deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    if (frames.empty()) {
        if (kind != Element::MethodResponse) {
            return Stop(
                "an XML-RPC response must consist of a <methodResponse> element, this "
                "has a " +
                Tag(name) + " instead");
        }
        sawRoot = true;
        frames.push_back({kind});
        return true;
    }
    Frame& parent = frames.back();
    ++parent.children;
    // The new frame's value and text, made in place at the end.
    uint32_t node = kNoNode;
    size_t mark   = 0;
    switch (parent.kind) {
        case Element::MethodResponse:
            if (kind != Element::Params && kind != Element::Fault) {
                return Stop("<methodResponse> must contain <params> or <fault>, but contains " +
                            Tag(name));
            }
            isFault = kind == Element::Fault;
            break;
        case Element::Params:
            if (kind != Element::Param) {
                return Stop("expected element of type <param>, found " + Tag(name));
            }
            break;
        case Element::Param:
        case Element::Fault:
        case Element::Data:
            if (kind != Element::Value) {
                return Stop(Tag(parent.kind) + " contains a " + Tag(name) +
                            " element, only <value> makes sense");
            }
            break;
        case Element::Struct:
            if (kind != Element::Member) {
                return Stop(Tag(name) + " element found where only <member> makes sense");
            }
            break;
        case Element::Member:
            if (kind != Element::Name && kind != Element::Value) {
                return Stop("<member> element has a " + Tag(name) +
                            " child, only one <name> and one <value> make sense");
            }
            if ((kind == Element::Name && parent.hasName) ||
                (kind == Element::Value && parent.memberValue != kNoNode)) {
                return Stop("<member> element has two " + Tag(name) + " children");
            }
            break;
        case Element::Array:
            if (kind != Element::Data) {
                return Stop("<array> element has a " + Tag(name) +
                            " child, only one <data> makes sense");
            }
            if (parent.children > 1) {
                return Stop("<array> element has more than one child, only one <data> makes sense");
            }
            node = parent.node;
            break;
        case Element::Value:
            if (parent.children > 1) {
                return Stop("<value> has more than one child element, only zero or one make sense");
            }
            if (!IsScalar(kind) && kind != Element::Struct && kind != Element::Array) {
                return Stop("unknown value type: XML element " + Tag(name));
            }
            // A typed value: the text around its element means nothing
            // (and there is none, nearly always).
            if (doc->text.size() != parent.mark) {
                doc->text.resize(parent.mark);
            }
            parent.outsideBmp = false;
            node              = parent.node;
            mark              = doc->text.size();
            if (kind == Element::Struct || kind == Element::Array) {
                Node& n = doc->nodes[parent.node];
                n.type  = kind == Element::Struct ? ValueType::Struct : ValueType::Array;
                n.first = kNoNode;
                n.count = 0;
            }
            break;
        default:
            return Stop(Tag(parent.kind) + " element has a child element " + Tag(name) +
                        ", it should have none");
    }
    if (kind == Element::Value) {
        if (++openValues > kMaxValueDepth) {
            return Stop("values nested deeper than " + std::to_string(kMaxValueDepth) + " levels");
        }
        node = NewNode();
        mark = doc->text.size();
        switch (parent.kind) {
            case Element::Param:
            case Element::Fault:
                result = node;
                break;
            case Element::Data:
                Link(parent, node);
                break;
            case Element::Member:
                parent.memberValue = node;
                // The member's struct is the frame below the member.
                Link(frames[frames.size() - 2], node);
                break;
            default:
                break;
        }
    } else if (kind == Element::Member) {
        node = parent.node;
    } else if (kind == Element::Name) {
        mark = doc->text.size();
    } else if (kind == Element::Struct) {
        node = parent.node;
    }
    scratch.clear();
    Frame& frame = frames.emplace_back();
    frame.kind   = kind;
    frame.node   = node;
    frame.mark   = mark;
    return true;
}

bool ReplyBuilder::Count(Frame& f, uint32_t wanted) {
    if (f.children != wanted) {
        return Stop(Tag(f.kind) + " element has " + std::to_string(f.children) +
                    " children, it should have " + std::to_string(wanted));
    }
    return true;
}

bool ReplyBuilder::EndScalar(Frame& f) {
    Node& n         = doc->nodes[f.node];
    int64_t integer = 0;
    std::string wrong;
    switch (f.kind) {
        case Element::Int:
            wrong     = ReadIntText("int", scratch, std::numeric_limits<int32_t>::max(), integer);
            n.type    = ValueType::Int;
            n.integer = integer;
            break;
        case Element::I8:
            wrong     = ReadIntText("i8", scratch, std::numeric_limits<int64_t>::max(), integer);
            n.type    = ValueType::I8;
            n.integer = integer;
            break;
        case Element::Boolean: {
            bool flag = false;
            wrong     = ReadBooleanText(scratch, flag);
            n.type    = ValueType::Bool;
            n.integer = flag ? 1 : 0;
            break;
        }
        case Element::Double: {
            double real = 0.0;
            wrong       = ReadDoubleText(scratch, real);
            n.type      = ValueType::Double;
            n.real      = real;
            break;
        }
        case Element::Nil:
            n.type = ValueType::Nil;
            break;
        default: {  // the texts
            const std::string_view text(doc->text.data() + f.mark, doc->text.size() - f.mark);
            if (f.kind == Element::DateTime) {
                wrong = CheckDateTimeText(text);
            } else if (f.kind == Element::Base64) {
                wrong = CheckBase64Text(text);
            }
            n.type  = f.kind == Element::String     ? ValueType::String
                      : f.kind == Element::DateTime ? ValueType::DateTime
                                                    : ValueType::Base64;
            n.first = static_cast<uint32_t>(f.mark);
            n.count = static_cast<uint32_t>(text.size());
            break;
        }
    }
    return wrong.empty() || Stop(wrong);
}

bool ReplyBuilder::EndMember(Frame& f) {
    if (f.children != 2) {
        return Stop("<member> element has " + std::to_string(f.children) +
                    " children, only one <name> and one <value> make sense");
    }
    Node& member     = doc->nodes[f.memberValue];
    member.keyOffset = f.nameOffset;
    member.keyLength = f.nameLength;
    return true;
}

bool ReplyBuilder::End() {
    Frame& f = frames.back();
    bool ok  = true;
    switch (f.kind) {
        case Element::MethodResponse:
        case Element::Params:
        case Element::Param:
        case Element::Fault:
        case Element::Array:
            ok = Count(f, 1);
            break;
        case Element::Member:
            ok = EndMember(f);
            break;
        case Element::Name: {
            Frame& member     = frames[frames.size() - 2];
            member.hasName    = true;
            member.nameOffset = static_cast<uint32_t>(f.mark);
            member.nameLength = static_cast<uint32_t>(doc->text.size() - f.mark);
            break;
        }
        case Element::Value:
            --openValues;
            if (f.children == 0) {
                if (f.outsideBmp) {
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
                ok = EndScalar(f);
            }
            break;
    }
    frames.pop_back();
    return ok;
}

bool ReplyBuilder::Text(const char* s, size_t size, bool outsideBmp) {
    if (frames.empty()) {
        return true;  // the text outside the root is white space, or the reader refuses it
    }
    Frame& f = frames.back();
    switch (f.kind) {
        case Element::Value:
            if (f.children != 0) {
                return true;  // around a typed value: ignored
            }
            // Checked at the end: it may still turn out to be the text
            // around a typed value.
            f.outsideBmp = f.outsideBmp || outsideBmp;
            doc->text.append(s, size);
            break;
        case Element::String:
        case Element::Name:
            if (outsideBmp) {
                return Stop(kOutsideBmp);
            }
            [[fallthrough]];
        case Element::DateTime:
        case Element::Base64:
            doc->text.append(s, size);
            break;
        case Element::Int:
        case Element::I8:
        case Element::Boolean:
        case Element::Double:
            scratch.append(s, size);
            break;
        default:
            break;  // text between the elements of a container means nothing
    }
    return true;
}

bool ReplyBuilder::Finish() {
    if (!sawRoot || result == kNoNode) {
        return Stop("the reply holds no value");
    }
    return !isFault || CheckFault();
}

bool ReplyBuilder::CheckFault() {
    const Value value(doc, result);
    if (value.Type() != ValueType::Struct) {
        return Stop("the <value> of a <fault> is not a struct");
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
        return Stop(code.Type() == ValueType::Unset
                        ? "the <fault> struct has no member 'faultCode'"
                        : "the <fault> member 'faultCode' is not an int");
    }
    if (text.Type() != ValueType::String) {
        return Stop(text.Type() == ValueType::Unset
                        ? "the <fault> struct has no member 'faultString'"
                        : "the <fault> member 'faultString' is not a string");
    }
    fault       = true;
    faultCode   = static_cast<int32_t>(code.Integer());
    faultString = std::string(text.Text());
    return true;
}

Value ReplyBuilder::Result(const std::string& method) const {
    if (fault) {
        throw XmlRpcError::Fault(method, faultCode, faultString,
                                 method + ": the service answered with XML-RPC fault " +
                                     std::to_string(faultCode) + ": " + faultString);
    }
    return Value(doc, result);
}

}  // namespace zarn::norvo::xmlrpc
