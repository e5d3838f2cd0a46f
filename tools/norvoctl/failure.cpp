/*
 * Turns the exception being handled into a Failure, and writes a Failure as one line of text or as
 * a JSON object. Attempt catches what an action throws and calls DescribeCurrentException, which
 * rethrows it to learn its type and picks the text, the hint and the details. For a failed remote
 * call the hint also depends on whether the action was a write. The constructor flattens the texts
 * to one line; the details keep the libraries' strings as they came.
 */
#include "failure.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include <dorvi/exception.h>
#include <norvo/exception.h>

namespace zarn::norvoctl {

namespace {

constexpr char kServiceHint[] = "the management service is expected on 127.0.0.1:11169";
// This and the next text are alternatives for a failed write. Mixing them up would invite the user
// to repeat a change that may already have been made.
constexpr char kNotSentHint[] = "nothing reached the service: it is safe to try again";
constexpr char kMaybeDoneHint[] =
    "the request may have reached the service: read it back before trying again";
constexpr char kLoginHint[] =
    "check the Username and the stored Password of this NAS in NasInfoList.xml";
#if defined(_WIN32)
constexpr char kRegistryHint[] =
    "the registry value ProgramData of HKEY_LOCAL_MACHINE\\SOFTWARE\\ZARN\\DORVI names the "
    "data folder";
#else
constexpr char kRegistryHint[] =
    "set ZARN_REGISTRY_FILE to a registry file whose \"ProgramData\" names the data folder "
    "(default /etc/zarn/registry.reg)";
#endif

// Library texts may span lines (curl's explanations do); a failure is one.
std::string OneLine(std::string text) {
    // Characters are replaced one for one, so "\r\n" becomes two blanks and the length stays the
    // same.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

const char* ReasonName(norvo::XmlRpcError::Reason reason) {
    // There is no default case, so compilers can warn when a new Reason is not handled; the return
    // after the switch covers values outside the enumeration.
    switch (reason) {
        case norvo::XmlRpcError::Reason::Transport:
            return "Transport";
        case norvo::XmlRpcError::Reason::HttpStatus:
            return "HttpStatus";
        case norvo::XmlRpcError::Reason::MalformedReply:
            return "MalformedReply";
        case norvo::XmlRpcError::Reason::Fault:
            return "Fault";
        case norvo::XmlRpcError::Reason::ReplyTooLarge:
            return "ReplyTooLarge";
        case norvo::XmlRpcError::Reason::Unanswered:
            return "Unanswered";
    }
    return "unknown";
}

}  // namespace

// The base class is initialized first and must read both texts before the members move them away.
// what() therefore holds the attempt and the message, without the hint.
Failure::Failure(ExitCode code, std::string attemptedAction, std::string libraryText,
                 std::string hintText, nlohmann::ordered_json details)
    : std::runtime_error(OneLine(attemptedAction + ": " + libraryText)),
      exitCode(code),
      attempted(OneLine(std::move(attemptedAction))),
      message(OneLine(std::move(libraryText))),
      hint(OneLine(std::move(hintText))),
      exception(std::move(details)) {}

std::string Failure::Line() const {
    return attempted + ": " + message + (hint.empty() ? "" : "; hint: " + hint);
}

nlohmann::ordered_json Failure::Json() const {
    nlohmann::ordered_json json = {
        {"attempted", attempted},
        {"message", message},
        {"exitCode", static_cast<int>(exitCode)},
    };
    // The key is present even without a hint, as null, so a reader of the JSON need not test for
    // it.
    json["hint"] = hint.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(hint);
    json["exception"] = exception;
    return json;
}

// No connection: the service is not where it should be. A write also says
// whether it may have been carried out, which decides what to do next.
std::string HintOf(const norvo::XmlRpcError& e, Effect effect) {
    // A failed write without a connection gets two parts joined by "; ": where the service is
    // expected, and whether a retry is safe. A read that fails for another reason gets an empty
    // hint.
    std::string hint = e.reason == norvo::XmlRpcError::Reason::Transport ? kServiceHint : "";
    if (effect == Effect::Write) {
        hint += std::string(hint.empty() ? "" : "; ") +
                (e.MayHaveReachedService() ? kMaybeDoneHint : kNotSentHint);
    }
    return hint;
}

Failure DescribeCurrentException(ExitCode code, const std::string& attempted, Effect effect) {
    try {
        // Rethrows the exception in flight so that the handlers can sort it by type; with none in
        // flight this would end the program. Handlers are tried from the top, so std::exception
        // must stay below the types derived from it, or their own entries would not be reached. A
        // Failure passed in here would lose its code and hint, which is why Attempt lets it
        // through first.
        throw;
    } catch (const norvo::XmlRpcError& e) {
        return Failure(code, attempted, e.what(), HintOf(e, effect),
                       {{"type", "zarn::norvo::XmlRpcError"},
                        {"reason", ReasonName(e.reason)},
                        {"method", e.method},
                        {"httpStatus", e.httpStatus},
                        {"faultCode", e.faultCode},
                        {"faultString", e.faultString}});
    } catch (const norvo::NorvoException& e) {
        return Failure(code, attempted, e.what(),
                       e.method == "zarnRemoteAPI.login" ? kLoginHint : "",
                       {{"type", "zarn::norvo::NorvoException"},
                        {"method", e.method},
                        {"resultCode", e.resultCode},
                        {"resultMessage", e.resultMessage}});
    } catch (const norvo::Exception& e) {
        return Failure(code, attempted, e.what(), "", {{"type", "zarn::norvo::Exception"}});
    } catch (const dorvi::WindowsApiException& e) {
        // Its what() carries no text of its own.
        return Failure(
            code, attempted,
            "the registry gives no data folder (error " + std::to_string(e.errorCode) + ")",
            kRegistryHint,
            {{"type", "zarn::dorvi::WindowsApiException"}, {"errorCode", e.errorCode}});
    } catch (const dorvi::Exception& e) {
        return Failure(code, attempted, e.what(), "", {{"type", "zarn::dorvi::Exception"}});
    } catch (const std::filesystem::filesystem_error& e) {
        return Failure(code, attempted, e.what(), "",
                       {{"type", "std::filesystem::filesystem_error"}});
    } catch (const std::logic_error& e) {
        // Bad decimal text in a reply (invalid_argument, out_of_range).
        return Failure(code, attempted, e.what(), "", {{"type", "std::logic_error"}});
    } catch (const std::exception& e) {
        return Failure(code, attempted, e.what(), "", {{"type", "std::exception"}});
    } catch (...) {
        // Nothing can be read from such an exception, so the details stay null.
        return Failure(code, attempted, "an exception of an unknown type");
    }
}

}  // namespace zarn::norvoctl
