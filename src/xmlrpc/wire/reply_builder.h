#pragma once

// The value document of one XML-RPC methodResponse, built from the events of
// whatever reads its XML: elements started and ended, and their texts. Here
// are the XML-RPC rules, applied as the events come (child counts, scalar
// texts, the fault's members, values nested at most kMaxValueDepth deep);
// the XML rules are the reader's.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xmlrpc/wire/value.h"

namespace zarn::norvo::xmlrpc {

// The elements of a reply, as the XML-RPC library reads them.
enum class Element : uint8_t {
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

// The element named `name`.
Element ElementNamed(std::string_view name);

// Whether the UTF-8 text holds a character outside the Basic Multilingual
// Plane (a lead byte of four).
bool OutsideBmp(const char* s, size_t n);

// The refusal of a reply to `method`, at `line` and `column` of its body.
[[noreturn]] void ThrowMalformed(const std::string& method, uint64_t line, uint64_t column,
                                 const std::string& what);

class ReplyBuilder {
  public:
    static constexpr size_t kMaxDepth = 256;
    // Values within values, the reply's own included, as that library counts.
    static constexpr size_t kMaxValueDepth = 64;

    ReplyBuilder();

    // See ReplySink::SizeHint.
    void SizeHint(size_t bytes);

    // The first bytes of the body, before any reader sees them: what no
    // reply in an encoding of one byte a character starts with. Returns the
    // refusal, or the empty text.
    std::string Sniff(const char* data, size_t size);

    // The events; each returns false once the reply is refused, and Error()
    // then says why. `name` is the element's name as written, for messages.
    // `outsideBmp`: the text holds a character outside the Basic Multilingual
    // Plane, which the library refuses in every text that becomes a string.
    bool Start(Element element, std::string_view name);
    bool End();
    bool Text(const char* s, size_t n, bool outsideBmp);

    // Whether text here becomes part of a value. Elsewhere it means nothing
    // (white space between elements, mostly): a reader need not deliver it,
    // only check it.
    bool TextMatters() const {
        if (frames.empty()) {
            return false;
        }
        const Frame& f = frames.back();
        return f.kind >= Element::Int
                   ? f.kind < Element::Nil
                   : f.kind == Element::Name || (f.kind == Element::Value && f.children == 0);
    }

    // After the last event of a well-formed document: false if it holds no
    // value or a fault that is not one.
    bool Finish();

    const std::string& Error() const { return error; }
    bool IsFault() const { return fault; }
    int32_t FaultCode() const { return faultCode; }
    const std::string& FaultString() const { return faultString; }
    // The reply's one parameter; throws XmlRpcError (Fault) for a fault.
    Value Result(const std::string& method) const;

  private:
    // One open element.
    struct Frame {
        Element kind      = Element::Unknown;
        uint32_t children = 0;        // child elements so far
        uint32_t node     = kNoNode;  // Value and scalars: its value; Struct, Data: the container
        uint32_t last     = kNoNode;  // Struct, Data: the last child linked
        size_t mark       = 0;        // where this element's text starts in Document::text
        // Member: its name and value, in whichever order they came.
        uint32_t memberValue = kNoNode;
        uint32_t nameOffset  = 0;
        uint32_t nameLength  = 0;
        bool hasName         = false;
        bool outsideBmp      = false;  // Value: its text so far holds such a character
    };

    bool Stop(std::string what);
    uint32_t NewNode();
    void Link(Frame& container, uint32_t child);
    bool EndScalar(Frame& f);
    bool EndMember(Frame& f);
    bool Count(Frame& f, uint32_t wanted);
    bool CheckFault();

    std::shared_ptr<Document> doc = std::make_shared<Document>();
    std::vector<Frame> frames;
    std::string scratch;  // the text of a numeric scalar
    uint32_t result   = kNoNode;
    size_t openValues = 0;
    bool sawRoot      = false;
    bool isFault      = false;
    bool started      = false;
    size_t sniffed    = 0;  // bytes of the reply's start looked at for NUL
    std::string error;
    bool fault        = false;
    int32_t faultCode = 0;
    std::string faultString;
};

}  // namespace zarn::norvo::xmlrpc
