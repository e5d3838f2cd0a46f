// A service that answers init and login as it should and then misbehaves
// at the level of HTTP on one read: a response nobody asked for on the
// connection of an earlier read, a body framed two ways or beyond the limit, an interim status
// without end, a header line without end, a body in UTF-16. Each read gets
// its own answer or the library's XmlRpcError of the right reason, soon
// (not at the deadline), and the client goes on.

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <norvo/norvo.h>

#include "reliability/raw_service.h"

namespace zarn::reliability {
namespace {

using norvo::XmlRpcError;

constexpr char kGetPoolInfo[] = "zarnRemoteAPI.getPoolInfo";

std::string PoolXml(const std::string& poolID) {
    return OkXml(StringMember("poolID", poolID) + StringMember("poolCapacity", "1099511627776") +
                 StringMember("poolFreesize", "549755813888") + StringMember("poolOwner", "SCA") +
                 "<member><name>poolStatus</name><value><int>0</int></value></member>" +
                 StringMember("lunMetaReserveRatio", "0.25"));
}

// The pool a read asks for, whatever else the test does with the request.
RawAnswer PoolAnswer(const RawRequest& request) {
    return {HttpReply(PoolXml(FirstString(request)))};
}

std::unique_ptr<norvo::Norvo> InitialisedClient() {
    std::unique_ptr<norvo::Norvo> client =
        norvo::NorvoFactoryXmlRpc("10.0.0.1", 8080, norvo::Protocol::Http, "admin", "pw")
            .CreateNorvo();
    client->Init();
    return client;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// After a complete answer to the read of "p1", the service sends the answer
// to a read of "stray" on the same connection: `pause` later, or, when
// `inFlight`, as the next request arrives and `pause` before its answer, so
// that no check for waiting input before sending can see it. The next read
// waits `idle` before it is sent.
struct Stray {
    const char* what;
    std::chrono::milliseconds pause;
    std::chrono::milliseconds idle;
    std::string interim;  // sent before the first answer
    bool inFlight = false;
};

TEST(WireFaultTest, AnAnswerNobodyAskedForIsNeverTakenForTheNextOne) {
    using std::chrono::milliseconds;
    const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
    const std::vector<Stray> cases = {
        {"at once", milliseconds(0), milliseconds(150), ""},
        {"a moment later", milliseconds(50), milliseconds(300), ""},
        {"to an idle connection", milliseconds(50), milliseconds(1000), ""},
        {"after a 100 Continue", milliseconds(50), milliseconds(300), interim},
        {"while the next read is in flight", milliseconds(50), milliseconds(0), "", true},
        {"while the next read is in flight after 3 s idle", milliseconds(50), milliseconds(3000),
         "", true},
        {"while the next read is in flight, after a 100 Continue", milliseconds(50),
         milliseconds(0), interim, true},
    };
    for (const Stray& stray : cases) {
        SCOPED_TRACE(stray.what);
        RawService service([&](const RawRequest& request) {
            RawAnswer answer = PoolAnswer(request);
            if (FirstString(request) == "p1") {
                answer.bytes = stray.interim + answer.bytes;
                answer.later = HttpReply(PoolXml("stray"));
                answer.pause = stray.pause;
                answer.laterWithNextRequest = stray.inFlight;
            }
            return answer;
        });
        const auto client = InitialisedClient();
        EXPECT_EQ(client->GetPoolInfo("p1").poolID, "p1");
        std::this_thread::sleep_for(stray.idle);
        for (const char* pool : {"p2", "p3", "p4"}) {
            EXPECT_EQ(client->GetPoolInfo(pool).poolID, pool);
        }
        // Every read went on a connection that had carried nothing before.
        const std::vector<RawRequest> requests = service.Requests();
        ASSERT_EQ(requests.size(), 4u);
        std::set<int> connections;
        for (const RawRequest& request : requests) {
            connections.insert(request.connection);
        }
        EXPECT_EQ(connections.size(), requests.size());
        client->Release();
    }
}

// The head of a 200 response for `xml` whose Content-Length headers are
// `lengths`, and then `xml` itself unless `withBody` is false (the service
// then holds the connection open, as if the body were on its way).
std::string Framed(const std::vector<std::string>& lengths, const std::string& xml,
                   bool withBody = true) {
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n";
    for (const std::string& length : lengths) {
        head += "Content-Length: " + length + "\r\n";
    }
    return head + "\r\n" + (withBody ? xml : "");
}

struct Header {
    const char* what;
    std::string bytes;
    XmlRpcError::Reason reason;
    const char* error;  // part of what()
};

TEST(WireFaultTest, AContentLengthThatCannotFrameTheReplyIsRefusedAtTheHeader) {
    const std::string xml = PoolXml("p1");
    const std::string size = std::to_string(xml.size());
    const std::string longer = std::to_string(xml.size() + 5);
    const std::vector<Header> cases = {
        {"beyond the limit, no body", Framed({"67108865"}, xml, false),
         XmlRpcError::Reason::ReplyTooLarge, "refused before its body"},
        {"of 23 digits", Framed({"12345678901234567890123"}, xml),
         XmlRpcError::Reason::MalformedReply, "beyond any size"},
        {"not a number", Framed({"12ab"}, xml), XmlRpcError::Reason::MalformedReply,
         "is not a number of bytes"},
        // curl refuses this one itself, before any header reaches us.
        {"negative", Framed({"-1"}, xml), XmlRpcError::Reason::MalformedReply,
         "Invalid Content-Length"},
        {"two that disagree, the true one first", Framed({size, longer}, xml),
         XmlRpcError::Reason::MalformedReply, "two Content-Length headers that disagree"},
        {"two that disagree, the true one last", Framed({longer, size}, xml),
         XmlRpcError::Reason::MalformedReply, "two Content-Length headers that disagree"},
    };
    for (const Header& header : cases) {
        SCOPED_TRACE(header.what);
        RawService service([&](const RawRequest& request) {
            return FirstString(request) == "bad" ? RawAnswer{header.bytes} : PoolAnswer(request);
        });
        const auto client = InitialisedClient();
        try {
            client->GetPoolInfo("bad");
            ADD_FAILURE() << "accepted";
        } catch (const XmlRpcError& e) {
            EXPECT_EQ(e.reason, header.reason) << e.what();
            EXPECT_TRUE(Contains(e.what(), header.error)) << e.what();
            EXPECT_EQ(e.method, kGetPoolInfo);
        }
        EXPECT_EQ(client->GetPoolInfo("p2").poolID, "p2");
    }
}

TEST(WireFaultTest, TwoContentLengthsThatAgreeFrameTheReply) {
    RawService service([](const RawRequest& request) {
        const std::string xml = PoolXml(FirstString(request));
        const std::string size = std::to_string(xml.size());
        return RawAnswer{Framed({size, size}, xml)};
    });
    const auto client = InitialisedClient();
    EXPECT_EQ(client->GetPoolInfo("p1").poolID, "p1");
}

std::string Repeated(const std::string& part, size_t times) {
    std::string out;
    out.reserve(part.size() * times);
    for (size_t i = 0; i < times; ++i) {
        out += part;
    }
    return out;
}

// What ends the exchange is a request without an answer: neither the interim
// status seen last nor curl's word for a refused header line may stand for it.
TEST(WireFaultTest, AnEndlessHeadEndsInATransportErrorThatSaysWhatHappened) {
    const std::vector<Header> cases = {
        {"interim statuses until the connection closes",
         Repeated("HTTP/1.1 100 Continue\r\n\r\n", 200000), XmlRpcError::Reason::Unanswered,
         "the HTTP exchange with the management service"},
        {"a header line of 10 MB",
         "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nX-Padding: " +
             std::string(size_t{10} << 20, 'a') + "\r\n\r\n",
         XmlRpcError::Reason::Unanswered, "the reply's header is too long (curl: "},
    };
    for (const Header& header : cases) {
        SCOPED_TRACE(header.what);
        RawService service([&](const RawRequest& request) {
            if (FirstString(request) != "bad") {
                return PoolAnswer(request);
            }
            RawAnswer answer{header.bytes};
            answer.close = true;
            return answer;
        });
        const auto client = InitialisedClient();
        try {
            client->GetPoolInfo("bad");
            ADD_FAILURE() << "accepted";
        } catch (const XmlRpcError& e) {
            EXPECT_EQ(e.reason, header.reason) << e.what();
            EXPECT_EQ(e.httpStatus, 0);
            EXPECT_TRUE(Contains(e.what(), header.error)) << e.what();
        }
        EXPECT_EQ(client->GetPoolInfo("p2").poolID, "p2");
    }
}

// Each byte followed by a NUL: the UTF-16LE form of ASCII text.
std::string Utf16Le(const std::string& ascii) {
    std::string out;
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

std::string WithDeclaration(const std::string& encoding, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>" + body;
}

TEST(WireFaultTest, OnlyUtf8AsciiAndLatin1AreRead) {
    const std::string body =
        "<methodResponse><params><param><value><struct>"
        "<member><name>resultCode</name><value><i4>0</i4></value></member>"
        "<member><name>resultMessage</name><value><string></string></value></member>"
        "</struct></value></param></params></methodResponse>";
    const std::vector<Header> refused = {
        {"UTF-16LE without a byte order mark", Utf16Le(body), XmlRpcError::Reason::MalformedReply,
         "UTF-16"},
        {"UTF-16LE, declared, without a byte order mark", Utf16Le(WithDeclaration("UTF-16", body)),
         XmlRpcError::Reason::MalformedReply, "UTF-16"},
        {"UTF-16 declared in 8-bit text", WithDeclaration("UTF-16", body),
         XmlRpcError::Reason::MalformedReply, "declares the encoding \"UTF-16\""},
        {"a code page declared", WithDeclaration("windows-1252", body),
         XmlRpcError::Reason::MalformedReply, "declares the encoding \"windows-1252\""},
    };
    for (const Header& reply : refused) {
        SCOPED_TRACE(reply.what);
        RawService service([&](const RawRequest&) { return RawAnswer{HttpReply(reply.bytes)}; });
        const auto client = InitialisedClient();
        try {
            client->DeleteIscsiLun(1);
            ADD_FAILURE() << "accepted";
        } catch (const XmlRpcError& e) {
            EXPECT_EQ(e.reason, reply.reason) << e.what();
            EXPECT_TRUE(Contains(e.what(), reply.error)) << e.what();
        }
    }

    // Latin-1 is read as it is declared.
    RawService service([](const RawRequest&) {
        return RawAnswer{HttpReply(WithDeclaration(
            "ISO-8859-1",
            "<methodResponse><params><param><value><struct>"
            "<member><name>resultCode</name><value><i4>4</i4></value></member>"
            "<member><name>resultMessage</name><value><string>caf\xE9</string></value></member>"
            "</struct></value></param></params></methodResponse>"))};
    });
    const auto client = InitialisedClient();
    try {
        client->DeleteIscsiLun(1);
        ADD_FAILURE() << "accepted";
    } catch (const norvo::NorvoException& e) {
        EXPECT_EQ(e.resultMessage, "caf\xC3\xA9");
    }
}

}  // namespace
}  // namespace zarn::reliability
