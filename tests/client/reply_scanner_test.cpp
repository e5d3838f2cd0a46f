// The reply scanner held to the reply parser on expat that it replaced
// (tests/support/expat_reply_parser.h): the same refusal, fault or values
// for every reply, whole, byte by byte and cut anywhere.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <norvo/exception.h>

#include "replies.h"
#include "support/expat_reply_parser.h"
#include "wire.h"
#include "xmlrpc/wire/reply_parser.h"

namespace zarn::norvo::xmlrpc {
namespace {

// Has no XML declaration, unlike the helper of the same name in the parser tests, so a fixture can
// put its own in front. It is all on one line and the value starts at column 39, which makes the
// columns in the expected messages easy to work out.
std::string Reply(const std::string& value) {
    return "<methodResponse><params><param><value>" + value +
           "</value></param></params></methodResponse>";
}

// Zero times gives an empty string, which Nested needs for a single level.
std::string Repeat(const std::string& piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// Counts the value opened by Reply as the first level, so Nested(64) is 63 arrays around the
// string 'x'. The argument must be at least 1, because 0 would wrap round to a huge count.
std::string Nested(size_t levels) {
    return Reply(Repeat("<array><data><value>", levels - 1) + "x" +
                 Repeat("</value></data></array>", levels - 1));
}

// The message of the scanner's refusal of `body` in `cuts`, or "".
std::string Refusal(const std::string& body, const std::vector<size_t>& cuts) {
    try {
        ReplyParser parser("m");
        FeedInPieces(parser, body, cuts);
        // Asking for the result is part of the attempt, so an error raised only at this point is
        // reported too. The reason is not looked at: whatever XmlRpcError comes, its message is
        // returned.
        parser.Result();
    } catch (const XmlRpcError& e) {
        return e.what();
    }
    return std::string();
}

// Lists the cuts that leave pieces of one byte: size 3 gives 1 and 2. Sizes 0 and 1 give no cuts,
// which means the body is read whole.
std::vector<size_t> Bytes(size_t size) {
    std::vector<size_t> cuts;
    for (size_t at = 1; at < size; ++at) {
        cuts.push_back(at);
    }
    return cuts;
}

// An outcome is "value " and a dump, "fault " with code and string, "refused", or the longer
// refusal kept for names that are not ASCII. The body is a std::string so that it can hold NUL
// bytes, as one of the encoding cases does.
struct Fixture {
    std::string body;
    std::string outcome;  // as ScannerOutcome says it
};

// The rules that mutated replies rarely reach, each read whole, byte by
// byte and at every cut, with the same outcome as the oracle's and, for a
// refusal, the same message at the same place.
TEST(ReplyScannerTest, SmallFixturesReadAsTheOracleReadsThem) {
    // Stops inside the open quote, so each case adds the encoding's name and then closes the
    // declaration itself.
    const std::string decl = "<?xml version=\"1.0\" encoding=\"";
    // Some outcomes worked out: in "a\r\n\rb" the CR LF becomes one LF and the lone CR another,
    // hence two. In "]]]]>" the first two brackets are text and the last two close the section.
    // The references 00000065 and x41 are both the letter A, but a capital X does not start a
    // hexadecimal one. In Latin-1 the byte 80 is U+0080, written C2 80 in UTF-8. Where a reply is
    // refused, the table gives only that; the message is compared between readings below.
    const Fixture cases[] = {
        // Line ends: CR, CR LF and LF are one LF; a reference keeps its CR.
        {Reply("<string>a\rb\r\nc\nd</string>"), "value string 'a\nb\nc\nd'"},
        {Reply("<string>a&#13;b&#10;c</string>"), "value string 'a\rb\nc'"},
        {Reply("a\r\n\rb"), "value string 'a\n\nb'"},
        {Reply("<string><![CDATA[a\r\nb\rc]]></string>"), "value string 'a\nb\nc'"},
        {Reply("<string>x<![CDATA[<&>]]]]>y</string>"), "value string 'x<&>]]y'"},
        {Reply("<string a=\"x\ry\" b='&#13;&lt;\"'>v</string>"), "value string 'v'"},
        // Characters outside the Basic Multilingual Plane, literal and as a
        // reference: refused in strings and names, read in base64 texts
        // only to be refused as no base64, ignored where text means nothing.
        {Reply("<string>\xf0\x9f\x98\x80</string>"), "refused"},
        {Reply("<string>&#x1F600;</string>"), "refused"},
        {Reply("\xf0\x9f\x98\x80"), "refused"},
        {Reply("<struct><member><name>&#128512;</name><value/></member></struct>"), "refused"},
        {Reply("<array>\xf0\x9f\x98\x80<data/></array>"), "value []"},
        {Reply(" &#x10000; <int>1</int>"), "value int 1"},
        {Reply("<string a='\xf0\x9f\x98\x80'>v</string>"), "value string 'v'"},
        // Characters that are no XML characters, literal or as references.
        {Reply("<string>\xef\xbf\xbe</string>"), "refused"},
        {Reply("<string>&#xFFFE;</string>"), "refused"},
        {Reply("<string>&#xFFFD;</string>"), "value string '\xef\xbf\xbd'"},
        {Reply("<string>&#0;</string>"), "refused"},
        {Reply("<string>&#1;</string>"), "refused"},
        {Reply("<string>\x01</string>"), "refused"},
        {Reply("<string>&#xD800;</string>"), "refused"},
        {Reply("<string>&#x110000;</string>"), "refused"},
        {Reply("<string>&#00000065;&#x41;</string>"), "value string 'AA'"},
        {Reply("<string>&#X41;</string>"), "refused"},
        // Strict UTF-8: overlong forms, surrogates, past U+10FFFF, cut.
        {Reply("<string>\xc0\xaf</string>"), "refused"},
        {Reply("<string>\xe0\x80\xaf</string>"), "refused"},
        {Reply("<string>\xed\xa0\x80</string>"), "refused"},
        {Reply("<string>\xf4\x90\x80\x80</string>"), "refused"},
        {Reply("<string>\xc3</string>"), "refused"},
        {Reply("<string>\xc3\xa9\xe2\x82\xac</string>"), "value string '\xc3\xa9\xe2\x82\xac'"},
        // Entities: the five predefined ones and no other.
        {Reply("<string>&lt;&gt;&amp;&quot;&apos;</string>"), "value string '<>&\"''"},
        {Reply("<string>&nbsp;</string>"), "refused"},
        {Reply("<string a='&bogus;'/>"), "refused"},
        {Reply("<string>&amp</string>"), "refused"},
        // "]]>" ends a CDATA section and may stand nowhere else in text.
        {Reply("<string>a]]>b</string>"), "refused"},
        {Reply("<string>a]]]>b</string>"), "refused"},
        {Reply("<string>a]] >b]</string>"), "value string 'a]] >b]'"},
        {Reply("<string a=']]>'>v</string>"), "value string 'v'"},
        // Attributes: well-formed, never twice, their values meaning nothing.
        {Reply("<string a='1' a='2'>v</string>"), "refused"},
        {Reply("<string a='1' b ='2' c= \"3\" >v</string>"), "value string 'v'"},
        {Reply("<string a='1'b='2'>v</string>"), "refused"},
        {Reply("<string a='<'>v</string>"), "refused"},
        {Reply("<string a>v</string>"), "refused"},
        {Reply("<string a='v>v</string>"), "refused"},
        // Value depth: 64 is the deepest.
        {Nested(64), "value " + Repeat("[", 63) + "string 'x'" + Repeat("]", 63)},
        {Nested(65), "refused"},
        // No DOCTYPE, with an internal subset or without.
        {"<!DOCTYPE r [<!ENTITY e \"x\">]>" + Reply("&e;"), "refused"},
        {"<!DOCTYPE methodResponse>" + Reply("1"), "refused"},
        // Encodings: only 8-bit ones, declared first, no mark.
        {decl + "UTF-16\"?>" + Reply("1"), "refused"},
        {std::string("<\0m\0", 4) + Reply("1"), "refused"},
        {"\xef\xbb\xbf" + Reply("1"), "refused"},
        {"\xfe\xff" + Reply("1"), "refused"},
        {decl + "ISO-8859-1\"?>" + Reply("caf\xe9 \x80"), "value string 'caf\xc3\xa9 \xc2\x80'"},
        {decl + "iso-8859-1\"?>" + Reply("<string a='\xe9'>&#xe9;</string>"),
         "value string '\xc3\xa9'"},
        {decl + "US-ASCII\"?>" + Reply("plain"), "value string 'plain'"},
        {decl + "US-ASCII\"?>" + Reply("caf\xc3\xa9"), "refused"},
        {decl + "US-ASCII\"?>" + Reply("<!-- \xc3\xa9 -->1"), "refused"},
        {decl + "utf-8\"?>" + Reply("caf\xc3\xa9"), "value string 'caf\xc3\xa9'"},
        {decl + "latin1\"?>" + Reply("1"), "refused"},
        {"<?xml version='1.0' standalone='yes' ?>" + Reply("1"), "value string '1'"},
        {"<?xml version=\"1.0\" standalone=\"maybe\"?>" + Reply("1"), "refused"},
        {"<?xml encoding=\"UTF-8\"?>" + Reply("1"), "refused"},
        {"<?xml version=\"1.0\"encoding=\"UTF-8\"?>" + Reply("1"), "refused"},
        {" <?xml version=\"1.0\"?>" + Reply("1"), "refused"},
        {"<?xml version = '1.0'\tencoding='UTF-8' ?>" + Reply("1"), "value string '1'"},
        {"<?xml version=''?>" + Reply("1"), "value string '1'"},
        {"<?xml version='1.0' encoding=''?>" + Reply("1"), "refused"},
        {"<?xml version='1.0' standalone='yes' encoding='UTF-8'?>" + Reply("1"), "refused"},
        {"<?xml version='1.0\"?>" + Reply("1"), "refused"},
        {"<?xml version='1.0'?><?xml version='1.0'?>" + Reply("1"), "refused"},
        {"<?xml-model x?>" + Reply("1"), "value string '1'"},
        {Reply("<?xml version=\"1.0\"?>1"), "refused"},
        // Comments, instructions and what may follow the root.
        {"<!-- a -->\n<?note x?>" + Reply("<!---->1<?p?>") + "\n<!-- b -->\n", "value string '1'"},
        {Reply("<!-- a -- b -->1"), "refused"},
        {Reply("<!-- a --->1"), "refused"},
        {Reply("<?XmL x?>1"), "refused"},
        {Reply("<?xml-stylesheet x?>1"), "value string '1'"},
        {Reply("1") + "x", "refused"},
        {Reply("1") + "<methodResponse/>", "refused"},
        {Reply("1") + "<![CDATA[x]]>", "refused"},
        {"x" + Reply("1"), "refused"},
        // Tags: mismatched, unknown, malformed, cut.
        {Reply("<string>v</int>"), "refused"},
        {Reply("<string>v</string >"), "value string 'v'"},
        {Reply("<string>v</ string>"), "refused"},
        {Reply("<string / >"), "refused"},
        {Reply("<strong>v</strong>"), "refused"},
        {Reply("<string>v</string>").substr(0, 40), "refused"},
        // Names that are not ASCII: refused by the scanner alone.
        {Reply("<string \xc3\xa9='1'>v</string>"), "refused a name that is not ASCII"},
        {Reply("<?\xc3\xa9 x?>1"), "refused a name that is not ASCII"},
        {Reply("<string>&\xc3\xa9;</string>"), "refused a name that is not ASCII"},
        // A fault.
        {"<methodResponse><fault><value><struct><member><name>faultCode</name><value><int>4"
         "</int></value></member><member><name>faultString</name><value>no\r\n</value>"
         "</member></struct></value></fault></methodResponse>",
         "fault 4 'no\n'"},
    };
    for (const auto& c : cases) {
        // Adds the body to every failure reported in this round, since the checks below print only
        // outcomes and the place of the cut.
        SCOPED_TRACE(c.body);
        // Stops the test at once if the whole reading is wrong, because the cut readings are held
        // to the same outcome and would only repeat the failure.
        ASSERT_EQ(ScannerOutcome(c.body, {}), c.outcome);
        // Only the scanner has this outcome. The oracle would answer something else for these
        // names, so it is not asked.
        if (c.outcome != "refused a name that is not ASCII") {
            EXPECT_EQ(ExpatOutcome(c.body, {}), c.outcome);
        }
        // The message of the whole reading is the measure for all cut ones. It holds line and
        // column, so the comparisons also show that the position is carried over from piece to
        // piece.
        const std::string message = Refusal(c.body, {});
        EXPECT_EQ(ScannerOutcome(c.body, Bytes(c.body.size())), c.outcome);
        EXPECT_EQ(Refusal(c.body, Bytes(c.body.size())), message);
        // Reads the body twice for each of its size + 1 cuts, so the work grows with the square of
        // the length. Fixtures should stay short; long replies belong in the tests below, which
        // cut at a few places only.
        for (size_t at = 0; at <= c.body.size(); ++at) {
            ASSERT_EQ(ScannerOutcome(c.body, {at}), c.outcome) << "cut at " << at;
            ASSERT_EQ(Refusal(c.body, {at}), message) << "cut at " << at;
        }
    }
}

// Where a refusal is reported, and what it says: the scanner's words for the
// XML rules, the builder's for XML-RPC's.
TEST(ReplyScannerTest, RefusalsSayWhatAndWhere) {
    // Lines and columns count from 1. The envelope of Reply is 38 characters, so in the <int> case
    // the tag fills columns 39 to 43, the text 44 and 45, and the error is placed on the closing
    // tag at 46. A body cut after 30 characters ends inside "<param" and is reported where that
    // tag began, column 25. With one character more the tag is complete, and the error moves to
    // the end of the input, column 32.
    const struct {
        std::string body;
        const char* message;
    } cases[] = {
        {"<methodResponse>\n<params>\n<param><value><string>a]]>",
         "m: malformed reply at line 3, column 24: not valid XML: not well-formed (invalid "
         "token)"},
        {"<methodResponse>\n  <fault></params>",
         "m: malformed reply at line 2, column 10: not valid XML: mismatched tag"},
        {"<methodResponse><params><param><value>&amp;&foo;",
         "m: malformed reply at line 1, column 44: not valid XML: undefined entity"},
        {Reply("<int>1x</int>"),
         "m: malformed reply at line 1, column 46: <int> value '1x' contains non-numerical junk: "
         "'x'"},
        {Reply("1").substr(0, 30),
         "m: malformed reply at line 1, column 25: not valid XML: unclosed token"},
        {Reply("1").substr(0, 31),
         "m: malformed reply at line 1, column 32: not valid XML: no element found"},
        {Reply("<string>a&#x1F600;</string>"),
         "m: malformed reply at line 1, column 48: a text holds a character outside the Basic "
         "Multilingual Plane"},
    };
    for (const auto& c : cases) {
        // Compares the full text, so rewording a message or moving the place it points to has to
        // be matched in the table.
        EXPECT_EQ(Refusal(c.body, {}), c.message) << c.body;
    }
}

// Every reply of the benchmarks, at every list size they use, read whole,
// in the transport's pieces and cut once at a seeded place.
TEST(ReplyScannerTest, EveryBenchReplyReadsAsTheOracleReadsIt) {
    // A fixed seed makes a failing cut come back on the next run.
    std::mt19937_64 random(20240601);
    const char* const fixed[] = {
        bench::wire::kInit,    bench::wire::kLogin,      bench::wire::kCreateBlockBasedLun,
        bench::wire::kRelease, bench::wire::kGetLunInfo, bench::wire::kGetPoolInfo};
    std::vector<std::string> replies;
    for (const char* method : fixed) {
        replies.push_back(bench::ReplyXmlFor(method, 7));
    }
    for (const int size : bench::wire::kListSizes) {
        replies.push_back(bench::ReplyXmlFor(bench::wire::kGetLunList, size));
        // Beyond 10000 entries only the first of the three list replies is built, so the largest
        // sizes are covered by that one alone.
        if (size <= 10000) {
            replies.push_back(bench::ReplyXmlFor(bench::wire::kGetIscsiAllInfo, size));
            replies.push_back(bench::ReplyXmlFor(bench::wire::kGetEnclosure, size));
        }
    }
    for (const std::string& body : replies) {
        ASSERT_FALSE(body.empty());
        SCOPED_TRACE(body.substr(0, 120));
        const std::string theirs = ExpatOutcome(body, {});
        // Two readers that both refuse would agree and pass, so the oracle must first have read a
        // value. Searching backwards from position 0 can match only at the start, which makes this
        // a test for the prefix.
        ASSERT_EQ(theirs.rfind("value ", 0), 0u) << theirs.substr(0, 200);
        std::vector<size_t> pieces;
        // A body of 150000 bytes is cut at 65536 and 131072, giving three pieces. A body whose
        // size is an exact multiple gets no cut at its end, so no empty last piece.
        for (size_t at = 65536; at < body.size(); at += 65536) {
            pieces.push_back(at);
        }
        // The range includes 0 and the full size, so one of the two pieces may be empty.
        const size_t cut = std::uniform_int_distribution<size_t>(0, body.size())(random);
        for (const auto& cuts : {std::vector<size_t>{}, pieces, std::vector<size_t>{cut}}) {
            // Compared with == inside EXPECT_TRUE so that a failure does not print both outcomes,
            // which are very long for the big lists.
            EXPECT_TRUE(ScannerOutcome(body, cuts) == theirs)
                << "in " << cuts.size() + 1 << " pieces";
        }
    }
}

std::vector<std::string> Corpus() {
    std::vector<std::string> seeds;
    for (const char* folder : {"reply", "reply_scanner"}) {
        // The build has to define NORVO_FUZZ_CORPUS as the folder that holds both corpora. A
        // missing folder makes the iterator throw, which fails the test instead of quietly leaving
        // seeds out.
        const std::filesystem::path path = std::filesystem::path(NORVO_FUZZ_CORPUS) / folder;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            // Binary mode keeps CR LF pairs and stray bytes as they are on every platform; line
            // ends are among the things being tested.
            std::ifstream in(entry.path(), std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>());
        }
    }
    // A directory is listed in no set order, and the mutator picks seeds by index. Without the
    // sort, the same random numbers would give different mutants from one machine to another.
    std::sort(seeds.begin(), seeds.end());
    return seeds;
}

// The mutations a fuzzer makes, seeded so that the set is fixed.
class Mutator {
  public:
    // Needs at least one seed, since Next picks from the list without looking at its size. The
    // test checks this before it builds a Mutator.
    explicit Mutator(std::vector<std::string> from) : seeds(std::move(from)) {}

    // Copies a seed and changes it one to three times. A cut can remove everything, and the loop
    // then stops, because Mutate needs a byte to work on; an empty string is therefore a possible
    // result.
    std::string Next() {
        std::string s = seeds[Pick(seeds.size())];
        const int steps = 1 + static_cast<int>(Pick(3));
        for (int i = 0; i < steps && !s.empty(); ++i) {
            Mutate(s);
        }
        return s;
    }

  private:
    // Gives an index from 0 to n - 1. n must not be 0, as n - 1 would wrap round and allow any
    // index at all.
    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); }

    // Changes s in place and expects it not to be empty. The last two kinds of change look for a
    // tag from a random place onwards and leave s alone if none follows.
    void Mutate(std::string& s) {
        // Random bytes would seldom spell out a piece of markup, so whole ones are kept here:
        // tags, openings without their ends, ends without openings, and characters on both sides
        // of a rule, such as &#13;, which is allowed, and &#0;, which is not.
        static const char* const kTokens[] = {"<",
                                              ">",
                                              "/>",
                                              "</",
                                              "&",
                                              ";",
                                              "&amp;",
                                              "&#13;",
                                              "&#x1F600;",
                                              "&#0;",
                                              "&lt",
                                              "]]>",
                                              "<![CDATA[",
                                              "]]",
                                              "<!--",
                                              "-->",
                                              "--",
                                              "<?x ?>",
                                              "<?xml version='1.0'?>",
                                              "<!DOCTYPE",
                                              "\r",
                                              "\r\n",
                                              "\xc3\xa9",
                                              "\xf0\x9f\x98\x80",
                                              "\xef\xbf\xbe",
                                              "\xc0",
                                              "\xed\xa0\x80",
                                              "\x01",
                                              " ",
                                              "'",
                                              "\"",
                                              "=",
                                              "<value>",
                                              "</value>",
                                              "<int>",
                                              "<string>",
                                              "<struct>",
                                              "<member>",
                                              "<name>",
                                              "<array>",
                                              "<data>",
                                              "<nil/>",
                                              "<i8>",
                                              "<double>",
                                              "<boolean>",
                                              "<base64>",
                                              "<dateTime.iso8601>"};
        // Mostly names the reader knows, so that a renamed element is often a valid one in the
        // wrong place, which gets further than an unknown name would.
        static const char* const kNames[] = {
            "value", "string", "int",     "i4",     "struct", "member",          "name",
            "array", "data",   "nil",     "param",  "params", "fault",           "double",
            "i8",    "base64", "boolean", "ex:nil", "bogus",  "dateTime.iso8601"};
        switch (Pick(6)) {
            case 0:  // a byte flipped
                // The mask runs from 1 to 255 and is never 0, so the byte always changes.
                s[Pick(s.size())] ^= static_cast<char>(1 + Pick(255));
                break;
            case 1:  // a token put in
                // One more than the size, so that a token can also go after the last byte.
                s.insert(Pick(s.size() + 1), kTokens[Pick(std::size(kTokens))]);
                break;
            case 2: {  // a cut
                const size_t at = Pick(s.size());
                // Removes at least one byte and at most the rest: at position 3 of 10, between 1
                // and 7 bytes.
                s.erase(at, Pick(s.size() - at) + 1);
                break;
            }
            case 3: {  // a splice of another seed
                const std::string& other = seeds[Pick(seeds.size())];
                const size_t from = Pick(other.size());
                // Keeps the start of s, perhaps none or all of it, and adds a stretch of at least
                // one byte from the other seed, so the result is not empty.
                s = s.substr(0, Pick(s.size() + 1)) +
                    other.substr(from, Pick(other.size() - from) + 1);
                break;
            }
            case 4: {  // an element renamed
                const size_t at = s.find('<', Pick(s.size()));
                if (at != std::string::npos) {
                    // Steps over "<" or "</", so that in "</int>" only "int" is replaced and the
                    // tag stays a closing one. Since one tag of a pair is renamed and the other is
                    // not, the usual outcome is a mismatch.
                    const size_t skip = at + 1 < s.size() && s[at + 1] == '/' ? 2 : 1;
                    size_t end = at + skip;
                    // The name ends at a space, a slash or ">", which keeps attributes and the
                    // slash of an empty element. The size is tested first because a cut may have
                    // left the tag unfinished.
                    while (end < s.size() && s[end] != '>' && s[end] != ' ' && s[end] != '/') {
                        ++end;
                    }
                    s.replace(at + skip, end - at - skip, kNames[Pick(std::size(kNames))]);
                }
                break;
            }
            default: {  // an attribute put into a tag
                const size_t at = s.find('>', Pick(s.size()));
                if (at != std::string::npos) {
                    static const char* const kAttributes[] = {
                        " a='1'", " a=\"&amp;\"", " a='1' a='2'", " b='<'", " x:y=''", " a"};
                    // Goes in just before the ">", so "<int>" may become "<int a='1'>". Closing
                    // tags can be hit as well, and some of the attributes are malformed on
                    // purpose, to reach both sides of the rules.
                    s.insert(at, kAttributes[Pick(std::size(kAttributes))]);
                }
                break;
            }
        }
    }

    std::vector<std::string> seeds;
    // A generator of its own, so the mutants do not depend on how many numbers the test draws for
    // its cuts.
    std::mt19937_64 random{20240602};
};

// The seed corpora of the fuzz targets and a fixed set of their mutants,
// each read whole, at a seeded cut and in pieces of a few bytes.
TEST(ReplyScannerTest, CorporaAndTheirMutantsReadAsTheOracleReadsThem) {
    const std::vector<std::string> seeds = Corpus();
    ASSERT_FALSE(seeds.empty());
    // The seeds are tested unchanged too, ahead of their 20000 mutants.
    std::vector<std::string> bodies = seeds;
    Mutator mutator(seeds);
    for (int i = 0; i < 20000; ++i) {
        bodies.push_back(mutator.Next());
    }
    std::mt19937_64 random(20240603);
    size_t refused = 0;
    for (const std::string& body : bodies) {
        std::vector<size_t> pieces;
        // Pieces of 1 to 7 bytes: with a step of 3, a body of 8 bytes is cut at 3 and 6 into
        // pieces of 3, 3 and 2.
        const size_t step = 1 + random() % 7;
        for (size_t at = step; at < body.size(); at += step) {
            pieces.push_back(at);
        }
        // Mutants may be empty, and 0 is the only cut such a body has. Otherwise both ends are
        // possible.
        const size_t cut = body.empty() ? 0 : random() % (body.size() + 1);
        for (const auto& cuts : {std::vector<size_t>{}, std::vector<size_t>{cut}, pieces}) {
            // An empty string means that both readers agree. If not, the text says how they
            // differ, and the assertion stops at the first such body and prints it.
            const std::string difference = Disagreement(body, cuts);
            ASSERT_EQ(difference, "") << "in " << cuts.size() + 1 << " pieces: " << body;
        }
        // Each body counts once, by the oracle's whole reading, however many ways it was cut
        // above.
        refused += ExpatOutcome(body, {}).rfind("refused", 0) == 0 ? 1 : 0;
    }
    // Mutants that all failed, or none, would check little.
    EXPECT_NE(refused, 0u);
    EXPECT_NE(refused, bodies.size());
}

}  // namespace
}  // namespace zarn::norvo::xmlrpc
