#pragma once

// The line protocol between fake-service-remote, the fake management service
// as a Linux program of its own, and a test in another process that scripts
// and reads it, such as a Windows test under Wine. One command a line, its
// fields separated by tabs; a field writes \ tab CR LF as \\ \t \r \n.
//
//   reset                  -> ok     a new service: no script, no request
//   stop                   -> ok     no service until the next reset: the
//                                    port is closed
//   script METHOD N        -> ok     the N lines that follow are its answers:
//       ok [KEY VALUE]...                a success with these members
//       value VALUE                      VALUE as the whole result
//       raw BODY                         exactly BODY as the HTTP body
//       failure CODE MESSAGE
//       fault CODE TEXT
//       status CODE
//       drop
//       drop-mid-reply
//       stall MILLISECONDS
//     A VALUE is its XML-RPC text, one <value> element, which the service
//     reads with its XML-RPC library.
//   requests [METHOD]      -> a line per request, then "end":
//       request FRAME METHOD [TYPE TEXT]...  one pair per parameter; TYPE is
//                                        int, i8, boolean, double, string, or
//                                        other (the frame shows it)
//   clear                  -> ok     forgets the requests
//
// A command that cannot be carried out is answered "error TEXT".

#include <string>
#include <string_view>
#include <vector>

namespace zarn::testing::remote {

inline std::string Escape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
    return out;
}

inline std::string Unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 't' ? '\t' : c == 'r' ? '\r' : c == 'n' ? '\n' : c;
    }
    return out;
}

// The fields of one line (without its line feed).
inline std::vector<std::string> Fields(std::string_view line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(Unescape(line.substr(start, tab - start)));
        if (tab == std::string_view::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

// One line of `fields`, with its line feed.
inline std::string Line(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            line += '\t';
        }
        line += Escape(fields[i]);
    }
    return line + '\n';
}

}  // namespace zarn::testing::remote
