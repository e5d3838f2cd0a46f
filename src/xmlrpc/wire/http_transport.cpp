#include "xmlrpc/wire/http_transport.h"

#if defined(_WIN32)
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

#include <algorithm>
#include <cctype>
#include <exception>
#include <mutex>
#include <new>
#include <string_view>

#include <curl/curl.h>

#include <norvo/exception.h>

namespace zarn::norvo::xmlrpc {

namespace {

// The management service on the loopback interface, addressed by number so
// that no name lookup is ever involved.
constexpr char kEndpoint[] = "http://127.0.0.1:11169/zarnremoteapi.rem";

// What one exchange has seen, for the header and write callbacks.
struct Exchange {
    Exchange(CURL* handle, ReplySink& replySink) : curl(handle), parser(replySink) {}

    CURL* curl;
    ReplySink& parser;
    size_t received    = 0;
    long status        = 0;
    bool tooLarge      = false;
    bool refusedStatus = false;  // a final status other than 200 ended the transfer
    std::exception_ptr failure;  // what the parser threw

    // The response whose headers are arriving (an interim one resets them).
    long headerStatus    = 0;
    bool headersComplete = false;
    bool lengthSeen      = false;
    uint64_t length      = 0;
    // A header that makes the reply's framing untrustworthy: one beyond the
    // size limit, or one that frames nothing.
    bool headerTooLarge = false;
    std::string headerError;
};

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A Content-Length is one run of digits. curl ignores one that overflows and
// takes the last of two, which lets a reply be framed two ways at once: the
// one case where a length can be trusted is the one checked here.
bool CheckContentLength(Exchange& x, std::string_view value) {
    value           = Trimmed(value);
    uint64_t length = 0;
    bool overflow   = false;
    for (const char c : value) {
        if (c < '0' || c > '9') {
            x.headerError = "the reply's Content-Length \"" + std::string(value) +
                            "\" is not a number of bytes";
            return false;
        }
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        overflow             = overflow || length > (UINT64_MAX - digit) / 10;
        length               = length * 10 + digit;
    }
    if (value.empty() || overflow) {
        x.headerError = value.empty()
                            ? "the reply has an empty Content-Length"
                            : "the reply's Content-Length of " + std::to_string(value.size()) +
                                  " digits is beyond any size";
        return false;
    }
    if (x.lengthSeen && length != x.length) {
        x.headerError = "the reply has two Content-Length headers that disagree (" +
                        std::to_string(x.length) + " and " + std::to_string(length) + ")";
        return false;
    }
    x.lengthSeen = true;
    x.length     = length;
    if (length > HttpTransport::kReplySizeLimit) {
        x.headerTooLarge = true;
        x.headerError    = "the reply is too large: it passed the limit of " +
                        std::to_string(HttpTransport::kReplySizeLimit) +
                        " bytes of XML and was refused before its body (its Content-Length is " +
                        std::to_string(length) + ")";
        return false;
    }
    return true;
}

// Each header line of each response, interim ones (100 Continue) included.
// Returning less than `n` ends the transfer before any body is read.
size_t OnHeader(char* data, size_t, size_t n, void* user) {
    Exchange& x = *static_cast<Exchange*>(user);
    const std::string_view line(data, n);
    if (StartsWithNoCase(line, "HTTP/")) {
        // "HTTP/1.1 100 Continue": the three digits after the first blank.
        const size_t space = line.find(' ');
        x.headerStatus     = 0;
        for (size_t i = space + 1;
             space != std::string_view::npos && i < line.size() && i <= space + 3 &&
             std::isdigit(static_cast<unsigned char>(line[i]));
             ++i) {
            x.headerStatus = x.headerStatus * 10 + (line[i] - '0');
        }
        x.headersComplete = false;
        x.lengthSeen      = false;
        return n;
    }
    if (Trimmed(line).empty()) {
        x.headersComplete = x.headerStatus >= 200;
        return n;
    }
    // An interim response has no body: its headers frame nothing.
    if (x.headerStatus >= 200 && StartsWithNoCase(line, "content-length:") &&
        !CheckContentLength(x, line.substr(sizeof "content-length:" - 1))) {
        return 0;
    }
    return n;
}

// Returning less than `n` makes curl end the transfer and close the
// connection: for a status other than 200, a reply past the limit and a
// reply the parser refused, nothing more of it is read.
size_t OnData(char* data, size_t, size_t n, void* user) {
    Exchange& x = *static_cast<Exchange*>(user);
    if (x.status == 0) {
        curl_easy_getinfo(x.curl, CURLINFO_RESPONSE_CODE, &x.status);
    }
    if (x.status != 200) {
        x.refusedStatus = true;
        return 0;
    }
    try {
        if (x.received == 0 && x.lengthSeen) {
            x.parser.SizeHint(static_cast<size_t>(x.length));
        }
        x.received += n;
        if (x.received > HttpTransport::kReplySizeLimit) {
            x.tooLarge = true;
            return 0;
        }
        x.parser.Feed(data, n);
    } catch (...) {
        x.failure = std::current_exception();
        return 0;
    }
    return n;
}

// A set-up that fails says nothing of the service: the library's own error.
void Set(CURLcode result) {
    if (result != CURLE_OK) {
        throw Exception(std::string("libcurl refused an option: ") + curl_easy_strerror(result));
    }
}

// Sockets are made close-on-exec: a connection that carries the NAS
// password must not live on in a program the caller starts.
curl_socket_t OpenSocket(void*, curlsocktype, curl_sockaddr* address) {
#if defined(SOCK_CLOEXEC)
    const int type = address->socktype | SOCK_CLOEXEC;
#else
    const int type = address->socktype;
#endif
    return ::socket(address->family, type, address->protocol);
}

}  // namespace

void SetUpCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (result != CURLE_OK) {
            throw Exception(std::string("libcurl's set-up failed: ") + curl_easy_strerror(result));
        }
    });
}

HttpTransport::HttpTransport() : handle(nullptr), headers(nullptr) {
    SetUpCurlOnce();
    CURL* const curl = curl_easy_init();
    if (curl == nullptr) {
        throw std::bad_alloc();
    }
    handle           = curl;
    curl_slist* list = curl_slist_append(nullptr, "Content-Type: text/xml");
    // No 100-continue round trip before a larger request.
    curl_slist* const more = list != nullptr ? curl_slist_append(list, "Expect:") : nullptr;
    if (more == nullptr) {
        curl_slist_free_all(list);
        curl_easy_cleanup(curl);
        throw std::bad_alloc();
    }
    headers = more;
    try {
        Set(curl_easy_setopt(curl, CURLOPT_URL, kEndpoint));
        Set(curl_easy_setopt(curl, CURLOPT_POST, 1L));
        Set(curl_easy_setopt(curl, CURLOPT_HTTPHEADER, more));
        Set(curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1));
        // The caller's thread owns its signals; curl must not raise any.
        Set(curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L));
        // The service is on this machine: a proxy from the environment must
        // not see its traffic, which includes the NAS password.
        Set(curl_easy_setopt(curl, CURLOPT_PROXY, ""));
        Set(curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http"));
        Set(curl_easy_setopt(curl, CURLOPT_USERAGENT, "libnorvoclient/1"));
        Set(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnData));
        Set(curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader));
        Set(curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &OpenSocket));
        // HTTP/1.1 and XML-RPC carry no request identity: on a reused
        // connection, a late or extra response the service sent before this
        // request cannot be told from its answer, and a connection the
        // service closed unseen makes curl send the request again. Every
        // request therefore goes on a connection that has carried nothing
        // before, closed after its answer.
        Set(curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L));
        Set(curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L));
    } catch (...) {
        curl_slist_free_all(more);
        curl_easy_cleanup(curl);
        throw;
    }
}

HttpTransport::~HttpTransport() {
    curl_easy_cleanup(static_cast<CURL*>(handle));
    curl_slist_free_all(static_cast<curl_slist*>(headers));
}

void HttpTransport::Post(const std::string& method, const std::string& body, int32_t deadlineMs,
                         ReplySink& sink) {
    CURL* const curl = static_cast<CURL*>(handle);
    Exchange exchange(curl, sink);
    char detail[CURL_ERROR_SIZE] = {};
    Set(curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data()));
    Set(curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())));
    Set(curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(deadlineMs)));
    Set(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange));
    Set(curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange));
    Set(curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail));
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, nullptr);

    if (exchange.failure) {
        std::rethrow_exception(exchange.failure);
    }
    const std::string prefix = method + ": ";
    if (!exchange.headerError.empty()) {
        throw exchange.headerTooLarge
            ? XmlRpcError::ReplyTooLarge(method, prefix + exchange.headerError)
            : XmlRpcError::MalformedReply(method, prefix + exchange.headerError);
    }
    if (exchange.tooLarge) {
        throw XmlRpcError::ReplyTooLarge(
            method, prefix + "the reply is too large: it passed the limit of " +
                        std::to_string(kReplySizeLimit) + " bytes of XML and was refused");
    }
    if (exchange.status == 0) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &exchange.status);
    }
    // A final status arrived, so the exchange itself worked up to there. An
    // interim one (100 Continue) says nothing of how the exchange ended.
    if (exchange.refusedStatus || (exchange.status >= 200 && exchange.status != 200)) {
        throw XmlRpcError::HttpStatus(method, static_cast<int>(exchange.status),
                                      prefix + "the management service answered with HTTP status " +
                                          std::to_string(exchange.status));
    }
    if (result == CURLE_OK && exchange.status == 200) {
        return;
    }
    std::string why = result == CURLE_OK  ? std::string("it ended without a status")
                      : detail[0] != '\0' ? std::string(detail)
                                          : std::string(curl_easy_strerror(result));
    // curl refuses a header line beyond its own limit as if memory had run
    // out; what ran out is our patience with the header.
    if (result == CURLE_OUT_OF_MEMORY && !exchange.headersComplete) {
        why = "the reply's header is too long (curl: " + why + ")";
    }
    // A head curl itself cannot read (a negative Content-Length, a broken
    // status line) came from the service: a malformed reply.
    if (result == CURLE_WEIRD_SERVER_REPLY) {
        throw XmlRpcError::MalformedReply(
            method, prefix + "the reply's HTTP head is malformed (curl: " + why + ")");
    }
    const std::string text = prefix + "the HTTP exchange with the management service at " +
                             std::string(kEndpoint) + " failed: " + why;
    // curl counts the bytes of the request it handed to a socket, on every
    // connection it tried: with none, the service cannot have seen it, and
    // the call may be made again as it is.
    long requestBytes = 0;
    curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &requestBytes);
    throw requestBytes > 0 ? XmlRpcError::Unanswered(method, text)
                           : XmlRpcError::Transport(method, text);
}

}  // namespace zarn::norvo::xmlrpc
