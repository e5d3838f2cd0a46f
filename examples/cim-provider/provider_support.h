// The reusable part of a provider on our libraries: what every provider
// needs inside a CIM object manager, whatever it models. Copy this file and
// its .cpp unchanged; write the model beside them (storage_provider.cpp is
// the example).
//
// - Barrier(): the only way work reaches the object manager. Any C++
//   exception that leaves a CMPI entry point ends the provider process, and
//   the client then gets no answer at all until its own timeout (sfcb logs
//   nothing either). Barrier turns everything into a CmpiStatus with a text.
// - NasCall: the client of one NAS under that NAS's lock, with a bounded
//   wait: the clients take no lock, the object manager calls on several
//   threads, and a hanging NAS must not hold calls for other NASes or queue
//   calls for itself without bound.
// - EachNas(): one NAS that fails does not hide the others.
// - Keys, Arguments, Properties: what a client sends, checked as CIM names
//   are compared (without regard to case), with a text for every refusal.
// - Release at unload: the registrations of the clients at the management
//   service are released whichever way the module goes away.
//
// Never call the broker's newThread or timedCondWait from a provider or the
// libraries: their types differ between the CMPI headers we build with and
// those of other object managers on Windows, so such a call breaks there.
// Use std::thread and std::condition_variable where threads are needed.
#pragma once

#include <CmpiArgs.h>
#include <CmpiBooleanData.h>
#include <CmpiData.h>
#include <CmpiInstance.h>
#include <CmpiObjectPath.h>
#include <CmpiStatus.h>
#include <CmpiString.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <dorvi/dorvi.h>
#include <norvo/norvo.h>

namespace provider {

// --- Names and statuses ---

// CIM names (classes, properties, parameters, methods, keys) compare without
// regard to case.
bool SameName(const std::string& a, const std::string& b);

// A name compared as a CIM name, for maps keyed by names.
struct NameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

// Throws a CmpiStatus with a text: a status without one makes the C++
// binding print a null text to std::cerr, which silences that stream.
[[noreturn]] void Refuse(CMPIrc rc, const std::string& text);

// Runs `work` and returns CMPI_RC_OK, or the status of what it threw: a
// CmpiStatus as it is, anything else CMPI_RC_ERR_FAILED with its text (and
// logged). `what` names the request in the log.
CmpiStatus Barrier(const std::string& what, const std::function<void()>& work) noexcept;

// Initialises glog unless another provider of the process did: a second
// initialisation aborts the process.
void StartLogging(const char* program);

// --- Data of the class's types ---

CmpiData Text(const std::string& text);
// A boolean as a boolean: CmpiData(CMPIBoolean) picks the uint8 constructor.
CmpiData Bool(bool value);
CmpiData U16(uint16_t value);
CmpiData U32(uint32_t value);
CmpiData U64(uint64_t value);
CmpiData U16Array(std::initializer_list<uint16_t> values);

// --- Paths a client sends ---

// The keys of a path, by name without regard to case. Refuses with
// CMPI_RC_ERR_INVALID_PARAMETER a key that is not one of `names`, one of
// `names` that is missing, and a key that is neither a string nor a
// reference (a reference reads as empty here).
class Keys {
  public:
    Keys(const CmpiObjectPath& path, std::initializer_list<const char*> names);
    const std::string& operator[](const char* name) const;

  private:
    std::map<std::string, std::string, NameLess> values;
};

// --- Method arguments ---

// The arguments of a method call. Refuses with CMPI_RC_ERR_INVALID_PARAMETER
// an argument that is not one of `names`.
class Arguments {
  public:
    Arguments(const CmpiArgs& in, const std::string& methodName,
              std::initializer_list<const char*> names);

    // Whether the client gave the argument a value.
    bool Has(const char* name) const;
    // The value of an unsigned integer argument (any integer type, or the
    // decimal text a client without types sends); nothing when absent.
    // Refuses anything else with CMPI_RC_ERR_INVALID_PARAMETER.
    std::optional<uint64_t> Unsigned(const char* name) const;
    std::optional<std::string> String(const char* name) const;
    std::optional<CmpiObjectPath> Reference(const char* name) const;
    // Refuses with CMPI_RC_ERR_INVALID_PARAMETER when the argument is absent:
    // a [Required] argument is the provider's to check, not the object
    // manager's (they answer it with different codes).
    void Require(const char* name) const;

  private:
    const CmpiData* Find(const char* name) const;
    std::string method;
    std::map<std::string, CmpiData, NameLess> values;
};

// --- Instances a client gets ---

// The PropertyList of a request: every property when null.
class Properties {
  public:
    explicit Properties(const char** list);
    bool Wanted(const char* name) const;
    // The request's list as it came; null for every property.
    const char** List() const { return list; }

  private:
    const char** list;
    bool all;
    std::vector<std::string> names;
};

// An instance made from its path: its keys are set as properties too (an
// object manager may not copy them in from the path), then the properties a
// request wants. With a PropertyList the instance carries a filter as well:
// an object manager may fill an instance made from a path with every
// property of the class, null, and send them all.
class Instance {
  public:
    Instance(const CmpiObjectPath& path, const Properties& wantedProperties);
    // Sets the property when it is wanted; `value` is made only then.
    Instance& Set(const char* name, const std::function<CmpiData()>& value);
    CmpiInstance& Get() { return instance; }

  private:
    CmpiInstance instance;
    const Properties& wanted;
};

// --- The NAS units ---

// The NAS whose CIM system name is `systemName`; null when the inventory has
// none (a malformed name included). Throws what reading the inventory throws.
const zarn::dorvi::Nas* FindNas(const std::string& systemName);

// The client of one NAS, held under that NAS's lock for as long as this
// object lives. A call that waits longer than kNasWait for the lock fails
// with a text that names the NAS: another call to it has not been answered.
class NasCall {
  public:
    static constexpr std::chrono::seconds kNasWait{40};
    explicit NasCall(const zarn::dorvi::Nas& nas);
    ~NasCall();
    NasCall(const NasCall&) = delete;
    NasCall& operator=(const NasCall&) = delete;
    zarn::norvo::Norvo& operator*() const { return client; }
    zarn::norvo::Norvo* operator->() const { return &client; }

    struct Lock;

  private:
    Lock& lock;
    zarn::norvo::Norvo& client;
};

// Runs `use(nas, systemName)` for every NAS of the inventory. What one NAS's
// call throws is logged and the others are served all the same; a
// CmpiStatus of the request itself (a bad argument) goes through.
void EachNas(const std::function<void(const zarn::dorvi::Nas&, const std::string&)>& use);

// The text of a write that failed, for the client: when the request may have
// reached the service, says that the change may have been made and that the
// client should read before it retries. `change` says what was asked.
std::string WriteFailure(const std::string& change, const std::exception& error);

}  // namespace provider
