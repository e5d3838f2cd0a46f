#pragma once

// The XML of a reply, read in one pass as its pieces arrive, into the events
// of a ReplyBuilder. It holds a reply to the XML rules that the XML-RPC
// library the service has always been checked against holds it to, on the
// parser that library reads with: well-formedness, strict UTF-8 (no overlong
// form, surrogate, code point above U+10FFFF, nor U+FFFE or U+FFFF), the five
// predefined entities and character references to XML characters only, no
// DOCTYPE, the XML declaration first if at all, and only UTF-8, US-ASCII and
// ISO-8859-1 (converted to UTF-8 before the scan).
//
// One rule is ours: a name that is not ASCII (of an attribute, a processing
// instruction or an entity) is refused, where a general XML parser would ask
// the name tables of XML 1.0. No reply has one; an element name that is not
// ASCII is refused all the same, as no XML-RPC element is named so.
//
// A token cut at a piece's edge is kept and scanned again only once what is
// kept has doubled, so no byte is scanned more than a few times, whatever the
// cuts, and time stays linear in the reply.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::norvo::xmlrpc {

class ReplyBuilder;

class ReplyScanner {
  public:
    explicit ReplyScanner(ReplyBuilder& builder);

    // Both return false at the first refusal (the scanner's or the
    // builder's): Error() then says what, Line() and Column() where.
    bool Feed(const char* data, size_t size);
    bool Finish();  // the body has ended

    const std::string& Error() const { return error; }
    uint64_t Line() const { return line; }
    uint64_t Column() const { return column; }

  private:
    enum class Encoding : uint8_t { Utf8, Ascii, Latin1 };
    static constexpr ptrdiff_t kIncomplete = 0;
    static constexpr ptrdiff_t kRefused    = -1;

    bool Prologue(bool last);
    bool Declaration(const char* s, size_t n);
    bool Scan(const char* data, size_t size);
    bool ScanPiece(const char* data, size_t size);
    ptrdiff_t ScanWindow(const char* data, size_t size);

    ptrdiff_t Markup(const unsigned char* p, const unsigned char* end);
    ptrdiff_t StartTag(const unsigned char* p, const unsigned char* end);
    ptrdiff_t EndTag(const unsigned char* p, const unsigned char* end);
    ptrdiff_t Comment(const unsigned char* p, const unsigned char* end);
    ptrdiff_t Instruction(const unsigned char* p, const unsigned char* end);
    ptrdiff_t Text(const unsigned char* p, const unsigned char* end);
    ptrdiff_t Outside(const unsigned char* p, const unsigned char* end);
    ptrdiff_t Reference(const unsigned char* p, const unsigned char* end, char* out,
                        size_t& outSize);
    const unsigned char* NameEnd(const unsigned char* p, const unsigned char* end);
    int Character(const unsigned char* p, const unsigned char* end);
    bool CheckCharacters(const unsigned char* p, const unsigned char* end);
    bool Deliver(const unsigned char* from, const unsigned char* to, bool outsideBmp);

    ptrdiff_t Refuse(const unsigned char* at, const char* what);
    ptrdiff_t RefuseAt(uint64_t at, std::string what);
    ptrdiff_t Refused(const unsigned char* at);  // the builder's refusal
    uint64_t At(const unsigned char* p) const {
        return windowAt + static_cast<uint64_t>(p - window);
    }
    void CountLines(uint64_t upTo);

    ReplyBuilder& builder;
    Encoding encoding = Encoding::Utf8;
    bool settled      = false;  // the XML declaration, if any, is read
    bool failed       = false;
    bool sawRoot      = false;
    bool rootClosed   = false;
    bool inCdata      = false;
    size_t depth      = 0;
    // The open elements' names: each is one the builder knows, so it fits.
    struct Open {
        char name[16];
        uint8_t size;
    };
    std::vector<Open> open;
    std::vector<std::string_view> attributes;

    // A token cut at a piece's edge, its offset, and the size it must reach
    // before it is scanned again.
    std::string carry;
    uint64_t carryAt   = 0;
    size_t carryTarget = 0;
    std::string latin;  // a piece of ISO-8859-1, in UTF-8
    uint64_t fed = 0;   // bytes scanned or kept so far, after any conversion

    // The window being scanned, for offsets; and the lines counted so far.
    const unsigned char* window = nullptr;
    uint64_t windowAt           = 0;
    uint64_t counted            = 0;
    uint64_t lines              = 1;
    uint64_t lineStart          = 0;

    std::string error;
    uint64_t line   = 0;
    uint64_t column = 0;
};

}  // namespace zarn::norvo::xmlrpc
