/*
 * Checks a reply's XML as it arrives and reports its elements and texts to the builder. Feed
 * collects bytes until Prologue has settled the encoding; from then on Scan turns Latin-1 into
 * UTF-8 and ScanPiece runs ScanWindow over each piece. ScanWindow hands each token to Markup, Text
 * or Outside, which return the bytes taken, kIncomplete or kRefused. A cut token waits in `carry`
 * and is scanned again from its start, so a tag must cause no event before it is whole. A refusal
 * is final: it records the message, line and column, and later calls fail.
 */
#include "xmlrpc/wire/reply_scanner.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "xmlrpc/wire/reply_builder.h"

namespace zarn::norvo::xmlrpc {

namespace {

using Byte = unsigned char;

// The bytes at which a run stops: of text in an element, of a CDATA
// section's text, of an attribute value; and the bytes of ASCII names.
enum Class : uint8_t {
    // Single bits, since one byte can be in several classes: ']' stops both text and CDATA, and CR
    // is white space as well as a stop.
    kTextStop  = 1,
    kCdataStop = 2,
    kValueStop = 4,
    kNameStart = 8,
    kNameChar  = 16,
    kSpace     = 32,
    kControl   = 64,
};

// Evaluated at compile time, so that the scanning loops pay one table load and one mask a byte. A
// control gets 1 + 2 + 4 + 64 = 71, the letter 'a' 8 + 16 = 24.
constexpr std::array<uint8_t, 256> MakeClasses() {
    std::array<uint8_t, 256> c{};
    for (int b = 0; b < 256; ++b) {
        uint8_t k          = 0;
        const bool control = b < 0x20 && b != '\t' && b != '\n' && b != '\r';
        // CR stops a run of text because line ends are rewritten to LF; bytes from 0x80 stop it
        // because they must be checked as UTF-8.
        if (control || b >= 0x80 || b == '\r') {
            k |= kTextStop | kCdataStop;
        }
        // CR is no stop here: attribute values are dropped, so their line ends need no rewriting.
        if (control || b >= 0x80) {
            k |= kValueStop;
        }
        if (b == '<' || b == '&' || b == ']') {
            k |= kTextStop;
        }
        if (b == ']') {
            k |= kCdataStop;
        }
        if (b == '<' || b == '&' || b == '"' || b == '\'') {
            k |= kValueStop;
        }
        const bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
        if (letter || b == '_' || b == ':') {
            k |= kNameStart | kNameChar;
        }
        if ((b >= '0' && b <= '9') || b == '.' || b == '-') {
            k |= kNameChar;
        }
        if (b == ' ' || b == '\t' || b == '\r' || b == '\n') {
            k |= kSpace;
        }
        if (control) {
            k |= kControl;
        }
        c[static_cast<size_t>(b)] = k;
    }
    return c;
}

constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

inline bool Has(Byte b, Class k) {
    return (kClasses[b] & k) != 0;
}

const char* const kInvalid   = "not valid XML: not well-formed (invalid token)";
const char* const kBadChar   = "not valid XML: reference to invalid character number";
const char* const kJunk      = "not valid XML: junk after document element";
const char* const kNonAscii  = "not valid XML: a name that is not ASCII (none is read)";
const char* const kMisplaced = "not valid XML: XML or text declaration not at start of entity";
const char* const kBadDecl   = "not valid XML: XML declaration not well-formed";

// A cut token is scanned again once it is at least this much larger, or
// twice its size.
constexpr size_t kMinGrowth = 256;

// Both conditions must hold: 100 kept bytes wait for 356, 1000 wait for 2000. Doubling keeps the
// total work in proportion to the token's length, even when a long token arrives in tiny chunks.
size_t Grown(size_t size) {
    return std::max(2 * size, size + kMinGrowth);
}

// The characters XML 1.0 allows, which leaves out NUL, most controls, the surrogates, U+FFFE and
// U+FFFF. Needed for character references, whose numbers can name what raw bytes could not.
bool IsXmlCharacter(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Writes 1 to 4 bytes without a terminating NUL, so `out` needs room for four. The caller has
// checked the range. U+20AC, for example, becomes E2 82 AC.
size_t Utf8(uint32_t c, char* out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

// Only `text` is folded, so `lower` must be given in lower case. Folding by hand keeps the locale
// out of it.
bool IsAsciiNoCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != lower[i]) {
            return false;
        }
    }
    return true;
}

// The first "--" (comments) or "?>" (instructions) from `p`: its position,
// or nullptr when the window ends before one is known.
const Byte* FindPair(const Byte* p, const Byte* end, Byte first, Byte second) {
    while (p < end) {
        const Byte* q =
            static_cast<const Byte*>(std::memchr(p, first, static_cast<size_t>(end - p)));
        if (q == nullptr || q + 1 >= end) {
            return nullptr;
        }
        if (q[1] == second) {
            return q;
        }
        p = q + 1;
    }
    return nullptr;
}

}  // namespace

ReplyScanner::ReplyScanner(ReplyBuilder& b) : builder(b) {
    open.reserve(ReplyBuilder::kMaxDepth + 1);
}

// Counts the line ends between `counted` and `upTo`. Both must lie in the current window, so this
// has to run before the window's bytes are dropped or replaced. The early return also means that a
// null window is never read when nothing is left to count.
void ReplyScanner::CountLines(uint64_t upTo) {
    if (upTo <= counted) {
        return;
    }
    const Byte* p   = window + (counted - windowAt);
    const Byte* end = window + (upTo - windowAt);
    while (p < end) {
        const Byte* q =
            static_cast<const Byte*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (q == nullptr) {
            break;
        }
        ++lines;
        lineStart = At(q) + 1;
        p         = q + 1;
    }
    counted = upTo;
}

// Returns kRefused so that a caller can refuse and return in one statement. The column is in
// bytes, from 1: in "ab\ncd" the 'd' at offset 4 has its line start at 3, hence column 4 - 3 + 1 =
// 2.
ptrdiff_t ReplyScanner::RefuseAt(uint64_t at, std::string what) {
    CountLines(at);
    failed = true;
    error  = std::move(what);
    line   = lines;
    column = at - lineStart + 1;
    return kRefused;
}

ptrdiff_t ReplyScanner::Refuse(const Byte* at, const char* what) {
    return RefuseAt(At(at), what);
}

ptrdiff_t ReplyScanner::Refused(const Byte* at) {
    return RefuseAt(At(at), builder.Error());
}

// An empty run costs no call to the builder. A refusal is placed at the start of the run, which is
// why a character that may be refused is delivered separately.
bool ReplyScanner::Deliver(const Byte* from, const Byte* to, bool outsideBmp) {
    if (from == to) {
        return true;
    }
    if (!builder.Text(reinterpret_cast<const char*>(from), static_cast<size_t>(to - from),
                      outsideBmp)) {
        Refused(from);
        return false;
    }
    return true;
}

// The length of the character at `p` (2 to 4 bytes, its first byte 0x80 or
// more), 0 if the window ends inside it, or -1 for a byte that no character
// of the reply's encoding has there.
int ReplyScanner::Character(const Byte* p, const Byte* end) {
    const Byte b = p[0];
    // A reply declared as US-ASCII has no byte from 0x80 on. Latin-1 needs no case here, as it was
    // converted to UTF-8 before the scan.
    if (encoding == Encoding::Ascii) {
        return -1;
    }
    int size = 0;
    Byte low = 0x80, high = 0xBF;  // the second byte's range
    // C0 and C1 are left out: they could only start an overlong form of an ASCII character.
    if (b >= 0xC2 && b <= 0xDF) {
        size = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        size = 3;
        // After E0, a second byte below A0 would be an overlong form; after ED, one above 9F would
        // be a surrogate, as in ED A0 80 for U+D800.
        low  = b == 0xE0 ? 0xA0 : 0x80;
        high = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        size = 4;
        // After F0, a second byte below 90 would be overlong; after F4, one above 8F would pass
        // U+10FFFF.
        low  = b == 0xF0 ? 0x90 : 0x80;
        high = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        return -1;
    }
    for (int i = 1; i < size; ++i) {
        // The bytes at hand are judged before more are asked for: E2 82 at the window's end gives
        // 0, but E2 41 gives -1 at once.
        if (p + i >= end) {
            return 0;
        }
        const Byte c = p[i];
        if (i == 1 ? (c < low || c > high) : (c & 0xC0) != 0x80) {
            return -1;
        }
    }
    // U+FFFE and U+FFFF are no XML characters.
    if (b == 0xEF && p[1] == 0xBF && p[2] >= 0xBE) {
        return -1;
    }
    return size;
}

// The characters of a comment's or an instruction's text, all in the window.
bool ReplyScanner::CheckCharacters(const Byte* p, const Byte* end) {
    while (p < end) {
        const Byte b = *p;
        if (b < 0x80) {
            if (Has(b, kControl)) {
                Refuse(p, kInvalid);
                return false;
            }
            ++p;
            continue;
        }
        const int n = Character(p, end);
        // A cut character (0) is an error here, unlike in Text: the closing mark already stands at
        // `end`, so no further byte can complete it.
        if (n <= 0) {
            Refuse(p, kInvalid);
            return false;
        }
        p += n;
    }
    return true;
}

// The end of the ASCII name at `p` (before `end`), or nullptr once refused.
const unsigned char* ReplyScanner::NameEnd(const Byte* p, const Byte* end) {
    // Reads `*p` at once, so the caller makes sure that `p` is before `end`. A result equal to
    // `end` means the name may go on in the next chunk; callers must then treat the token as
    // incomplete.
    if (!Has(*p, kNameStart)) {
        Refuse(p, *p >= 0x80 ? kNonAscii : kInvalid);
        return nullptr;
    }
    ++p;
    while (p < end && Has(*p, kNameChar)) {
        ++p;
    }
    return p;
}

// `&...;` at `p`: its length, with the character it stands for in `out`.
ptrdiff_t ReplyScanner::Reference(const Byte* p, const Byte* end, char* out, size_t& outSize) {
    const Byte* q = p + 1;
    if (q == end) {
        return kIncomplete;
    }
    if (*q == '#') {
        ++q;
        if (q == end) {
            return kIncomplete;
        }
        // Only a small 'x' marks hexadecimal. In "&#X41;" the 'X' is no digit and the reference is
        // refused.
        const bool hex = *q == 'x';
        if (hex) {
            ++q;
        }
        uint32_t value = 0;
        bool digits    = false;
        for (; q < end; ++q) {
            const Byte c = *q;
            uint32_t d   = 0;
            if (c >= '0' && c <= '9') {
                d = static_cast<uint32_t>(c - '0');
            } else if (hex && c >= 'a' && c <= 'f') {
                d = static_cast<uint32_t>(c - 'a' + 10);
            } else if (hex && c >= 'A' && c <= 'F') {
                d = static_cast<uint32_t>(c - 'A' + 10);
            } else {
                break;
            }
            digits = true;
            // Past the last code point it stays past it, without overflow.
            value = std::min<uint32_t>(value * (hex ? 16 : 10) + d, 0x110000);
        }
        if (q == end) {
            return kIncomplete;
        }
        // The ';' may come only after a digit: "&#;" and "&#x;" are refused as well as "&#65 ".
        if (*q != ';' || !digits) {
            return Refuse(q, kInvalid);
        }
        // Well-formed but naming no XML character, such as "&#0;" or "&#xD800;"; the refusal
        // points at the '&', not at the digits.
        if (!IsXmlCharacter(value)) {
            return Refuse(p, kBadChar);
        }
        // "&#x20AC;" puts 3 bytes into `out` and returns 8, the length of the reference itself.
        outSize = Utf8(value, out);
        return q + 1 - p;
    }
    q = NameEnd(q, end);
    if (q == nullptr) {
        return kRefused;
    }
    if (q == end) {
        return kIncomplete;
    }
    if (*q != ';') {
        return Refuse(q, *q >= 0x80 ? kNonAscii : kInvalid);
    }
    const std::string_view name(reinterpret_cast<const char*>(p + 1),
                                static_cast<size_t>(q - p - 1));
    char c = 0;
    if (name == "lt") {
        c = '<';
    } else if (name == "gt") {
        c = '>';
    } else if (name == "amp") {
        c = '&';
    } else if (name == "quot") {
        c = '"';
    } else if (name == "apos") {
        c = '\'';
    } else {
        // Names are declared in a DOCTYPE, which Markup refuses, so the five predefined ones are
        // all there can be.
        return Refuse(p, "not valid XML: undefined entity");
    }
    out[0]  = c;
    outSize = 1;
    return q + 1 - p;
}

// Text inside the root, up to the next markup or the end of the window; or,
// in a CDATA section, its text up to its end or the window's, where '<' and
// '&' are text and "]]>" ends the section.
ptrdiff_t ReplyScanner::Text(const Byte* p, const Byte* end) {
    const bool cdata  = inCdata;
    // Neither '<' nor '&' is a stop in CDATA, so the branches for them below are reached in plain
    // text only.
    const Class stops = cdata ? kCdataStop : kTextStop;
    const Byte* s     = p;
    const Byte* run   = p;
    // No element starts or ends within a run of text.
    const bool keep    = builder.TextMatters();
    // Text that matters to no value is still scanned and checked in full; it just does not reach
    // the builder.
    const auto deliver = [&](const Byte* from, const Byte* to, bool outsideBmp) {
        return !keep || Deliver(from, to, outsideBmp);
    };
    // Holds on each return that is not a refusal: the text before the returned offset has been
    // delivered, and none after it has. The rest is scanned again later, so a slip here would lose
    // or repeat text.
    for (;;) {
        while (s < end && !Has(*s, stops)) {
            ++s;
        }
        // Plain text need not be whole to be taken: the builder appends the next piece to it, and
        // nothing has to be carried.
        if (s == end) {
            return deliver(run, s, false) ? s - p : kRefused;
        }
        const Byte b = *s;
        if (b == '<') {
            return deliver(run, s, false) ? s - p : kRefused;
        }
        if (b == ']') {
            // "]]>" ends a CDATA section and stands nowhere else in text.
            if (s + 1 < end && s[1] != ']') {
                ++s;
                continue;
            }
            // "]" or "]]" at the window's end may be the start of "]]>", so the run stops before
            // it and the brackets wait for more input.
            if (s + 2 >= end) {
                return deliver(run, s, false) ? s - p : kRefused;
            }
            if (s[2] != '>') {
                // One byte only: in "]]]>" the end mark starts at the second bracket.
                ++s;
                continue;
            }
            if (!cdata) {
                return Refuse(s, kInvalid);
            }
            if (!deliver(run, s, false)) {
                return kRefused;
            }
            inCdata = false;
            return s + 3 - p;
        }
        if (b >= 0x80) {
            const int n = Character(s, end);
            if (n < 0) {
                return Refuse(s, kInvalid);
            }
            if (n == 0) {
                // The text before a cut character is taken now; the bytes of the character stay
                // behind until the rest arrives.
                return deliver(run, s, false) ? s - p : kRefused;
            }
            // Characters of two or three bytes stay in the run and cost no separate delivery.
            if (n != 4) {
                s += n;
                continue;
            }
            // Delivered at its own offset, for the message.
            if (!deliver(run, s, false) || !deliver(s, s + 4, true)) {
                return kRefused;
            }
            s += 4;
            run = s;
            continue;
        }
        // The run goes out before the reference or line end that follows it, as the builder
        // appends texts in the order they come.
        if (!deliver(run, s, false)) {
            return kRefused;
        }
        if (b == '&') {
            char out[4];
            size_t size         = 0;
            const ptrdiff_t got = Reference(s, end, out, size);
            if (got == kIncomplete) {
                // Leaves the '&' in place: for "ab&am" this returns 2, with "ab" already
                // delivered. At the very start of the window it returns 0.
                return s - p;
            }
            if (got == kRefused) {
                return kRefused;
            }
            // Four bytes of UTF-8 mean a character from U+10000 on, so a reference to one is
            // flagged just as the raw character is.
            if (keep && !builder.Text(out, size, size == 4)) {
                return Refused(s);
            }
            s += got;
        } else if (b == '\r') {
            // A line ends in CR, LF or CR LF: the text has LF for each.
            if (s + 1 == end) {
                // Whether an LF follows is not known yet. Taking the CR now would make a CR LF
                // split between two chunks into two line ends.
                return s - p;
            }
            if (keep && !builder.Text("\n", 1, false)) {
                return Refused(s);
            }
            s += s[1] == '\n' ? 2 : 1;
        } else {
            return Refuse(s, kInvalid);  // a control
        }
        // The next run starts after what was replaced, so the source bytes of a reference or CR
        // are never delivered themselves.
        run = s;
    }
}

// Before and after the root: white space only.
ptrdiff_t ReplyScanner::Outside(const Byte* p, const Byte* end) {
    // Called when `*p` is not '<', so it either takes at least one byte of white space or refuses.
    // It never returns 0.
    const Byte* s = p;
    while (s < end && Has(*s, kSpace)) {
        ++s;
    }
    if (s < end && *s != '<') {
        return Refuse(s, rootClosed ? kJunk : "not valid XML: syntax error");
    }
    return s - p;
}

ptrdiff_t ReplyScanner::Comment(const Byte* p, const Byte* end) {
    // The first "--" ends the comment, and must be followed by '>'.
    const Byte* q = FindPair(p + 4, end, '-', '-');
    // The byte after the "--" must be at hand as well, as it decides between the comment's end and
    // an error.
    if (q == nullptr || q + 2 >= end) {
        return kIncomplete;
    }
    if (q[2] != '>') {
        return Refuse(q, kInvalid);
    }
    // Checked only once the end is known, so a comment that arrives in many chunks is not checked
    // anew on each scan.
    if (!CheckCharacters(p + 4, q)) {
        return kRefused;
    }
    return q + 3 - p;
}

// Instructions are checked and dropped; the builder hears nothing of them.
ptrdiff_t ReplyScanner::Instruction(const Byte* p, const Byte* end) {
    const Byte* q = p + 2;
    if (q == end) {
        return kIncomplete;
    }
    q = NameEnd(q, end);
    if (q == nullptr) {
        return kRefused;
    }
    if (q == end) {
        return kIncomplete;
    }
    const std::string_view target(reinterpret_cast<const char*>(p + 2),
                                  static_cast<size_t>(q - p - 2));
    if (*q >= 0x80) {
        return Refuse(q, kNonAscii);
    }
    // A declaration at the very start was taken by Prologue, so one met here stands too late, be
    // it only after a space.
    if (target == "xml") {
        return Refuse(p, kMisplaced);
    }
    // Other spellings, such as "XML", are reserved by the XML standard.
    if (IsAsciiNoCase(target, "xml")) {
        return Refuse(p, kInvalid);
    }
    // "<?name?>" has no text, so it needs no white space after the target.
    if (*q == '?') {
        if (q + 1 == end) {
            return kIncomplete;
        }
        return q[1] == '>' ? q + 2 - p : Refuse(q, kInvalid);
    }
    if (!Has(*q, kSpace)) {
        return Refuse(q, kInvalid);
    }
    const Byte* close = FindPair(q, end, '?', '>');
    if (close == nullptr) {
        return kIncomplete;
    }
    if (!CheckCharacters(q, close)) {
        return kRefused;
    }
    return close + 2 - p;
}

// Reads the whole tag before the builder is told. A tag cut anywhere is scanned again from its
// '<', so an event sent earlier would be sent twice.
ptrdiff_t ReplyScanner::StartTag(const Byte* p, const Byte* end) {
    const Byte* q = NameEnd(p + 1, end);
    if (q == nullptr) {
        return kRefused;
    }
    const std::string_view name(reinterpret_cast<const char*>(p + 1),
                                static_cast<size_t>(q - p - 1));
    // A member, so that its room is reused from tag to tag. It must be emptied here, since a cut
    // tag leaves its names behind.
    attributes.clear();
    bool empty = false;
    for (;;) {
        if (q == end) {
            return kIncomplete;
        }
        if (*q == '>') {
            ++q;
            break;
        }
        if (*q == '/') {
            if (q + 1 == end) {
                return kIncomplete;
            }
            if (q[1] != '>') {
                return Refuse(q, kInvalid);
            }
            q += 2;
            empty = true;
            break;
        }
        // White space has to come before each attribute, and nothing else may follow the element's
        // name directly.
        if (!Has(*q, kSpace)) {
            return Refuse(q, *q >= 0x80 ? kNonAscii : kInvalid);
        }
        while (q < end && Has(*q, kSpace)) {
            ++q;
        }
        if (q == end) {
            return kIncomplete;
        }
        // The white space ended the tag rather than introducing an attribute, as in "<value >";
        // the checks at the loop's top deal with it.
        if (*q == '>' || *q == '/') {
            continue;
        }
        // An attribute: its value means nothing, but it must be well-formed.
        const Byte* const attribute = q;
        q                           = NameEnd(q, end);
        if (q == nullptr) {
            return kRefused;
        }
        attributes.emplace_back(reinterpret_cast<const char*>(attribute),
                                static_cast<size_t>(q - attribute));
        while (q < end && Has(*q, kSpace)) {
            ++q;
        }
        if (q == end) {
            return kIncomplete;
        }
        if (*q != '=') {
            return Refuse(q, *q >= 0x80 ? kNonAscii : kInvalid);
        }
        ++q;
        while (q < end && Has(*q, kSpace)) {
            ++q;
        }
        if (q == end) {
            return kIncomplete;
        }
        const Byte quote = *q;
        if (quote != '"' && quote != '\'') {
            return Refuse(q, kInvalid);
        }
        ++q;
        for (;;) {
            while (q < end && !Has(*q, kValueStop)) {
                ++q;
            }
            if (q == end) {
                return kIncomplete;
            }
            const Byte b = *q;
            if (b == quote) {
                ++q;
                break;
            }
            // The quote of the other kind is plain text within the value, as in a="it's".
            if (b == '"' || b == '\'') {
                ++q;
            } else if (b == '&') {
                char out[4];
                size_t size         = 0;
                const ptrdiff_t got = Reference(q, end, out, size);
                // Passes on both kIncomplete and kRefused, which relies on neither being positive.
                if (got <= 0) {
                    return got;
                }
                q += got;
            } else if (b >= 0x80) {
                const int n = Character(q, end);
                if (n <= 0) {
                    return n == 0 ? kIncomplete : Refuse(q, kInvalid);
                }
                q += n;
            } else {
                return Refuse(q, kInvalid);  // '<' or a control
            }
        }
        // After a value, white space or the tag's end.
        if (q == end) {
            return kIncomplete;
        }
        // Refuses a="1"b="2", where the second attribute follows the first without a space.
        if (!Has(*q, kSpace) && *q != '>' && *q != '/') {
            return Refuse(q, kInvalid);
        }
    }
    // Sorting brings equal names side by side, so one pass over neighbours finds a repeated one.
    // Order has no other use here.
    if (attributes.size() > 1) {
        std::sort(attributes.begin(), attributes.end());
        if (std::adjacent_find(attributes.begin(), attributes.end()) != attributes.end()) {
            return Refuse(p, "not valid XML: duplicate attribute");
        }
    }
    // A second root is refused only after its tag has proved whole and well-formed, so syntax
    // errors in it are reported first.
    if (rootClosed) {
        return Refuse(p, kJunk);
    }
    if (!builder.Start(ElementNamed(name), name)) {
        return Refused(p);
    }
    sawRoot = true;
    // "<value/>" is a start and an end in one. It is never pushed on `open`, so `depth` still
    // tells whether it was the root itself.
    if (empty) {
        if (!builder.End()) {
            return Refused(p);
        }
        rootClosed = depth == 0;
    } else {
        // The builder refuses every element it does not know, and knows
        // none whose name is longer.
        Open& o = open.emplace_back();
        o.size  = static_cast<uint8_t>(std::min(name.size(), sizeof o.name));
        std::memcpy(o.name, name.data(), o.size);
        // Kept equal to the number of entries in `open`; EndTag takes both down together.
        ++depth;
    }
    return q - p;
}

ptrdiff_t ReplyScanner::EndTag(const Byte* p, const Byte* end) {
    const Byte* q = p + 2;
    if (q == end) {
        return kIncomplete;
    }
    q = NameEnd(q, end);
    if (q == nullptr) {
        return kRefused;
    }
    const std::string_view name(reinterpret_cast<const char*>(p + 2),
                                static_cast<size_t>(q - p - 2));
    while (q < end && Has(*q, kSpace)) {
        ++q;
    }
    if (q == end) {
        return kIncomplete;
    }
    if (*q != '>') {
        return Refuse(q, kInvalid);
    }
    // Must come before `open.back()`, which has no entry to give when no element is open.
    if (depth == 0) {
        return Refuse(p, rootClosed ? kJunk : "not valid XML: syntax error");
    }
    // At most 16 bytes: compared here, not by a call.
    const Open& o = open.back();
    bool same     = name.size() == o.size;
    for (size_t i = 0; same && i < name.size(); ++i) {
        same = name[i] == o.name[i];
    }
    if (!same) {
        return Refuse(p, "not valid XML: mismatched tag");
    }
    // The builder applies its rules for the finished element here, such as child counts and scalar
    // texts, so a refusal for these points at the end tag.
    if (!builder.End()) {
        return Refused(p);
    }
    open.pop_back();
    rootClosed = --depth == 0;
    return q + 1 - p;
}

ptrdiff_t ReplyScanner::Markup(const Byte* p, const Byte* end) {
    // The second byte decides the kind of markup, and a chunk may end right after the '<'.
    if (end - p < 2) {
        return kIncomplete;
    }
    switch (p[1]) {
        case '/':
            return EndTag(p, end);
        case '?':
            return Instruction(p, end);
        case '!': {
            static const char kComment[] = "<!--";
            static const char kCdata[]   = "<![CDATA[";
            static const char kDoctype[] = "<!DOCTYPE";
            const size_t have            = static_cast<size_t>(end - p);
            // Compares only as many bytes as have arrived. "<![C" still counts as a start of CDATA
            // and waits for more, while "<!x" fails every comparison and is refused at once.
            const auto starts            = [&](const char* what, size_t size) {
                return std::memcmp(p, what, std::min(have, size)) == 0;
            };
            if (starts(kComment, 4)) {
                return have < 4 ? kIncomplete : Comment(p, end);
            }
            if (starts(kCdata, 9)) {
                if (have < 9) {
                    return kIncomplete;
                }
                // Character data may stand only inside the root, and a CDATA section is character
                // data.
                if (depth == 0) {
                    return Refuse(p, rootClosed ? kJunk : kInvalid);
                }
                // Takes just the opening mark. The section's text then goes through Text piece by
                // piece, so a long section is never carried whole.
                inCdata = true;
                return 9;
            }
            if (starts(kDoctype, 9)) {
                // A DOCTYPE is where entities are declared, and entities
                // are how a small reply expands into a huge one: no reply
                // of the service has one.
                return have < 9 ? kIncomplete
                                : Refuse(p, "the reply has a document type declaration");
            }
            return Refuse(p, kInvalid);
        }
        default:
            return StartTag(p, end);
    }
}

// The window's tokens, as far as they are whole: the bytes taken, or
// kRefused.
ptrdiff_t ReplyScanner::ScanWindow(const char* data, size_t size) {
    const Byte* const begin = reinterpret_cast<const Byte*>(data);
    const Byte* const end   = begin + size;
    const Byte* p           = begin;
    while (p < end) {
        ptrdiff_t got = 0;
        // Within CDATA a '<' is text. Such a section is opened only when `depth` is above 0, so
        // the next branch takes it.
        if (*p == '<' && !inCdata) {
            got = Markup(p, end);
        } else if (depth > 0) {
            got = Text(p, end);
        } else {
            got = Outside(p, end);
        }
        if (got == kRefused) {
            return kRefused;
        }
        // The token stays in the window for the caller to keep. A Text that could take nothing
        // returns 0, which must count as kIncomplete too, or this loop would never end.
        if (got == kIncomplete) {
            break;
        }
        p += got;
    }
    return p - begin;
}

// One piece, after any conversion: first what was kept of a cut token,
// grown from the piece until it may be scanned again, then the piece.
bool ReplyScanner::ScanPiece(const char* data, size_t size) {
    // On return, `carryAt + carry.size()` equals `fed` whenever something is carried. Offsets
    // count the bytes after conversion, from the start of the reply.
    const uint64_t pieceAt = fed;
    fed += size;
    size_t off = 0;
    // With 100 bytes kept and a target of 356, a piece of 1000 gives 256 bytes and the 356 are
    // scanned. If that takes them all, the other 744 are scanned in place, uncopied; otherwise the
    // rest is topped up again.
    while (!carry.empty()) {
        const size_t take = std::min(size - off, carryTarget - carry.size());
        carry.append(data + off, take);
        off += take;
        // The piece ran out before the target was reached: all of it is kept, and nothing is
        // scanned yet.
        if (carry.size() < carryTarget) {
            return true;
        }
        // Window and offset must be set together before each scan, since every error position is
        // worked out from the pair.
        window              = reinterpret_cast<const Byte*>(carry.data());
        windowAt            = carryAt;
        const ptrdiff_t got = ScanWindow(carry.data(), carry.size());
        if (got == kRefused) {
            return false;
        }
        const size_t used = static_cast<size_t>(got);
        // Before the erase, while the bytes to count are still there.
        CountLines(carryAt + used);
        carry.erase(0, used);
        carryAt += used;
        carryTarget = Grown(carry.size());
        if (!carry.empty() && off == size) {
            return true;
        }
    }
    window              = reinterpret_cast<const Byte*>(data + off);
    windowAt            = pieceAt + off;
    const ptrdiff_t got = ScanWindow(data + off, size - off);
    if (got == kRefused) {
        return false;
    }
    const size_t used = off + static_cast<size_t>(got);
    // The piece belongs to the caller and may be gone by the next call, so its line ends are
    // counted now. This also keeps `counted` at the start of what is scanned next.
    CountLines(pieceAt + used);
    if (used < size) {
        carry.assign(data + used, size - used);
        carryAt     = pieceAt + used;
        carryTarget = Grown(carry.size());
    }
    return true;
}

bool ReplyScanner::Scan(const char* data, size_t size) {
    if (encoding != Encoding::Latin1) {
        return ScanPiece(data, size);
    }
    latin.clear();
    // The worst case, in which each byte becomes two.
    latin.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        const Byte b = static_cast<Byte>(data[i]);
        if (b < 0x80) {
            latin += static_cast<char>(b);
        } else {
            // Latin-1 codes are the first 256 code points, so two bytes are enough: E9 becomes C3
            // A9. With one byte a character, the end of a chunk never cuts one.
            latin += static_cast<char>(0xC0 | (b >> 6));
            latin += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return ScanPiece(latin.data(), latin.size());
}

// The pseudo-attributes of an XML declaration, `s` from after "<?xml" to
// before "?>", read as strictly as the reply's parser always has.
bool ReplyScanner::Declaration(const char* s, size_t n) {
    // `s` starts 5 bytes into the reply, hence the 5 added to positions; `i` stands where reading
    // stopped when `fail` is called.
    size_t i        = 0;
    const auto fail = [&]() {
        RefuseAt(5 + i, kBadDecl);
        return false;
    };
    const auto space = [](char c) { return Has(static_cast<Byte>(c), kSpace); };
    // 1: one read into `name` and `value`; 0: none left; -1: malformed.
    std::string_view name, value;
    const auto next = [&]() -> int {
        if (i == n) {
            return 0;
        }
        // White space must come before each pair, the first included, so "<?xmlversion" or two
        // pairs run together are malformed.
        if (!space(s[i])) {
            return -1;
        }
        while (i < n && space(s[i])) {
            ++i;
        }
        // White space before the "?>" is allowed, and ends the list like no white space at all.
        if (i == n) {
            return 0;
        }
        const size_t nameAt = i;
        size_t nameEnd      = 0;
        for (;;) {
            if (i == n || static_cast<Byte>(s[i]) >= 0x80) {
                return -1;
            }
            if (s[i] == '=') {
                nameEnd = i;
                break;
            }
            if (space(s[i])) {
                nameEnd = i;
                while (i < n && space(s[i])) {
                    ++i;
                }
                if (i == n || s[i] != '=') {
                    return -1;
                }
                break;
            }
            ++i;
        }
        if (nameEnd == nameAt) {
            return -1;
        }
        // `i` is on the '=' on both ways out of the loop above.
        ++i;
        while (i < n && space(s[i])) {
            ++i;
        }
        if (i == n || (s[i] != '"' && s[i] != '\'')) {
            return -1;
        }
        const char quote     = s[i++];
        const size_t valueAt = i;
        for (;; ++i) {
            if (i == n) {
                return -1;
            }
            const Byte c = static_cast<Byte>(s[i]);
            if (c == static_cast<Byte>(quote)) {
                break;
            }
            // No reference or other special character is possible in these values, so the text
            // between the quotes is the value.
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '-' || c == '_')) {
                return -1;
            }
        }
        name  = std::string_view(s + nameAt, nameEnd - nameAt);
        value = std::string_view(s + valueAt, i - valueAt);
        ++i;
        return 1;
    };
    // "version" is required and comes first; a declaration with nothing in it fails here as well.
    if (next() != 1 || name != "version") {
        return fail();
    }
    int got = next();
    if (got < 0) {
        return fail();
    }
    // An encoding name starts with a letter: kNameStart without '_' and ':' leaves just these.
    if (got == 1 && name == "encoding") {
        if (value.empty() || !Has(static_cast<Byte>(value[0]), kNameStart) || value[0] == '_' ||
            value[0] == ':') {
            return fail();
        }
        // The XML-RPC library the service was checked against reads no
        // encoding of more than one byte a character, nor any other.
        if (IsAsciiNoCase(value, "utf-8")) {
            encoding = Encoding::Utf8;
        } else if (IsAsciiNoCase(value, "us-ascii")) {
            encoding = Encoding::Ascii;
        } else if (IsAsciiNoCase(value, "iso-8859-1")) {
            encoding = Encoding::Latin1;
        } else {
            // `value` must be used before the next call of `next`, which overwrites it.
            RefuseAt(0, "the reply declares the encoding \"" + std::string(value) +
                            "\": only UTF-8, US-ASCII and ISO-8859-1 are read");
            return false;
        }
        got = next();
        if (got < 0) {
            return fail();
        }
    }
    // This pair is either the one after the encoding or the one found in its place. Any name but
    // "standalone" is refused, so the order of the pairs is fixed.
    if (got == 1) {
        if (name != "standalone" || (value != "yes" && value != "no")) {
            return fail();
        }
        // "standalone" is the last pair allowed; only white space may follow.
        while (i < n && space(s[i])) {
            ++i;
        }
        if (i != n) {
            return fail();
        }
    }
    return true;
}

// Whether the reply starts with an XML declaration, read before anything
// else, since it names the encoding of all that follows. The bytes so far
// are in `carry`.
bool ReplyScanner::Prologue(bool last) {
    static const char kStart[] = "<?xml";
    const size_t have          = carry.size();
    // Compares what has arrived, so "<?x" still counts as a possible declaration. With no bytes at
    // all the comparison holds too, and the size checks below decide.
    bool declared              = std::memcmp(carry.data(), kStart, std::min<size_t>(have, 5)) == 0;
    if (declared && have < 6 && !last) {
        return true;  // not known yet
    }
    // The sixth byte tells the declaration from an instruction such as "<?xml-stylesheet", which
    // is left to the ordinary scan.
    declared =
        declared && have >= 6 && (Has(static_cast<Byte>(carry[5]), kSpace) || carry[5] == '?');
    std::string rest;
    if (declared) {
        const size_t close = carry.find("?>", 5);
        if (close == std::string::npos) {
            if (!last) {
                return true;
            }
            RefuseAt(0, "not valid XML: unclosed token");
            return false;
        }
        // Declaration reports errors through RefuseAt, which counts lines in the window.
        window   = reinterpret_cast<const Byte*>(carry.data());
        windowAt = 0;
        if (!Declaration(carry.data() + 5, close - 5)) {
            return false;
        }
        // Line ends inside the declaration are counted while `carry` still holds it.
        CountLines(close + 2);
        // Only the declaration counts as fed. The bytes behind it are added by ScanPiece, after a
        // conversion that could not start before the encoding was known.
        fed  = close + 2;
        rest = carry.substr(close + 2);
    } else {
        rest = std::move(carry);
    }
    // ScanPiece takes whatever is in `carry` for a cut token, so it has to be empty before the
    // first scan; a moved-from string is not sure to be.
    carry.clear();
    settled = true;
    return Scan(rest.data(), rest.size());
}

bool ReplyScanner::Feed(const char* data, size_t size) {
    if (failed) {
        return false;
    }
    // From here on `carry` and `carryTarget` serve for cut tokens, no longer for the search for
    // the declaration.
    if (settled) {
        return Scan(data, size);
    }
    carry.append(data, size);
    // The declaration's end is looked for again only when what is kept has
    // doubled.
    if (carry.size() < carryTarget) {
        return true;
    }
    if (!Prologue(false)) {
        return false;
    }
    if (!settled) {
        carryTarget = Grown(carry.size());
    }
    return true;
}

bool ReplyScanner::Finish() {
    if (failed) {
        return false;
    }
    // A short body may end before `carryTarget` was ever reached; all of its scanning then happens
    // here.
    if (!settled && !Prologue(true)) {
        return false;
    }
    // Scanned whatever its size, as no further input will bring it to its target.
    if (!carry.empty()) {
        window              = reinterpret_cast<const Byte*>(carry.data());
        windowAt            = carryAt;
        const ptrdiff_t got = ScanWindow(carry.data(), carry.size());
        if (got == kRefused) {
            return false;
        }
        // What is still incomplete now is an error: "<val", half a character or an "&am" without
        // its end. The position is where the cut token starts.
        if (static_cast<size_t>(got) < carry.size()) {
            RefuseAt(carryAt + static_cast<uint64_t>(got), "not valid XML: unclosed token");
            return false;
        }
        CountLines(carryAt + carry.size());
        carry.clear();
    }
    // No bytes are left to point to. The lines are counted up to `fed`, so the refusals below do
    // not read the window.
    window   = nullptr;
    windowAt = fed;
    // Before the check of `depth`, which is above 0 in an open section too and would give the less
    // exact message.
    if (inCdata) {
        RefuseAt(fed, "not valid XML: unclosed CDATA section");
        return false;
    }
    if (!sawRoot || depth > 0) {
        RefuseAt(fed, "not valid XML: no element found");
        return false;
    }
    // Where the builder's own refusal at the end is reported.
    line   = lines;
    // The end of the body, since what the builder finds missing there has no place of its own.
    column = fed - lineStart + 1;
    return true;
}

}  // namespace zarn::norvo::xmlrpc
