/*
 * Feeds an XML-RPC reply to expat, whose callbacks pass element starts, element ends and text to a
 * ReplyBuilder. Feed and Finish both go through Parse; a callback can only record what went wrong
 * and stop expat, and Parse turns the record into an exception once expat has returned. Finish
 * must follow the last Feed, after which Result reads the value from the builder. The functions at
 * the end run one body through this parser and through ReplyParser, reduce each outcome to a line
 * of text and compare the lines.
 */
#include "expat_reply_parser.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <new>
#include <stdexcept>
#include <utility>

#include <expat.h>

#include <norvo/exception.h>

#include "value_dump.h"
#include "xmlrpc/wire/reply_builder.h"
#include "xmlrpc/wire/reply_parser.h"

namespace zarn::norvo::xmlrpc {

namespace {

// The encodings expat reads by itself, one byte or more a character, that
// the XML-RPC library reads as well.
bool IsEightBitEncoding(const char* name) {
    std::string lower;
    for (const char* c = name; *c != '\0'; ++c) {
        // tolower is undefined for a negative char, hence the step through unsigned char.
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    }
    return lower == "utf-8" || lower == "us-ascii" || lower == "iso-8859-1";
}

}  // namespace

// What the callbacks share with Parse. expat holds a raw pointer to it as user data, so it has to
// stay at one address for as long as the XML_Parser is in use.
struct ExpatReplyParser::State {
    XML_Parser xml = nullptr;
    ReplyBuilder builder;
    std::string error;           // the first fault found by a handler
    std::exception_ptr failure;  // or what a handler threw
    bool done = false;

    void Stop(std::string what) {
        // The first fault is the one reported: a callback that still arrives after the stop must
        // not replace it.
        if (error.empty() && !failure) {
            error = std::move(what);
        }
        // XML_FALSE makes the stop final. XML_Parse then returns an error whose own text says only
        // that parsing was aborted, so the reason has to be kept in error.
        XML_StopParser(xml, XML_FALSE);
    }

    bool Stopped() const { return !error.empty() || failure; }

    // expat may still report an element or text after it was told to stop.
    void Check(bool ok) {
        if (!ok) {
            Stop(builder.Error());
        }
    }
};

namespace {

// expat is C: nothing may unwind through it. A handler records what it threw
// and stops the parser; Parse rethrows it.
template <class State, class Body>
void Guard(void* user, Body body) {
    State& s = *static_cast<State*>(user);
    if (s.Stopped()) {
        return;
    }
    try {
        body(s);
    } catch (...) {
        s.failure = std::current_exception();
        XML_StopParser(s.xml, XML_FALSE);
    }
}

}  // namespace

ExpatReplyParser::ExpatReplyParser(std::string calledMethod)
    : method(std::move(calledMethod)), state(std::make_unique<State>()) {
    state->xml = XML_ParserCreate(nullptr);
    // The destructor does not run when a constructor throws, which is harmless here: there is no
    // parser to free, and the unique_ptr releases the state.
    if (state->xml == nullptr) {
        throw std::bad_alloc();
    }
    XML_SetUserData(state->xml, state.get());
    XML_SetElementHandler(
        state->xml,
        [](void* user, const XML_Char* name, const XML_Char**) {
            Guard<State>(user,
                         [name](State& s) { s.Check(s.builder.Start(ElementNamed(name), name)); });
        },
        [](void* user, const XML_Char*) {
            Guard<State>(user, [](State& s) { s.Check(s.builder.End()); });
        });
    XML_SetCharacterDataHandler(state->xml, [](void* user, const XML_Char* text, int length) {
        Guard<State>(user, [text, length](State& s) {
            const size_t size = static_cast<size_t>(length);
            // expat's text has no terminating null and one run may come in several calls, so it is
            // passed on with its length, piece by piece.
            s.Check(s.builder.Text(text, size, OutsideBmp(text, size)));
        });
    });
    XML_SetStartDoctypeDeclHandler(
        state->xml, [](void* user, const XML_Char*, const XML_Char*, const XML_Char*, int) {
            static_cast<State*>(user)->Stop("the reply has a document type declaration");
        });
    XML_SetParamEntityParsing(state->xml, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetXmlDeclHandler(
        state->xml, [](void* user, const XML_Char*, const XML_Char* encoding, int) {
            // A declaration without an encoding passes a null pointer and is accepted. UTF-16 is
            // refused when declared, although expat itself could read it.
            if (encoding != nullptr && !IsEightBitEncoding(encoding)) {
                static_cast<State*>(user)->Stop("the reply declares the encoding \"" +
                                                std::string(encoding) +
                                                "\": only UTF-8, US-ASCII and ISO-8859-1 are read");
            }
        });
}

ExpatReplyParser::~ExpatReplyParser() {
    // The parser goes first; the state that its user data points to is destroyed after this body.
    XML_ParserFree(state->xml);
}

void ExpatReplyParser::Fail(const std::string& what) const {
    // expat counts lines from 1 but columns from 0, hence the + 1 on the column alone.
    ThrowMalformed(method, XML_GetCurrentLineNumber(state->xml),
                   XML_GetCurrentColumnNumber(state->xml) + 1, what);
}

void ExpatReplyParser::Parse(const char* data, size_t size, bool last) {
    if (state->done) {
        Fail("more input after the reply was refused or complete");
    }
    const std::string sniffed = state->builder.Sniff(data, size);
    if (!sniffed.empty()) {
        state->done = true;
        Fail(sniffed);
    }
    // With last set the loop runs even for no bytes, since expat learns of the end only from a
    // final call; that is how a truncated reply is found. An empty Feed does nothing here.
    while (size > 0 || last) {
        // XML_Parse takes an int length.
        const size_t piece = std::min<size_t>(size, 1u << 30);
        // Only the last piece of the last call is final. For example, 1.5 GiB goes as 1 GiB and
        // then 512 MiB, and just the second can carry the flag.
        const bool final = last && piece == size;
        const XML_Status status =
            XML_Parse(state->xml, data, static_cast<int>(piece), final ? XML_TRUE : XML_FALSE);
        // Looked at before the status, because a stopped parser also returns an error: a handler's
        // exception would otherwise be reported as a malformed reply.
        if (state->failure) {
            state->done = true;
            std::rethrow_exception(state->failure);
        }
        if (status != XML_STATUS_OK) {
            state->done = true;
            Fail(!state->error.empty() ? state->error
                                       : std::string("not valid XML: ") +
                                             XML_ErrorString(XML_GetErrorCode(state->xml)));
        }
        data += piece;
        size -= piece;
        // The loop condition stays true while last is set, so the final piece has to leave it
        // here.
        if (final) {
            break;
        }
    }
}

void ExpatReplyParser::Feed(const char* data, size_t size) {
    Parse(data, size, false);
}

void ExpatReplyParser::Finish() {
    Parse(nullptr, 0, true);
    // Set before the builder's check, so that later input is refused whether or not the builder
    // accepts the reply.
    state->done = true;
    if (!state->builder.Finish()) {
        Fail(state->builder.Error());
    }
}

Value ExpatReplyParser::Result() const {
    return state->builder.Result(method);
}

Value ParseReplyWithExpat(const std::string& method, const char* body, size_t size, size_t chunk) {
    ExpatReplyParser parser(method);
    return ReadReply(parser, body, size, chunk);
}

namespace {

template <class Parser>
std::string OutcomeOf(const std::string& body, const std::vector<size_t>& cuts) {
    try {
        Parser parser("oracle.reply");
        FeedInPieces(parser, body, cuts);
        return "value " + Dump(parser.Result());
    } catch (const XmlRpcError& e) {
        if (e.reason == XmlRpcError::Reason::Fault) {
            return "fault " + std::to_string(e.faultCode) + " '" + e.faultString + "'";
        }
        // Only a malformed reply counts as a refusal; another reason escapes as a logic_error
        // instead of passing for agreement.
        if (e.reason != XmlRpcError::Reason::MalformedReply) {
            throw std::logic_error(std::string("a reply refused for another reason: ") + e.what());
        }
        // Told apart by the message's wording alone. If that wording changes, such a refusal reads
        // "refused" and shows up as a disagreement whenever expat accepts the name.
        return std::string(e.what()).find("a name that is not ASCII") != std::string::npos
                   ? "refused a name that is not ASCII"
                   : "refused";
    }
}

}  // namespace

std::string ScannerOutcome(const std::string& body, const std::vector<size_t>& cuts) {
    return OutcomeOf<ReplyParser>(body, cuts);
}

std::string ExpatOutcome(const std::string& body, const std::vector<size_t>& cuts) {
    return OutcomeOf<ExpatReplyParser>(body, cuts);
}

std::string Disagreement(const std::string& body, const std::vector<size_t>& cuts) {
    return Disagreement(ScannerOutcome(body, cuts), ExpatOutcome(body, {}));
}

std::string Disagreement(const std::string& ours, const std::string& theirs) {
    // A name that is not ASCII the scanner refuses by design.
    if (ours == theirs || ours == "refused a name that is not ASCII") {
        return std::string();
    }
    // Each side is cut to 300 characters after the full texts were compared, so two long values
    // that differ further on can print alike.
    return "scanner: " + ours.substr(0, 300) + "\noracle: " + theirs.substr(0, 300);
}

}  // namespace zarn::norvo::xmlrpc
