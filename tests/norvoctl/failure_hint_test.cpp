// What norvoctl advises after an exchange failed: where the service should
// be when it could not be reached, and after a write whether it may have
// been carried out, which decides between trying again and reading back.

#include "failure.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <norvo/exception.h>

namespace zarn::norvoctl {
namespace {

using norvo::XmlRpcError;

Failure FailureOf(const XmlRpcError& error, Effect effect) {
    try {
        throw error;
    } catch (...) {
        return DescribeCurrentException(kFailed, "deleting LUN 3", effect);
    }
}

TEST(NorvoctlFailureHintTest, AFailedWriteSaysWhetherItMayHaveBeenCarriedOut) {
    const std::string service = "the management service is expected on 127.0.0.1:11169";
    const std::string safe = "nothing reached the service: it is safe to try again";
    const std::string readBack =
        "the request may have reached the service: read it back before trying again";
    const XmlRpcError down = XmlRpcError::Transport("zarnRemoteAPI.deleteIscsiLun", "refused");
    const XmlRpcError dropped = XmlRpcError::Unanswered("zarnRemoteAPI.deleteIscsiLun", "dropped");
    const XmlRpcError status =
        XmlRpcError::HttpStatus("zarnRemoteAPI.deleteIscsiLun", 500, "status 500");
    const struct {
        const char* what;
        const XmlRpcError& error;
        Effect effect;
        std::string hint;
        const char* reason;
    } cases[] = {
        {"read, no connection", down, Effect::Read, service, "Transport"},
        {"read, no answer", dropped, Effect::Read, "", "Unanswered"},
        {"write, no connection", down, Effect::Write, service + "; " + safe, "Transport"},
        {"write, no answer", dropped, Effect::Write, readBack, "Unanswered"},
        {"write, HTTP status", status, Effect::Write, readBack, "HttpStatus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Failure failure = FailureOf(c.error, c.effect);
        EXPECT_EQ(failure.hint, c.hint);
        EXPECT_EQ(failure.exception["reason"], c.reason);
        EXPECT_EQ(failure.message, c.error.what());
    }
}

}  // namespace
}  // namespace zarn::norvoctl
