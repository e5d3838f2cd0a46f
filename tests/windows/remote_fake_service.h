#pragma once

// The fake management service for a test that runs apart from it: the Linux
// program fake-service-remote serves 127.0.0.1:11169, and this FakeService
// scripts and reads it over its control port (fake_service/remote_protocol.h),
// under the names of the in-process one (fake_service/fake_service.h), so that
// a test's source serves both builds. The port comes from
// NORVO_FAKE_SERVICE_CONTROL, which tests/windows/with_fake_service sets.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace zarn::testing {

// A value to script: its XML-RPC text, one <value> element, which the
// service reads with its own XML-RPC library.
class ServiceValue {
  public:
    explicit ServiceValue(std::string text) : xml(std::move(text)) {}
    std::string xml;
};

ServiceValue Int(int32_t v);
ServiceValue Bool(bool v);
ServiceValue Dbl(double v);
ServiceValue Str(const std::string& v);
ServiceValue Array(const std::vector<ServiceValue>& elements);
ServiceValue Struct(const std::map<std::string, ServiceValue>& members);

// One scripted answer; fake_service.h says what each does.
class Answer {
  public:
    static Answer Value(const ServiceValue& v);
    static Answer Ok(const std::map<std::string, ServiceValue>& members = {});
    static Answer Failure(int32_t code, const std::string& message);
    static Answer Fault(int32_t code, const std::string& text);
    static Answer RawBody(const std::string& body);
    static Answer Status(uint16_t status);
    static Answer Drop();
    static Answer DropMidReply();
    static Answer Stall(std::chrono::milliseconds d);

  private:
    friend class FakeService;
    explicit Answer(std::vector<std::string> line) : fields(std::move(line)) {}
    std::vector<std::string> fields;
};

// A parameter of a recorded request: its type (int, i8, boolean, double,
// string, or other) and, for the scalars, its text.
struct Param {
    std::string type;
    std::string text;
};

struct Request {
    std::string method;
    std::vector<Param> params;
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
    // Sends `lines` and returns the reply's lines up to and including the
    // one that starts with `last`; throws on "error" and on a lost
    // connection.
    std::vector<std::vector<std::string>> Exchange(
        const std::vector<std::vector<std::string>>& lines, const std::string& last) const;
    std::vector<Request> RequestsOf(std::vector<std::string> command) const;

    uintptr_t connection;
    mutable std::string pending;
};

class FakeServiceTest : public ::testing::Test {
  protected:
    // The frames of the requests received so far, in order.
    std::vector<std::string> Frames() const {
        std::vector<std::string> frames;
        for (const auto& request : service.Requests()) {
            frames.push_back(request.Frame());
        }
        return frames;
    }

    FakeService service;
};

}  // namespace zarn::testing
