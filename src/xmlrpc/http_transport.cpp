#include "xmlrpc/http_transport.h"

#include <exception>
#include <mutex>
#include <new>

#include <curl/curl.h>

#include <norvo/exception.h>

#include "xmlrpc/reply_parser.h"

namespace zarn::norvo::xmlrpc {

namespace {

// The management service on the loopback interface, addressed by number so
// that no name lookup is ever involved.
constexpr char kEndpoint[] = "http://127.0.0.1:11169/zarnremoteapi.rem";

// What one exchange has seen, for the write callback.
struct Exchange {
    CURL* curl;
    ReplyParser& parser;
    size_t received = 0;
    long status     = 0;
    bool tooLarge   = false;
    std::exception_ptr failure;  // what the parser threw
};

// Returning less than `n` makes curl end the transfer and close the
// connection: for a status other than 200, a reply past the limit and a
// reply the parser refused, nothing more of it is read.
size_t OnData(char* data, size_t, size_t n, void* user) {
    Exchange& x = *static_cast<Exchange*>(user);
    if (x.status == 0) {
        curl_easy_getinfo(x.curl, CURLINFO_RESPONSE_CODE, &x.status);
    }
    if (x.status != 200) {
        return 0;
    }
    try {
        if (x.received == 0) {
            curl_off_t announced = 0;
            curl_easy_getinfo(x.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
            // A reply announced beyond the limit is refused before its body.
            if (announced > 0 &&
                static_cast<uint64_t>(announced) > HttpTransport::kReplySizeLimit) {
                x.tooLarge = true;
                return 0;
            }
            if (announced > 0) {
                x.parser.Expect(static_cast<size_t>(announced));
            }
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

[[noreturn]] void Throw(XmlRpcError::Reason reason, const std::string& method,
                        const std::string& what) {
    throw XmlRpcError(reason, method, method + ": " + what);
}

void Set(CURLcode result) {
    if (result != CURLE_OK) {
        throw std::runtime_error(std::string("libcurl refused an option: ") +
                                 curl_easy_strerror(result));
    }
}

}  // namespace

void SetUpCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (result != CURLE_OK) {
            throw std::runtime_error(std::string("libcurl's set-up failed: ") +
                                     curl_easy_strerror(result));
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

void HttpTransport::Post(const std::string& method, const std::string& body, Connection connection,
                         int32_t deadlineMs, ReplyParser& parser) {
    CURL* const curl = static_cast<CURL*>(handle);
    Exchange exchange{curl, parser, 0, 0, false, nullptr};
    char detail[CURL_ERROR_SIZE] = {};
    const long fresh             = connection == Connection::Fresh ? 1L : 0L;
    Set(curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data()));
    Set(curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())));
    Set(curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(deadlineMs)));
    Set(curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, fresh));
    Set(curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, fresh));
    Set(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange));
    Set(curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail));
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);

    if (exchange.failure) {
        std::rethrow_exception(exchange.failure);
    }
    if (exchange.tooLarge) {
        Throw(XmlRpcError::Reason::ReplyTooLarge, method,
              "the reply is too large: it passed the limit of " + std::to_string(kReplySizeLimit) +
                  " bytes of XML and was refused");
    }
    if (exchange.status == 0) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &exchange.status);
    }
    // A status arrived, so the exchange itself worked up to there.
    if (exchange.status != 0 && exchange.status != 200) {
        XmlRpcError error(XmlRpcError::Reason::HttpStatus, method,
                          method + ": the management service answered with HTTP status " +
                              std::to_string(exchange.status));
        error.httpStatus = static_cast<int>(exchange.status);
        throw error;
    }
    if (result != CURLE_OK) {
        const std::string why = detail[0] != '\0' ? detail : curl_easy_strerror(result);
        Throw(XmlRpcError::Reason::Transport, method,
              "the HTTP exchange with the management service at " + std::string(kEndpoint) +
                  " failed: " + why);
    }
}

}  // namespace zarn::norvo::xmlrpc
