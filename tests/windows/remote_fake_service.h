#pragma once

// The fake management service for a test that runs apart from it: the Linux
// program fake-service-remote serves 127.0.0.1:11169, and this FakeService
// scripts and reads it over its control port (fake_service/remote_protocol.h),
// under the names of the in-process one (fake_service/fake_service.h), so that
// a test's source serves both builds. The port comes from
// NORVO_FAKE_SERVICE_CONTROL, which tests/windows/with_fake_service sets.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace zarn::testing {

// A scalar as the protocol carries it.
struct Scalar {
    std::string type;  // int, i8, boolean, double, string, other
    std::string text;
};

Scalar Int(int32_t v);
Scalar Bool(bool v);
Scalar Str(std::string v);

// One scripted answer; see fake_service.h for what each does.
class Answer {
  public:
    static Answer Value(const Scalar& v);
    static Answer Ok(const std::map<std::string, Scalar>& members = {});
    static Answer Failure(int32_t code, const std::string& message);
    static Answer Fault(int32_t code, const std::string& text);
    static Answer RawBody(const std::string& body);
    static Answer Status(uint16_t status);
    static Answer Drop();
    static Answer DropMidReply();

  private:
    friend class FakeService;
    explicit Answer(std::vector<std::string> line) : fields(std::move(line)) {}
    std::vector<std::string> fields;
};

struct Request {
    std::string method;
    std::vector<Scalar> params;
    std::string frame;

    std::string Frame() const { return frame; }
};

std::string StringParam(const Request& request, size_t index);
int32_t IntParam(const Request& request, size_t index);

class FakeService {
  public:
    // Connects to the control port and starts a new service there: no
    // script, no request. Throws std::runtime_error when it cannot.
    FakeService();
    // Stops the service: its port is closed until the next FakeService.
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    void Script(const std::string& method, const std::vector<Answer>& answers);
    void Script(const std::string& method, const Answer& answer);
    std::vector<Request> Requests() const;
    std::vector<Request> Requests(const std::string& method) const;
    void ClearRequests();

  private:
    // Sends `lines` and returns the reply's lines up to and including its
    // last ("ok", "end"); throws on "error" and on a lost connection.
    std::vector<std::vector<std::string>> Exchange(
        const std::vector<std::vector<std::string>>& lines, const std::string& last) const;
    std::vector<Request> RequestsOf(std::vector<std::string> command) const;

    uintptr_t connection;
    mutable std::string pending;
};

class FakeServiceTest : public ::testing::Test {
  protected:
    FakeService service;
};

}  // namespace zarn::testing
