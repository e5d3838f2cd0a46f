// The registry file that stands in for the Windows registry: the registry
// editor's export format, its encodings and what a damaged file reads as.

#include "registry_file.h"

#include <string>

#include <gtest/gtest.h>

namespace zarn::dorvi::host {
namespace {

// Put before most samples, though not all: some tests start directly with a key line, so parsing
// must not depend on this header.
constexpr char kHeader[] = "Windows Registry Editor Version 5.00\n\n";
// Find takes the path without HKEY_LOCAL_MACHINE, while the key lines in the files carry it.
constexpr char kKey[] = "SOFTWARE\\ZARN\\DORVI";

// The string under SOFTWARE\ZARN\DORVI, "<absent>" or "<not a string>".
std::string Read(const std::string& contents, const std::string& valueName,
                 const std::string& key = kKey) {
    // Kept in a named variable so that the value found in it is still there when its text is
    // copied into the result.
    const RegistryFile file = RegistryFile::Parse(contents);
    const RegistryValue* value = file.Find(key, valueName);
    if (value == nullptr) {
        return "<absent>";
    }
    return value->isString ? value->text : "<not a string>";
}

// ASCII text as the registry editor writes it: UTF-16LE after a BOM.
std::string Utf16Le(const std::string& ascii) {
    // The two bytes are the little-endian byte order mark. Each character then becomes itself plus
    // a zero high byte, so "[" turns into 5B 00, which is correct for ASCII only.
    std::string bytes = "\xFF\xFE";
    for (const char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// --- The export format ---

TEST(RegistryFileTest, ReadsStringValuesWithTheirEscapes) {
    const std::string file = std::string(kHeader) +
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZARN\\DORVI]\n"
                             "\"ProgramData\"=\"C:\\\\ProgramData\\\\ZARN\\\\\"\n"
                             "\"Quoted\"=\"say \\\"hi\\\"\"\n"
                             "\"Plain\"=\"a\\b\"\n"
                             "\"Empty\"=\"\"\n"
                             "@=\"default\"\n";
    // Escaping happens twice: four backslashes in the C++ source are two in the file and one in
    // the value.
    EXPECT_EQ(Read(file, "ProgramData"), "C:\\ProgramData\\ZARN\\");
    EXPECT_EQ(Read(file, "Quoted"), "say \"hi\"");
    EXPECT_EQ(Read(file, "Plain"), "a\\b");  // not an escape: kept as written
    EXPECT_EQ(Read(file, "Empty"), "");
    // The line starting with @ sets the key's default value, which is looked up under the empty
    // name.
    EXPECT_EQ(Read(file, ""), "default");
}

TEST(RegistryFileTest, NamesMatchWithoutRegardToCase) {
    const std::string file = std::string(kHeader) +
                             "[hkey_local_machine\\Software\\Zarn\\Dorvi]\n"
                             "\"programdata\"=\"/srv/zarn\"\n";
    EXPECT_EQ(Read(file, "ProgramData"), "/srv/zarn");
    // The lookup path may also end in a backslash.
    EXPECT_EQ(Read(file, "PROGRAMDATA", "SOFTWARE\\ZARN\\DORVI\\"), "/srv/zarn");
}

TEST(RegistryFileTest, NumbersAndBinaryDataAreNotStrings) {
    // A backslash at the end of a hex line continues the data on the next one. "After" follows the
    // continued lines to prove that the parser finds its way back to ordinary values.
    const std::string file = std::string(kHeader) +
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZARN\\DORVI]\n"
                             "\"Count\"=dword:00000010\n"
                             "\"Blob\"=hex:01,02,03,\\\n"
                             "  04,05,\\\n"
                             "  06\n"
                             "\"Expand\"=hex(2):25,00,00,00\n"
                             "\"After\"=\"read\"\n";
    EXPECT_EQ(Read(file, "Count"), "<not a string>");
    EXPECT_EQ(Read(file, "Blob"), "<not a string>");
    EXPECT_EQ(Read(file, "Expand"), "<not a string>");
    EXPECT_EQ(Read(file, "After"), "read");
}

TEST(RegistryFileTest, LaterLinesReplaceAndRemoveEarlierOnes) {
    // The same key appears twice, and the second section adds to the first: A is replaced while B
    // survives. A minus sign after the equals sign deletes one value, and a minus sign after the
    // opening bracket deletes the key with its values.
    const std::string file = std::string(kHeader) +
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZARN\\DORVI]\n"
                             "\"A\"=\"first\"\n"
                             "\"B\"=\"kept\"\n"
                             "\"C\"=\"dropped\"\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZARN\\DORVI]\n"
                             "\"A\"=\"second\"\n"
                             "\"C\"=-\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZARN\\OLD]\n"
                             "\"D\"=\"gone\"\n"
                             "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\ZARN\\OLD]\n";
    EXPECT_EQ(Read(file, "A"), "second");
    EXPECT_EQ(Read(file, "B"), "kept");
    EXPECT_EQ(Read(file, "C"), "<absent>");
    EXPECT_EQ(Read(file, "D", "SOFTWARE\\ZARN\\OLD"), "<absent>");
}

TEST(RegistryFileTest, OnlyKeysOfTheLocalMachineAreSeen) {
    // The path below the root is the same as kKey, so only the root name can keep this value from
    // being found.
    const std::string file = std::string(kHeader) +
                             "[HKEY_CURRENT_USER\\SOFTWARE\\ZARN\\DORVI]\n"
                             "\"ProgramData\"=\"/home\"\n";
    EXPECT_EQ(Read(file, "ProgramData"), "<absent>");
}

// --- Encodings and line ends ---

TEST(RegistryFileTest, ReadsUtf16WithCrlfAsTheRegistryEditorWritesIt) {
    // With CRLF line ends, a carriage return that was not stripped would follow the closing quote
    // and count as text after the value.
    const std::string file = Utf16Le(
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZARN\\DORVI]\r\n"
        "\"ProgramData\"=\"D:\\\\Data\"\r\n");
    EXPECT_EQ(Read(file, "ProgramData"), "D:\\Data");
}

TEST(RegistryFileTest, TurnsUtf16IntoUtf8) {
    // "Zärn" and U+1F600 (a surrogate pair), then a lone high surrogate.
    std::string file = Utf16Le("[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZARN\\DORVI]\n\"Name\"=\"Z");
    // The explicit length keeps the zero byte, at which a plain literal would end. substr(2) drops
    // the byte order mark that Utf16Le puts in front, since it belongs only at the start of the
    // file.
    file += std::string("\xE4\x00", 2) + Utf16Le("rn").substr(2);
    // The units D83D and DE00 combine as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is F0 9F
    // 98 80 in UTF-8.
    file += std::string("\x3D\xD8\x00\xDE", 4);
    // D800 has no low surrogate after it and becomes U+FFFD, EF BF BD in UTF-8. The quote that
    // follows must survive, or the string would never close.
    file += std::string("\x00\xD8", 2) + Utf16Le("\"\n").substr(2);
    EXPECT_EQ(Read(file, "Name"), "Z\xC3\xA4rn\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

TEST(RegistryFileTest, SkipsAUtf8ByteOrderMark) {
    // If the mark were kept, the first line would not begin with a bracket and the key would be
    // lost. The last line has no line end and must still be read.
    const std::string file =
        "\xEF\xBB\xBF[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZARN\\DORVI]\n\"ProgramData\"=\"/srv\"";
    EXPECT_EQ(Read(file, "ProgramData"), "/srv");
}

// --- Damaged files ---

std::string AllBytes() {
    std::string bytes;
    // An int counter can reach 256 and end the loop, which an 8-bit one could not.
    for (int i = 0; i < 256; ++i) {
        bytes += static_cast<char>(i);
    }
    return bytes;
}

TEST(RegistryFileTest, ReadsWhatItCanParseOfADamagedFile) {
    const std::string section = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZARN\\DORVI]\n";
    // A damaged line costs only itself, so "Good" after it is still read. In the row with the
    // unclosed key header "Good" comes before the damage, and "Bad" after it must not be filed
    // under the earlier key. In the last row a single byte follows the mark, too little for a
    // 16-bit unit.
    const struct {
        const char* what;
        std::string contents;
        const char* good;  // the value "Good"; "Bad" is never read
    } rows[] = {
        {"empty file", "", "<absent>"},
        {"value before any key", "\"Bad\"=\"x\"\n" + section + "\"Good\"=\"y\"\n", "y"},
        {"unclosed quote", section + "\"Bad\"=\"x\n\"Good\"=\"y\"\n", "y"},
        {"unclosed name", section + "\"Bad=\"x\"\n\"Good\"=\"y\"\n", "y"},
        {"text after the value", section + "\"Bad\"=\"x\" junk\n\"Good\"=\"y\"\n", "y"},
        {"no equals sign", section + "\"Bad\" \"x\"\n\"Good\"=\"y\"\n", "y"},
        {"unknown data type", section + "\"Bad\"=qword:1\n\"Good\"=\"y\"\n", "y"},
        {"unclosed key header",
         section + "\"Good\"=\"y\"\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZARN\\DORVI\n\"Bad\"=\"x\"\n",
         "y"},
        {"bare brackets", "[]\n\"Bad\"=\"x\"\n" + section + "\"Good\"=\"y\"", "y"},
        {"all byte values", section + AllBytes() + "\n\"Good\"=\"y\"\n", "y"},
        {"byte-order mark then an odd length", "\xFF\xFE\x5B", "<absent>"},
    };
    for (const auto& row : rows) {
        // Both names are checked in each row: reading too little loses "Good", and reading too
        // much lets "Bad" in.
        EXPECT_EQ(Read(row.contents, "Good"), row.good) << row.what;
        EXPECT_EQ(Read(row.contents, "Bad"), "<absent>") << row.what;
    }
}

}  // namespace
}  // namespace zarn::dorvi::host
