/*
 * Builds the method table from six groups of handlers and registers one adapter per entry, each
 * forwarding its calls to the shared service. A call takes the mutex, has its registration checked
 * when the entry demands a login, and runs the handler on the one simulator state. A refusal
 * becomes an ordinary reply, while faults leave as exceptions for the XML-RPC library. The
 * registration summary takes the same non-recursive mutex, so a handler must not ask for it.
 */
#include "service.h"

#include <iostream>
#include <memory>
#include <string>
#include <utility>

#include "handlers.h"
#include "refusal.h"
#include "replies.h"

namespace zarn::simulator {

namespace {

// Binds one entry of the table to the service for the registry.
class RegisteredMethod : public xmlrpc_c::method {
  public:
    RegisteredMethod(Service& owner, Method entry) : service(owner), method(entry) {}

    void execute(const xmlrpc_c::paramList& params, xmlrpc_c::value* result) override {
        *result = service.Call(method, params);
    }

  private:
    Service& service;
    Method method;
};

// Never the parameters: a login carries the password.
void LogCall(const char* method, const std::string& outcome) {
    std::cerr << "nas-simulator: " << method << ": " << outcome << std::endl;
}

}  // namespace

Service::Service(NasModel nas, bool quietCalls)
    : simulator{std::move(nas), {}}, quiet(quietCalls) {}

void Service::AddTo(xmlrpc_c::registry& registry) {
    MethodTable table;
    AddRegistrationMethods(table);
    AddDiskMethods(table);
    AddLunMethods(table);
    AddPoolMethods(table);
    AddIscsiMethods(table);
    AddSystemMethods(table);
    for (const Method& method : table) {
        // The adapter copies the entry, because the table is gone once AddTo returns; the service
        // itself it only refers to.
        registry.addMethod(method.name, xmlrpc_c::methodPtr(new RegisteredMethod(*this, method)));
    }
}

xmlrpc_c::value Service::Call(const Method& method, const xmlrpc_c::paramList& params) {
    const std::lock_guard<std::mutex> guard(mutex);
    try {
        // With LoggedIn the handler's reader starts at index 1, past the client identifier; with
        // Open it starts at 0.
        Params reader(params, method.access == Access::LoggedIn ? 1 : 0);
        if (method.access == Access::LoggedIn) {
            // Runs before the handler, so a call refused here never reaches the model.
            simulator.registrations.RequireLoggedIn(params.getInt(0));
        }
        xmlrpc_c::value reply = method.handler(simulator, reader);
        if (!quiet) {
            LogCall(method.name, "ok");
        }
        return reply;
    } catch (const Refusal& refusal) {
        if (!quiet) {
            LogCall(method.name, "refused (" + std::to_string(static_cast<int32_t>(refusal.code)) +
                                     "): " + refusal.what());
        }
        return Failure(refusal.code, refusal.what());
    } catch (const xmlrpc_c::fault& fault) {
        if (!quiet) {
            LogCall(method.name, "fault: " + fault.getDescription());
        }
        // Rethrown as it is, which keeps the fault's own code; the branch below reports
        // CODE_INTERNAL.
        throw;
    } catch (const std::exception& error) {
        if (!quiet) {
            LogCall(method.name, std::string("fault: ") + error.what());
        }
        throw xmlrpc_c::fault(error.what(), xmlrpc_c::fault::CODE_INTERNAL);
    }
}

std::string Service::RegistrationSummary() {
    const std::lock_guard<std::mutex> guard(mutex);
    return "registrations: " + std::to_string(simulator.registrations.Made()) + " made, " +
           std::to_string(simulator.registrations.Released()) + " released";
}

}  // namespace zarn::simulator
