/*
 * Reads a registry export into a map of keys, each with its own map of values, and looks values up
 * in it. Load fetches the bytes; Parse decodes them to UTF-8 and walks the lines with two pieces
 * of state, the open key and whether a hex list runs on into the next line. Names go through the
 * same lower-casing when stored and when looked up, so a change to one side must be made to the
 * other. Lines act in file order: a later value replaces an earlier one, and a deletion removes
 * what came before it.
 */
#include "registry_file.h"

#include <cstdint>
#include <fstream>
#include <ios>
#include <iterator>
#include <string_view>
#include <utility>

namespace zarn::dorvi::host {

namespace {

constexpr char kLocalMachine[] = "hkey_local_machine";
constexpr char32_t kReplacementCharacter = 0xFFFD;

// Changes only A to Z, independent of the locale, so the bytes of multi-byte UTF-8 characters stay
// intact.
std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// Only `text` is lowered, so `prefix` must be given in lower case or it cannot match.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && LowerAscii(text.substr(0, prefix.size())) == prefix;
}

// Stripping '\r' is what makes CRLF files work, since Parse splits at '\n' alone.
std::string_view Trim(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r";
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Key paths compare lower-cased and without trailing separators.
std::string NormalizeKey(std::string_view path) {
    while (!path.empty() && path.back() == '\\') {
        path.remove_suffix(1);
    }
    return LowerAscii(path);
}

// The first byte marks the length and each further byte carries six bits: U+20AC gives E2 82 AC.
// Expects a code point up to 0x10FFFF that is no surrogate, which Utf16LeToUtf8 ensures.
void AppendUtf8(char32_t code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Unpaired surrogates become U+FFFD; an odd last byte is dropped.
std::string Utf16LeToUtf8(std::string_view bytes) {
    const auto unitAt = [bytes](size_t at) {
        // The casts to uint8_t keep a signed char from spreading its sign into the upper bits. The
        // low byte comes first: AC 20 gives 0x20AC.
        return static_cast<char32_t>(static_cast<uint8_t>(bytes[at]) |
                                     (static_cast<uint8_t>(bytes[at + 1]) << 8));
    };
    std::string out;
    size_t at = 0;
    while (at + 1 < bytes.size()) {
        char32_t code = unitAt(at);
        at += 2;
        // The length is checked before the second unit is read. D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600. A high surrogate without a partner uses up only itself, so the
        // unit after it is still decoded.
        if (code >= 0xD800 && code <= 0xDBFF && at + 1 < bytes.size() && unitAt(at) >= 0xDC00 &&
            unitAt(at) <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (unitAt(at) - 0xDC00);
            at += 2;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = kReplacementCharacter;
        }
        AppendUtf8(code, out);
    }
    return out;
}

std::string DecodeContents(const std::string& contents) {
    const std::string_view view(contents);
    // substr shortens to what is there, so contents shorter than the mark just compare unequal.
    // Without a mark the bytes are passed on unchanged.
    if (view.substr(0, 2) == "\xFF\xFE") {
        return Utf16LeToUtf8(view.substr(2));
    }
    if (view.substr(0, 3) == "\xEF\xBB\xBF") {
        return std::string(view.substr(3));
    }
    return contents;
}

// Reads the quoted text at the start of `text` (which begins with '"') and
// moves `text` past its closing quote. Only \\ and \" are escapes, as the
// registry editor writes them. Nothing when the quote is never closed.
std::optional<std::string> TakeQuoted(std::string_view& text) {
    std::string out;
    size_t at = 1;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            text.remove_prefix(at + 1);
            return out;
        }
        // Taking both characters at once keeps an escaped quote from ending the text. The written
        // text a\\b becomes a\b, while a\nb keeps its backslash and its n.
        if (c == '\\' && at + 1 < text.size() && (text[at + 1] == '\\' || text[at + 1] == '"')) {
            out += text[at + 1];
            at += 2;
            continue;
        }
        out += c;
        ++at;
    }
    return std::nullopt;
}

using ValueMap = std::map<std::string, RegistryValue>;

// One value line: "name"=data or @=data. Returns whether the data goes on in
// the next line (a hex list broken with a trailing backslash). `key` is null
// while no valid section is open: the line is read but not kept.
bool ReadValueLine(std::string_view line, ValueMap* key) {
    // Stays empty for "@", the name under which Find looks for the default value.
    std::string name;
    if (line.front() == '@') {
        line.remove_prefix(1);
    } else {
        std::optional<std::string> quoted = TakeQuoted(line);
        if (!quoted) {
            return false;
        }
        name = LowerAscii(*quoted);
    }
    line = Trim(line);
    if (line.empty() || line.front() != '=') {
        return false;
    }
    line = Trim(line.substr(1));
    if (line.empty()) {
        return false;
    }
    if (line.front() == '"') {
        std::optional<std::string> text = TakeQuoted(line);
        // Anything but blanks after the closing quote rejects the line, and a value stored earlier
        // under that name remains.
        if (text && Trim(line).empty() && key != nullptr) {
            (*key)[name] = RegistryValue{true, std::move(*text)};
        }
        return false;
    }
    // A bare "-" as data deletes the value if an earlier line set it.
    if (line == "-") {
        if (key != nullptr) {
            key->erase(name);
        }
        return false;
    }
    // "hex" covers both hex: and hex(n):. The entry is kept as a non-string, so that
    // GetRegistryValue can answer kErrorUnsupportedType instead of kErrorFileNotFound.
    if (StartsWithNoCase(line, "dword:") || StartsWithNoCase(line, "hex")) {
        if (key != nullptr) {
            (*key)[name] = RegistryValue{false, std::string(line)};
        }
        // Reported even when no key is open, so that Parse also skips the remaining lines of a
        // value that was not kept.
        return line.back() == '\\';
    }
    return false;
}

}  // namespace

std::optional<RegistryFile> RegistryFile::Load(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in.is_open()) {
        return std::nullopt;
    }
    std::string contents;
    try {
        contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        // A folder opens but cannot be read: no registry file there.
        return std::nullopt;
    }
    return Parse(contents);
}

RegistryFile RegistryFile::Parse(const std::string& contents) {
    RegistryFile file;
    const std::string text = DecodeContents(contents);
    ValueMap* key = nullptr;
    bool continued = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string_view line = Trim(std::string_view(text).substr(start, end - start));
        // For a last line without '\n' this lands past the end of the text and stops the loop.
        start = end + 1;
        // Tested before anything else, so that the rest of a hex list is not taken for a header or
        // a value. The first line without a trailing backslash, blank ones included, is the last
        // one skipped.
        if (continued) {
            continued = !line.empty() && line.back() == '\\';
            continue;
        }
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            // A header that does not close leaves no key open, so its values
            // are not filed under the previous key.
            key = nullptr;
            if (line.back() != ']') {
                continue;
            }
            // A lone "[" has already failed the test for "]", so the line has at least two
            // characters and the length cannot wrap below zero.
            std::string_view path = line.substr(1, line.size() - 2);
            if (!path.empty() && path.front() == '-') {
                path.remove_prefix(1);
                // `key` was set to null above, so it cannot point into a key erased here, and
                // values under a deletion header are dropped.
                file.RemoveKey(NormalizeKey(path));
                continue;
            }
            // A header that occurs twice opens the same key again, and its values are merged.
            key = &file.keys[NormalizeKey(path)];
            continue;
        }
        // Other lines, such as the title line of an export, match no case and are passed over.
        if (line.front() == '"' || line.front() == '@') {
            continued = ReadValueLine(line, key);
        }
    }
    return file;
}

void RegistryFile::RemoveKey(const std::string& keyPath) {
    // The separator limits the match to real subkeys: removing a\b also removes a\b\c but leaves
    // a\bc.
    const std::string below = keyPath + "\\";
    for (auto it = keys.begin(); it != keys.end();) {
        if (it->first == keyPath || it->first.compare(0, below.size(), below) == 0) {
            it = keys.erase(it);
        } else {
            ++it;
        }
    }
}

// Returns null for an unknown key and an unknown value alike. The pointer refers into this
// RegistryFile, so GetRegistryValue copies the text while its file object is still alive.
const RegistryValue* RegistryFile::Find(const std::string& keyPath,
                                        const std::string& valueName) const {
    // The file spells out the root key, which callers leave off. An empty keyPath leaves a
    // trailing separator that NormalizeKey drops, so it finds the root key itself.
    const auto key = keys.find(NormalizeKey(std::string(kLocalMachine) + "\\" + keyPath));
    if (key == keys.end()) {
        return nullptr;
    }
    const auto value = key->second.find(LowerAscii(valueName));
    return value == key->second.end() ? nullptr : &value->second;
}

}  // namespace zarn::dorvi::host
