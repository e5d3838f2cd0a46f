// Reading NasInfoList.xml into Nas records, and the two text outputs.

#include "nas_reader.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dorvi/test_support.h"

namespace zarn::dorvi {
namespace {

using Fields = std::map<std::string, std::string>;

// Marks a field to leave out of the XML. It differs from "", which keeps the element but leaves it
// empty: a missing element makes parsing throw, an empty one reads as an empty value.
constexpr char kRemoved[] = "<removed>";

// The inner XML of each child of a complete Nas element.
Fields DefaultFields() {
    return {{"ModelName", "ZN-1600"},
            {"InternalModelName", "ZN-X60"},
            {"Firmware", "2.4.0"},
            {"ControllerList",
             "<Controller><SerialNumber>AB1234567A</SerialNumber></Controller>"
             "<Controller><SerialNumber>AB1234567B</SerialNumber></Controller>"},
            {"MasterIP", "127.0.0.1"},
            {"Port", "8080"},
            {"HttpsEnabled", "false"},
            {"Username", "admin"},
            {"Password", "JRARFwlU"}};
}

// A Nas element: the defaults with `changes` applied (kRemoved drops one).
std::string NasElement(const Fields& changes = {}) {
    Fields fields = DefaultFields();
    // Assignment through operator[] replaces a default or adds a new name. With {"Port",
    // kRemoved}, "8080" is overwritten first and the loop below then skips Port.
    for (const auto& [name, inner] : changes) {
        fields[name] = inner;
    }
    std::string xml = "<Nas>";
    // The map iterates in name order, so ControllerList comes first and Username last, whatever
    // order DefaultFields lists them in. The inner text goes in unescaped, which lets callers pass
    // entities, CDATA or nested elements.
    for (const auto& [name, inner] : fields) {
        if (inner != kRemoved) {
            xml += "<" + name + ">" + inner + "</" + name + ">";
        }
    }
    return xml + "</Nas>";
}

std::string Document(const std::string& nasElements, const std::string& root = "NasInfo") {
    return "<?xml version=\"1.0\"?><" + root + "><NasList>" + nasElements + "</NasList></" + root +
           ">";
}

std::list<Nas> Parse(const std::string& xml) {
    tinyxml2::XMLDocument document;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void.
    // An Exception from ParseNasList passes through to the caller, and ParseError relies on that.
    EXPECT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
    return ParseNasList(document);
}

// The only record of a one-NAS document.
Nas ParseOne(const Fields& changes) {
    std::list<Nas> list = Parse(Document(NasElement(changes)));
    EXPECT_EQ(list.size(), 1u);
    // The explicit move is needed because front() gives a reference into the list, which return
    // would otherwise copy. The record then outlives the local list.
    return std::move(list.front());
}

// The message of the Exception that parsing throws; "" when none.
std::string ParseError(const std::string& xml) {
    // Catches only Exception, so any other type escapes and fails the calling test. Since "" means
    // that nothing was thrown, the expected messages must not be empty.
    try {
        Parse(xml);
    } catch (const Exception& e) {
        return e.what();
    }
    return "";
}

// --- Records ---

TEST(ParseNasListTest, ReadsEveryFieldOfANas) {
    const Nas nas = ParseOne({});
    EXPECT_EQ(nas.ModelName, "ZN-1600");
    EXPECT_EQ(nas.InternalModelName, "ZN-X60");
    EXPECT_EQ(nas.Firmware, "2.4.0");
    // The default controllers end in A and B, so the serial number is the first one without its
    // last character.
    EXPECT_EQ(nas.SerialNumber, "AB1234567");
    EXPECT_EQ(nas.connectionInfo.MasterIP, "127.0.0.1");
    EXPECT_EQ(nas.connectionInfo.Port, 8080u);
    EXPECT_FALSE(nas.connectionInfo.HttpsEnabled);
    EXPECT_EQ(nas.connectionInfo.Username, "admin");
    EXPECT_EQ(nas.connectionInfo.Password, "JRARFwlU");  // stored form, not decoded
}

TEST(ParseNasListTest, TakesElementTextAsItStands) {
    // Pairs raw inner XML with the text expected from it. Entities are decoded, CDATA content is
    // taken literally and spaces are kept. Text counts only when it comes first: "<b>bold</b>tail"
    // gives "", neither "bold" nor "tail".
    const struct {
        const char* inner;
        const char* text;
    } rows[] = {
        {" spaced  out ", " spaced  out "},
        {"R&amp;D &lt;1&gt;", "R&D <1>"},
        {"<![CDATA[<raw> & text]]>", "<raw> & text"},
        {"<!-- note -->after", ""},  // the first child is a comment
        {"<b>bold</b>tail", ""},     // the first child is an element
        {"", ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ParseOne({{"Firmware", row.inner}}).Firmware, row.text) << row.inner;
    }
}

TEST(ParseNasListTest, TakesTheFirstChildOfEachNameInAnyOrder) {
    // Written by hand because Fields can hold neither a repeated name nor a chosen order. The
    // later MasterIP and ModelName both say "second", so a reader that let the last one win would
    // be caught, and the unknown Other must do no harm.
    const std::string nas =
        "<Nas><Password>p</Password><Username>u</Username><HttpsEnabled>1</HttpsEnabled>"
        "<Port>1</Port><MasterIP>m</MasterIP><MasterIP>second</MasterIP>"
        "<ControllerList><Controller><SerialNumber>S1</SerialNumber></Controller></ControllerList>"
        "<Firmware>f</Firmware><InternalModelName>i</InternalModelName>"
        "<ModelName>first</ModelName><ModelName>second</ModelName><Other>x</Other></Nas>";
    const std::list<Nas> list = Parse(Document(nas));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front().ModelName, "first");
    EXPECT_EQ(list.front().connectionInfo.MasterIP, "m");
    EXPECT_EQ(list.front().SerialNumber, "S1");
}

TEST(ParseNasListTest, ReadsPortAsAnUnsignedNumber) {
    // Leading blanks are skipped and reading stops at the first character that is not a digit, so
    // " 443x" gives 443. Text without a number gives 0 instead of an exception. "-1" wraps to 2^32
    // - 1 = 4294967295, and 0x1BB is 256 + 176 + 11 = 443.
    const struct {
        const char* text;
        uint32_t port;
    } rows[] = {
        {"443", 443},        {" 443x", 443},
        {"abc", 0},          {"", 0},
        {"-1", 4294967295u}, {"<![CDATA[8080]]>", 8080},
        {"<!-- c -->5", 0},  {"0x1BB", 443},  // tinyxml2 9 reads a 0x prefix as hexadecimal
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ParseOne({{"Port", row.text}}).connectionInfo.Port, row.port) << row.text;
    }
}

TEST(ParseNasListTest, ReadsHttpsEnabledAsABoolean) {
    // A number is true unless it is zero, hence "2". Words must match one of three spellings
    // exactly, so "tRuE" and " true" are false, and unknown text such as "yes" is false rather
    // than an error.
    const struct {
        const char* text;
        bool enabled;
    } rows[] = {
        {"TRUE", true}, {"True", true}, {"true", true},   {"1", true},
        {"2", true},    {"yes", false}, {"false", false}, {"FALSE", false},
        {"0", false},   {"", false},    {" true", false}, {"tRuE", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ParseOne({{"HttpsEnabled", row.text}}).connectionInfo.HttpsEnabled, row.enabled)
            << row.text;
    }
}

// --- Serial numbers ---

std::string Controllers(const std::vector<std::string>& serials) {
    std::string xml;
    // An empty string still writes a SerialNumber element, just without text. Tests that need a
    // controller with no such element append it by hand.
    for (const std::string& serial : serials) {
        xml += "<Controller><SerialNumber>" + serial + "</SerialNumber></Controller>";
    }
    return xml;
}

TEST(GetSerialNumberTest, ComesFromTheFirstTwoControllers) {
    // One serial, or two equal ones, is taken whole. Two different ones give the first without its
    // last character: "AB1234567A" and "AB1234567B" become "AB1234567", while "X" and "Y" leave
    // "". The third serial "ZZZ" differs from the others but does not change the result.
    const struct {
        std::vector<std::string> serials;
        const char* serial;
    } rows[] = {
        {{"AB1234567A"}, "AB1234567A"},
        {{"AB1234567A", "AB1234567A"}, "AB1234567A"},
        {{"AB1234567A", "AB1234567B"}, "AB1234567"},
        {{"AB1234567A", "AB1234567A", "ZZZ"}, "AB1234567A"},
        {{"X", "Y"}, ""},
        {{"", "B"}, ""},  // nothing to cut from an empty first serial
        {{"", ""}, ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ParseOne({{"ControllerList", Controllers(row.serials)}}).SerialNumber,
                  row.serial);
    }
}

TEST(GetSerialNumberTest, SkipsOtherChildrenOfTheControllerList) {
    // With the two foreign elements ignored, a single controller remains and "S1" stays uncut.
    // Counting Note or Other as a controller would change the result or throw.
    const std::string list = "<Note>x</Note>" + Controllers({"S1"}) + "<Other/>";
    EXPECT_EQ(ParseOne({{"ControllerList", list}}).SerialNumber, "S1");
}

TEST(GetSerialNumberTest, RejectsMissingSerialNumbers) {
    // Two failures are told apart: no controller at all, and a controller without a SerialNumber.
    // The last row shows that a third controller must have one too, although its value has no
    // influence on the result.
    const struct {
        const char* what;
        std::string controllerList;
        const char* message;
    } rows[] = {
        {"empty list", "", "Cannot find the serial number."},
        {"no list", kRemoved, "Cannot find the serial number."},
        {"only other children", "<Other/>", "Cannot find the serial number."},
        {"controller without serial",
         Controllers({"S1"}) + "<Controller><Serial>S2</Serial></Controller>",
         "No such name: SerialNumber"},
        {"third controller without serial", Controllers({"S1", "S1"}) + "<Controller/>",
         "No such name: SerialNumber"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ParseError(Document(NasElement({{"ControllerList", row.controllerList}}))),
                  row.message)
            << row.what;
    }
}

// --- Missing elements ---

TEST(CreateNasTest, NamesTheFirstMissingElementInReadingOrder) {
    // The rows that remove two elements fix the reading order: ModelName before Password, Port
    // before Username, and the serial number before MasterIP. Reordering the reads changes which
    // message appears.
    const struct {
        std::vector<std::string> removed;
        const char* message;
    } rows[] = {
        {{"ModelName"}, "No such name: ModelName"},
        {{"InternalModelName"}, "No such name: InternalModelName"},
        {{"Firmware"}, "No such name: Firmware"},
        {{"MasterIP"}, "No such name: MasterIP"},
        {{"Port"}, "No such name: Port"},
        {{"HttpsEnabled"}, "No such name: HttpsEnabled"},
        {{"Username"}, "No such name: Username"},
        {{"Password"}, "No such name: Password"},
        {{"Password", "ModelName"}, "No such name: ModelName"},
        {{"Username", "Port"}, "No such name: Port"},
        {{"MasterIP", "ControllerList"}, "Cannot find the serial number."},
    };
    for (const auto& row : rows) {
        Fields changes;
        // Collecting the names in a map loses their order within the row, so the message can
        // depend only on the order in which the parser reads.
        for (const std::string& name : row.removed) {
            changes[name] = kRemoved;
        }
        EXPECT_EQ(ParseError(Document(NasElement(changes))), row.message);
    }
}

// --- Document shapes ---

TEST(ParseNasListTest, ReadsTheNasListUnderARootOfAnyName) {
    for (const std::string root : {"NasInfo", "Inventory", "x"}) {
        EXPECT_EQ(Parse(Document(NasElement(), root)).size(), 1u) << root;
    }
}

TEST(ParseNasListTest, GivesAnEmptyInventoryWithoutRootNasListOrNas) {
    // A declaration alone parses successfully but leaves the document without a root element,
    // which must give an empty list rather than an error.
    EXPECT_TRUE(Parse("<?xml version=\"1.0\"?>").empty());
    EXPECT_TRUE(Parse("<!-- nothing -->").empty());
    // NasList is looked for among the children of the root, so a NasList that is itself the root
    // is not found.
    EXPECT_TRUE(Parse("<NasList>" + NasElement() + "</NasList>").empty());  // root is NasList
    EXPECT_TRUE(Parse("<Root><Other>" + NasElement() + "</Other></Root>").empty());
    EXPECT_TRUE(Parse(Document("")).empty());
}

TEST(ParseNasListTest, KeepsDocumentOrderAndSkipsOtherElements) {
    // Two NasList elements stand side by side and only the first is read, so "ignored" must not
    // appear. NotNas between the records must not end the reading early.
    const std::string xml = "<Root><Other/><NasList>" + NasElement({{"ModelName", "one"}}) +
                            "<NotNas/>" + NasElement({{"ModelName", "two"}}) +
                            "</NasList><NasList>" + NasElement({{"ModelName", "ignored"}}) +
                            "</NasList></Root>";
    std::vector<std::string> names;
    // The returned list is a temporary, which the range-for keeps alive until the loop ends.
    for (const Nas& nas : Parse(xml)) {
        names.push_back(nas.ModelName);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"one", "two"}));
}

TEST(ParseNasListTest, ABadNasRejectsTheWholeList) {
    // The complete record comes first, so a parser that kept the good records and dropped the bad
    // one would throw nothing, and ParseError would return "".
    const std::string xml = Document(NasElement() + NasElement({{"Port", kRemoved}}));
    EXPECT_EQ(ParseError(xml), "No such name: Port");
}

// --- Loading ---

TEST(LoadXmlFileTest, NamesTheFileAndTheTinyxml2Status) {
    const testing::TempFolder folder;
    const std::string missing = (folder.path / "missing.xml").string();
    const std::string empty = (folder.path / "empty.xml").string();
    const std::string broken = (folder.path / "broken.xml").string();
    testing::WriteFile(empty, "");
    // NasList is still open when NasInfo closes, which tinyxml2 reports as a mismatched element.
    testing::WriteFile(broken, "<NasInfo><NasList></NasInfo>");
    const struct {
        std::string file;
        int status;
    } rows[] = {{missing, 3}, {empty, 13}, {broken, 14}};
    // The expected statuses are tinyxml2's own numbers for file not found (3), empty document (13)
    // and mismatched element (14). They appear in the message as digits, so a library that
    // renumbers its enum breaks these rows.
    for (const auto& row : rows) {
        try {
            LoadXmlFile(row.file);
            ADD_FAILURE() << row.file << ": no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), "Failed to load the file: '" + row.file +
                                                 "' (status=" + std::to_string(row.status) + ")");
        }
    }
}

TEST(LoadXmlFileTest, LoadsAWellFormedFile) {
    const testing::TempFolder folder;
    const std::string file = (folder.path / "NasInfoList.xml").string();
    testing::WriteFile(file, Document(NasElement()));
    // The loaded document is used within this one expression, so whatever owns it lives until
    // parsing is done, and only the count is kept.
    EXPECT_EQ(ParseNasList(*LoadXmlFile(file)).size(), 1u);
}

// --- Text output ---

TEST(NasOutputTest, WritesTheConnectionAsAUrlWithAMaskedPassword) {
    NasConnectionInfo info;
    info.MasterIP = "127.0.0.1";
    info.Port = 443;
    info.HttpsEnabled = true;
    info.Username = "admin";
    info.Password = "JRARFwlU";
    std::ostringstream https;
    // With the stream set to hexadecimal, a port written in the stream's own base would appear as
    // 1bb.
    https << std::hex << info;  // the port stays decimal
    EXPECT_EQ(https.str(), "https://127.0.0.1:443?user=admin&password=********");

    info.HttpsEnabled = false;
    // The first password has eight characters, as many as the mask, so that case alone could not
    // rule out one asterisk per character. This longer one shows that the mask has a fixed width.
    info.Password = "a much longer stored password text";
    std::ostringstream http;
    http << info;
    EXPECT_EQ(http.str(), "http://127.0.0.1:443?user=admin&password=********");
}

TEST(NasOutputTest, WritesEightLines) {
    const Nas nas = ParseOne({});
    std::ostringstream out;
    out << nas;
    // The comparison is exact, including the space after "[Nas Info]" and the empty first and last
    // lines, so any change of layout shows up here.
    EXPECT_EQ(out.str(),
              "\n"
              "[Nas Info] \n"
              "Model name: ZN-1600\n"
              "Internal model name: ZN-X60\n"
              "Firmware version: 2.4.0\n"
              "Serial number: AB1234567\n"
              "Url: http://127.0.0.1:8080?user=admin&password=********\n"
              "\n");
    // Guards the password separately, so the check still holds when the expected layout above is
    // edited.
    EXPECT_EQ(out.str().find("JRARFwlU"), std::string::npos);
}

}  // namespace
}  // namespace zarn::dorvi
