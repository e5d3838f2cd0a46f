/*
 * Builds values and copies them between documents. Each factory fills a new document whose node 0
 * is the value itself; arrays and structs then append a copy of every child's tree, so the result
 * shares nothing with the handles it was built from. Nodes refer to each other and to their texts
 * by index and offset, which survive growth of the arrays but must be set anew in another
 * document.
 */
#include "xmlrpc/wire/value.h"

#include <utility>

namespace zarn::norvo::xmlrpc {

namespace {

bool IsText(ValueType t) {
    return t == ValueType::String || t == ValueType::DateTime || t == ValueType::Base64;
}

bool IsContainer(ValueType t) {
    return t == ValueType::Array || t == ValueType::Struct;
}

// Appends a copy of one node without its children; a text moves into the
// target's buffer, the key is left to the caller.
uint32_t CopyNode(const Document& from, uint32_t node, Document& into) {
    Node copy      = from.nodes[node];
    copy.next      = kNoNode;
    copy.keyOffset = 0;
    copy.keyLength = 0;
    // For a text, `first` is an offset into the source's buffer and must be replaced by the
    // target's end, taken before the append moves it. Numbers came along with the node.
    if (IsText(copy.type)) {
        copy.first = static_cast<uint32_t>(into.text.size());
        into.text.append(from.TextOf(from.nodes[node]));
    } else if (IsContainer(copy.type)) {
        copy.first = kNoNode;
        copy.count = 0;
    }
    into.nodes.push_back(copy);
    return static_cast<uint32_t>(into.nodes.size() - 1);
}

void SetKey(Document& doc, uint32_t node, std::string_view key) {
    doc.nodes[node].keyOffset = static_cast<uint32_t>(doc.text.size());
    doc.nodes[node].keyLength = static_cast<uint32_t>(key.size());
    doc.text.append(key);
}

// Links `child` as the last child of `container`, whose last child so far is
// `last`.
void Link(Document& doc, uint32_t container, uint32_t& last, uint32_t child) {
    if (last == kNoNode) {
        doc.nodes[container].first = child;
    } else {
        doc.nodes[last].next = child;
    }
    last = child;
    ++doc.nodes[container].count;
}

// An Array or Struct made here is already a complete empty one: no first child and a count of 0.
std::shared_ptr<Document> Scalar(ValueType type) {
    auto doc = std::make_shared<Document>();
    doc->nodes.emplace_back();
    doc->nodes.back().type = type;
    return doc;
}

}  // namespace

uint32_t CopyTree(const Value& v, Document& into) {
    if (v.DocumentOf() == nullptr) {
        // A handle without a document becomes an Unset node, so the child keeps its place in the
        // container; WriteCall refuses such a value.
        into.nodes.emplace_back();
        return static_cast<uint32_t>(into.nodes.size() - 1);
    }
    const Document& from = *v.DocumentOf();
    const uint32_t root  = CopyNode(from, v.NodeIndex(), into);
    struct Pending {
        uint32_t source;  // the next source child to copy
        uint32_t target;  // the copied container
        uint32_t last;    // its last child so far
    };
    std::vector<Pending> stack;
    // In a text node `first` is an offset, not a node number, so only containers may be walked.
    if (IsContainer(from.nodes[v.NodeIndex()].type)) {
        stack.push_back({from.nodes[v.NodeIndex()].first, root, kNoNode});
    }
    while (!stack.empty()) {
        Pending& top = stack.back();
        if (top.source == kNoNode) {
            stack.pop_back();
            continue;
        }
        const uint32_t source = top.source;
        // Steps on before descending, so the walk resumes at the next sibling once the inner
        // container is done. [1, [2], 3] copied into an empty document gives nodes 0 to 4 as
        // outer, 1, inner, 2, 3, and the inner array's `next` is 4.
        top.source            = from.nodes[source].next;
        const uint32_t copy   = CopyNode(from, source, into);
        SetKey(into, copy, from.KeyOf(from.nodes[source]));
        Link(into, top.target, top.last, copy);
        if (IsContainer(from.nodes[source].type)) {
            // `top` may move when the stack grows.
            stack.push_back({from.nodes[source].first, copy, kNoNode});
        }
    }
    return root;
}

Value Value::Int(int32_t v) {
    auto doc              = Scalar(ValueType::Int);
    doc->nodes[0].integer = v;
    return {std::move(doc), 0};
}

Value Value::Bool(bool v) {
    auto doc              = Scalar(ValueType::Bool);
    doc->nodes[0].integer = v ? 1 : 0;
    return {std::move(doc), 0};
}

Value Value::Double(double v) {
    auto doc           = Scalar(ValueType::Double);
    doc->nodes[0].real = v;
    return {std::move(doc), 0};
}

Value Value::String(std::string_view v) {
    auto doc            = Scalar(ValueType::String);
    // Needed for the empty text too: TextOf adds `first` to the buffer's start, and the default
    // kNoNode would point far outside it.
    doc->nodes[0].first = 0;
    doc->nodes[0].count = static_cast<uint32_t>(v.size());
    doc->text.assign(v);
    return {std::move(doc), 0};
}

Value Value::I8(int64_t v) {
    auto doc              = Scalar(ValueType::I8);
    doc->nodes[0].integer = v;
    return {std::move(doc), 0};
}

Value Value::Nil() {
    return {Scalar(ValueType::Nil), 0};
}

Value Value::Array(const std::vector<Value>& elements) {
    auto doc      = Scalar(ValueType::Array);
    uint32_t last = kNoNode;
    for (const Value& element : elements) {
        const uint32_t copy = CopyTree(element, *doc);
        // CopyTree leaves its root without a key, so an element that was a struct member does not
        // bring its old key along.
        Link(*doc, 0, last, copy);
    }
    return {std::move(doc), 0};
}

Value Value::Struct(const std::map<std::string, Value>& members) {
    auto doc      = Scalar(ValueType::Struct);
    uint32_t last = kNoNode;
    // The map yields unique keys in byte-wise order, which becomes the order of the members in the
    // chain.
    for (const auto& [key, member] : members) {
        const uint32_t copy = CopyTree(member, *doc);
        SetKey(*doc, copy, key);
        Link(*doc, 0, last, copy);
    }
    return {std::move(doc), 0};
}

}  // namespace zarn::norvo::xmlrpc
