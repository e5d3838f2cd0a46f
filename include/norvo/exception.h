#pragma once

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include <norvo/export.h>

namespace zarn::norvo {

// A failure that the library detected itself: a refused argument or state, a
// malformed reply, a failed value conversion. what() is the message, unchanged.
class NORVO_EXPORT Exception : public std::exception {
  public:
    explicit Exception(std::string text) : message(std::move(text)) {}
    ~Exception() override = default;
    const char* what() const noexcept override { return message.c_str(); }

    std::string message;
};

// The management service answered a call with a non-zero result code.
// what() reads "<method> FAILED: <resultMessage> (<resultCode>)".
class NORVO_EXPORT NorvoException : public Exception {
  public:
    NorvoException(std::string failedMethod, int32_t code, std::string text)
        : Exception(failedMethod + " FAILED: " + text + " (" + std::to_string(code) + ")"),
          method(std::move(failedMethod)),
          resultCode(code),
          resultMessage(std::move(text)) {}

    std::string method;
    int32_t resultCode;
    std::string resultMessage;
};

// The exchange with the management service failed below the level of a
// result code: the service could not be reached, the HTTP exchange broke off
// or was refused, the reply is no well-formed XML-RPC response, the service
// answered with an XML-RPC fault, or the reply passed the size limit. Not an
// Exception: those report what a well-formed reply says. what() names the
// method, what failed and the detail (curl's text, the HTTP status, where the
// reply went wrong, the fault's code and string, the limit).
//
// Whether the request may have reached the service is what a caller of a
// write needs to know: after Transport nothing was sent and the write can be
// tried again; after any other reason it may have been carried out, and the
// state is read back before it is.
class NORVO_EXPORT XmlRpcError : public std::runtime_error {
  public:
    enum class Reason {
        Transport,       // nothing was sent: no connection could be made
        HttpStatus,      // an HTTP status other than 200
        MalformedReply,  // the body is no valid XML-RPC response
        Fault,           // an XML-RPC fault: faultCode and faultString are set
        ReplyTooLarge,   // the reply passed the size limit while arriving
        // The request was sent, at least in part, and no complete answer came
        // back (dropped, timed out): a write may have happened.
        Unanswered,
    };

    // The only ways to make one, a constructor per reason; `text` is the whole
    // of what(). Nothing of an error changes after it is made: a catcher reads
    // it, and what it rethrows is what the library threw.
    static XmlRpcError Transport(std::string calledMethod, const std::string& text) {
        return XmlRpcError(Reason::Transport, std::move(calledMethod), text);
    }
    static XmlRpcError HttpStatus(std::string calledMethod, int status, const std::string& text) {
        return XmlRpcError(Reason::HttpStatus, std::move(calledMethod), text, status);
    }
    static XmlRpcError MalformedReply(std::string calledMethod, const std::string& text) {
        return XmlRpcError(Reason::MalformedReply, std::move(calledMethod), text);
    }
    static XmlRpcError Fault(std::string calledMethod, int32_t code, std::string string,
                             const std::string& text) {
        return XmlRpcError(Reason::Fault, std::move(calledMethod), text, 0, code,
                           std::move(string));
    }
    static XmlRpcError ReplyTooLarge(std::string calledMethod, const std::string& text) {
        return XmlRpcError(Reason::ReplyTooLarge, std::move(calledMethod), text);
    }
    static XmlRpcError Unanswered(std::string calledMethod, const std::string& text) {
        return XmlRpcError(Reason::Unanswered, std::move(calledMethod), text);
    }

    // False only when nothing of the request was sent (Transport).
    bool MayHaveReachedService() const noexcept { return reason != Reason::Transport; }

    const Reason reason;
    const std::string method;  // the full method name of the failed call
    const int httpStatus;      // HttpStatus: the status the service sent; otherwise 0
    const int32_t faultCode;   // Fault: as the service sent it; otherwise 0
    const std::string faultString;

  private:
    XmlRpcError(Reason why, std::string calledMethod, const std::string& text, int status = 0,
                int32_t code = 0, std::string string = {})
        : std::runtime_error(text),
          reason(why),
          method(std::move(calledMethod)),
          httpStatus(status),
          faultCode(code),
          faultString(std::move(string)) {}
};

}  // namespace zarn::norvo
