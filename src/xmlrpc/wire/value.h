#pragma once

// XML-RPC values as one flat, shared document: every value of a reply is a
// fixed-size node in one array, every text sits in one buffer, and a value is
// a handle of the document and a node number. A reply of many thousand
// structs is a few allocations, copying a handle shares the document, and
// freeing it is freeing two arrays, however deep the reply was nested.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::norvo::xmlrpc {

enum class ValueType : uint8_t {
    Unset,  // a handle that was never given a value
    Int,
    Bool,
    Double,
    String,
    Array,
    Struct,
    // Types a reply may carry but that no record reads: kept so that such a
    // member fails only when a decoder asks for it, with the type's error.
    I8,
    DateTime,
    Base64,
    Nil,
};

constexpr uint32_t kNoNode = 0xFFFFFFFFu;

// One value. Containers chain their children through `next`.
struct Node {
    ValueType type     = ValueType::Unset;
    uint32_t next      = kNoNode;  // the next element of an array or member of a struct
    uint32_t keyOffset = 0;        // a struct member's key, in Document::text
    uint32_t keyLength = 0;
    uint32_t first     = kNoNode;  // containers: first child; texts: offset in Document::text
    uint32_t count     = 0;        // containers: number of children; texts: length
    union {
        int64_t integer;  // Int, Bool, I8
        double real;      // Double
    };
    Node() : integer(0) {}
};

struct Document {
    std::vector<Node> nodes;
    std::string text;

    std::string_view TextOf(const Node& n) const { return {text.data() + n.first, n.count}; }
    std::string_view KeyOf(const Node& n) const { return {text.data() + n.keyOffset, n.keyLength}; }
};

// A handle of one value in a shared document. Cheap to copy.
class Value {
  public:
    Value() = default;  // Unset
    Value(std::shared_ptr<const Document> document, uint32_t node)
        : doc(std::move(document)), index(node) {}

    static Value Int(int32_t v);
    static Value Bool(bool v);
    static Value Double(double v);
    static Value String(std::string_view v);
    static Value I8(int64_t v);
    static Value Nil();
    static Value Array(const std::vector<Value>& elements);
    static Value Struct(const std::map<std::string, Value>& members);

    ValueType Type() const { return doc ? doc->nodes[index].type : ValueType::Unset; }

    // Reads of the payload; only valid for a value of the matching type.
    int64_t Integer() const { return doc->nodes[index].integer; }
    double Real() const { return doc->nodes[index].real; }
    std::string_view Text() const { return doc->TextOf(doc->nodes[index]); }
    uint32_t Count() const { return doc->nodes[index].count; }

    // Visits the elements of an array, or the members of a struct with their
    // keys, in the order of the reply.
    template <class Visit>
    void ForEachChild(Visit visit) const {
        const Node& container = doc->nodes[index];
        for (uint32_t i = container.first; i != kNoNode; i = doc->nodes[i].next) {
            visit(doc->KeyOf(doc->nodes[i]), Value(doc, i));
        }
    }

    const Document* DocumentOf() const { return doc.get(); }
    uint32_t NodeIndex() const { return index; }

    // Points this handle at another node of its document: no reference
    // count changes, which a walk over many thousand values notices.
    void Rebind(uint32_t node) { index = node; }

  private:
    std::shared_ptr<const Document> doc;
    uint32_t index = 0;
};

// Walks the children of an array or a struct in the order of the reply,
// without a handle per child: Node() is what Value::Rebind takes. Valid while
// a handle of the document lives.
class ChildCursor {
  public:
    explicit ChildCursor(const Value& container)
        : doc(container.DocumentOf()), at(doc->nodes[container.NodeIndex()].first) {}

    bool AtEnd() const { return at == kNoNode; }
    void Next() { at = doc->nodes[at].next; }

    uint32_t Node() const { return at; }
    ValueType Type() const { return doc->nodes[at].type; }
    // A struct member's key; empty for an array element.
    std::string_view Key() const { return doc->KeyOf(doc->nodes[at]); }
    // Of a container child: the number of its children, and a cursor on them.
    uint32_t Count() const { return doc->nodes[at].count; }
    ChildCursor Children() const { return ChildCursor(doc, doc->nodes[at].first); }

  private:
    ChildCursor(const Document* document, uint32_t first) : doc(document), at(first) {}

    const Document* doc;
    uint32_t at;
};

// Copies the tree of `v` into `into` and returns the new node's index. The
// walk keeps its own stack, so no depth can overflow the thread's.
uint32_t CopyTree(const Value& v, Document& into);

}  // namespace zarn::norvo::xmlrpc
