/*
 * Makes XML-RPC calls through xmlrpc-c and copies the replies into plain structs. Client::Call
 * returns a reply value, and a Walk function then checks its result code and reads its members one
 * by one through the C interface. Each walk creates one Env, passes it to every helper and turns
 * the first fault into an exception, so no partly filled struct is returned. Ref releases the
 * references taken on the way, also when an exception cuts the walk short. RaiseReplyLimit has to
 * run before a call whose reply exceeds the library's default limit.
 */
#include "raw_client.h"

#include <cstdlib>
#include <stdexcept>
#include <utility>

#include <xmlrpc-c/base.h>
#include <xmlrpc-c/client.hpp>
#include <xmlrpc-c/client_transport.hpp>

#include "wire.h"

namespace zarn::bench::raw {

namespace {

// One fault environment per walk: a fault ends the walk with an exception,
// so the environment is never used again after one.
class Env {
  public:
    Env() { xmlrpc_env_init(&env); }
    ~Env() { xmlrpc_env_clean(&env); }
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;

    xmlrpc_env* get() { return &env; }
    // Must follow each library call that can fault, before its output is used. The exception holds
    // its own copy of the fault text, since the destructor's clean-up frees the original.
    void Check(const char* what) {
        if (env.fault_occurred) {
            throw std::runtime_error(std::string(what) + ": " + env.fault_string);
        }
    }

  private:
    xmlrpc_env env;
};

// Owns one reference of a value that xmlrpc-c handed out.
class Ref {
  public:
    explicit Ref(xmlrpc_value* v) : value(v) {}
    ~Ref() {
        if (value != nullptr) {
            xmlrpc_DECREF(value);
        }
    }
    // A copy would release the same reference twice. Moving is allowed because it leaves null
    // behind, which the destructor skips.
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : value(std::exchange(other.value, nullptr)) {}

    xmlrpc_value* get() const { return value; }

  private:
    xmlrpc_value* value;
};

// Reading a struct member gives the caller a new reference, which the returned Ref takes over. A
// missing key is a fault here, so members that may be absent are asked for with Has first.
Ref Member(Env& env, xmlrpc_value* s, const char* key) {
    xmlrpc_value* v = nullptr;
    xmlrpc_struct_read_value(env.get(), s, key, &v);
    env.Check(key);
    return Ref(v);
}

bool Has(Env& env, xmlrpc_value* s, const char* key) {
    const int has = xmlrpc_struct_has_key(env.get(), s, key);
    env.Check(key);
    return has != 0;
}

int32_t IntOf(Env& env, xmlrpc_value* v, const char* what) {
    int i = 0;
    xmlrpc_read_int(env.get(), v, &i);
    env.Check(what);
    return i;
}

// The library allocates the text and leaves it to the caller to free. The explicit length keeps
// any zero bytes inside the string, where a plain C string would stop.
std::string StringOf(Env& env, xmlrpc_value* v, const char* what) {
    size_t length = 0;
    const char* text = nullptr;
    xmlrpc_read_string_lp(env.get(), v, &length, &text);
    env.Check(what);
    std::string result(text, length);
    std::free(const_cast<char*>(text));
    return result;
}

int32_t Int(Env& env, xmlrpc_value* s, const char* key) {
    // The temporary Ref lives until the end of the full expression, so the value is still held
    // while IntOf reads it. Keeping only the raw pointer for a later statement would leave that
    // reference already released.
    return IntOf(env, Member(env, s, key).get(), key);
}

bool Bool(Env& env, xmlrpc_value* s, const char* key) {
    xmlrpc_bool b = 0;
    xmlrpc_read_bool(env.get(), Member(env, s, key).get(), &b);
    env.Check(key);
    return b != 0;
}

double Double(Env& env, xmlrpc_value* s, const char* key) {
    double d = 0.0;
    xmlrpc_read_double(env.get(), Member(env, s, key).get(), &d);
    env.Check(key);
    return d;
}

std::string String(Env& env, xmlrpc_value* s, const char* key) {
    return StringOf(env, Member(env, s, key).get(), key);
}

// For 64-bit numbers that travel as strings, because XML-RPC's standard int has 32 bits:
// "107374182400" would not fit one. Text that does not start with a number gives 0 and raises no
// fault.
uint64_t Decimal(Env& env, xmlrpc_value* s, const char* key) {
    return std::strtoull(String(env, s, key).c_str(), nullptr, 10);
}

// Calls `visit` with each element of the array member `key`.
template <class Visit>
void Elements(Env& env, xmlrpc_value* s, const char* key, Visit visit) {
    // Holds the array for the whole loop. A member that is no array makes the size call fault, and
    // the check after it throws before any element is visited.
    const Ref array = Member(env, s, key);
    const int size = xmlrpc_array_size(env.get(), array.get());
    env.Check(key);
    for (int i = 0; i < size; ++i) {
        xmlrpc_value* item = nullptr;
        xmlrpc_array_read_item(env.get(), array.get(), static_cast<unsigned int>(i), &item);
        env.Check(key);
        // The element is released at the end of each round, so `visit` must copy what it wants to
        // keep and not store the pointer.
        const Ref element(item);
        visit(element.get());
    }
}

// Returns the pointer inside `reply` without taking a reference, so it is valid only while the
// caller's reply value lives. The type check comes first because the member reads below expect a
// struct.
xmlrpc_value* CheckedStruct(Env& env, const xmlrpc_c::value& reply) {
    xmlrpc_value* s = reply.cValueP;
    if (xmlrpc_value_type(s) != XMLRPC_TYPE_STRUCT) {
        throw std::runtime_error("reply is no struct");
    }
    if (Int(env, s, "resultCode") != 0) {
        throw std::runtime_error("result code " + String(env, s, "resultMessage"));
    }
    // The text is dropped, but reading it makes a missing or non-string message fail the walk, and
    // a successful reply still bears the cost of that read.
    static_cast<void>(String(env, s, "resultMessage"));
    return s;
}

Lun LunOf(Env& env, xmlrpc_value* s) {
    Lun lun;
    lun.lunStatus = Int(env, s, "lunStatus");
    // Status 3 is folded into 0, so a record sent with either value reads the same; other values
    // pass unchanged.
    if (lun.lunStatus == 3) {
        lun.lunStatus = 0;
    }
    lun.lunIndex = static_cast<uint32_t>(Int(env, s, "lunIndex"));
    lun.lunName = String(env, s, "lunName");
    lun.lunNaa = String(env, s, "lunNaa");
    lun.lunCapacity = Decimal(env, s, "lunCapacity");
    lun.lunPath = String(env, s, "lunPath");
    lun.lunType = Int(env, s, "lunType");
    lun.isThinProvision = Bool(env, s, "isThinProvision");
    lun.poolID = String(env, s, "poolID");
    lun.progress = Double(env, s, "progress");
    lun.encryptionEnabled = Bool(env, s, "encryptionEnabled");
    lun.isLocked = Bool(env, s, "isLocked");
    lun.blockSize = Decimal(env, s, "blockSize");
    lun.Owner = Int(env, s, "Owner");
    Elements(env, s, "lunTargetList", [&](xmlrpc_value* target) {
        lun.lunTargetList.push_back(static_cast<uint32_t>(IntOf(env, target, "lunTargetList")));
    });
    return lun;
}

Target TargetOf(Env& env, xmlrpc_value* s) {
    Target target;
    target.targetOwner = String(env, s, "targetOwner");
    target.targetIndex = static_cast<uint32_t>(Int(env, s, "targetIndex"));
    target.targetName = String(env, s, "targetName");
    target.targetStatus = Int(env, s, "targetStatus");
    target.targetIqn = String(env, s, "targetIqn");
    // Depends on targetOwner having been read above. For other owners the second name is never
    // requested and stays empty.
    if (target.targetOwner == "SCA" || target.targetOwner == "SCB") {
        target.targetIqnB = String(env, s, "targetIqn_scb");
    }
    // An absent list leaves the vector empty instead of ending the walk. Its elements are strings
    // holding decimal numbers, unlike the ints of lunTargetList.
    if (Has(env, s, "mappedLunIDList")) {
        Elements(env, s, "mappedLunIDList", [&](xmlrpc_value* lun) {
            target.mappedLunIDList.push_back(static_cast<uint32_t>(
                std::strtoul(StringOf(env, lun, "mappedLunIDList").c_str(), nullptr, 10)));
        });
    }
    Elements(env, s, "targetAclList", [&](xmlrpc_value* initiator) {
        target.targetAclList.push_back(StringOf(env, initiator, "targetAclList"));
    });
    return target;
}

}  // namespace

void RaiseReplyLimit() {
    // 64 shifted left by 20 is 67108864 bytes, or 64 MiB. The limit belongs to the library as a
    // whole, so it covers every client in the process.
    xmlrpc_limit_set(XMLRPC_XML_SIZE_LIMIT_ID, size_t{64} << 20);
}

// The client keeps a plain pointer to the transport, so the transport must be built first and
// destroyed last. The declaration order of the members in the header ensures both.
Client::Client()
    : transport(std::make_unique<xmlrpc_c::clientXmlTransport_curl>()),
      client(std::make_unique<xmlrpc_c::client_xml>(transport.get())),
      endpoint(std::make_unique<xmlrpc_c::carriageParm_curl0>(wire::kEndpoint)) {}

// Defined here because the header only forward-declares the xmlrpc-c classes, and unique_ptr needs
// the complete types to delete them.
Client::~Client() = default;

xmlrpc_c::value Client::Call(const std::string& method, const xmlrpc_c::paramList& params) {
    xmlrpc_c::rpcOutcome outcome;
    client->call(endpoint.get(), method, params, &outcome);
    // A fault sent by the server arrives as an outcome and is turned into an exception here;
    // taking the result of a failed outcome would itself be an error.
    if (!outcome.succeeded()) {
        throw std::runtime_error(method + ": fault " + outcome.getFault().getDescription());
    }
    return outcome.getResult();
}

// Parameters are matched by position, so the order matters. One own value v gives (clientID, v,
// false, timeout). The leading clientID is also the first int that the loopback server's Summarize
// picks up.
xmlrpc_c::paramList ReadParams(int32_t clientID, std::vector<xmlrpc_c::value> own) {
    xmlrpc_c::paramList params;
    params.add(xmlrpc_c::value_int(clientID));
    for (const xmlrpc_c::value& v : own) {
        params.add(v);
    }
    params.add(xmlrpc_c::value_boolean(false));
    params.add(xmlrpc_c::value_int(wire::kTimeoutMs));
    return params;
}

xmlrpc_c::paramList WriteParams(int32_t clientID, std::vector<xmlrpc_c::value> own) {
    xmlrpc_c::paramList params;
    params.add(xmlrpc_c::value_int(clientID));
    for (const xmlrpc_c::value& v : own) {
        params.add(v);
    }
    params.add(xmlrpc_c::value_int(wire::kTimeoutMs));
    return params;
}

void CheckResult(const xmlrpc_c::value& reply) {
    Env env;
    CheckedStruct(env, reply);
}

Lun WalkLunInfo(const xmlrpc_c::value& reply) {
    Env env;
    return LunOf(env, CheckedStruct(env, reply));
}

// The reply is only borrowed, so a temporary passed straight from Client::Call works: it lives
// until the walk has returned its copies.
std::vector<Lun> WalkLunList(const xmlrpc_c::value& reply) {
    Env env;
    xmlrpc_value* s = CheckedStruct(env, reply);
    std::vector<Lun> luns;
    Elements(env, s, "lunList", [&](xmlrpc_value* lun) { luns.push_back(LunOf(env, lun)); });
    return luns;
}

IscsiAll WalkIscsiAllInfo(const xmlrpc_c::value& reply) {
    Env env;
    xmlrpc_value* s = CheckedStruct(env, reply);
    IscsiAll all;
    {
        const Ref portal = Member(env, s, "iscsiPortal");
        xmlrpc_value* p = portal.get();
        all.portal.bServiceEnable = Bool(env, p, "bServiceEnable");
        all.portal.bISNSEnable = Bool(env, p, "bISNSEnable");
        // The port and the ISNSIP text are read only when their flag is set; otherwise they keep
        // the defaults 0 and empty, and their absence from the reply is no error.
        if (all.portal.bServiceEnable) {
            all.portal.servicePort = static_cast<uint32_t>(Int(env, p, "servicePort"));
        }
        if (all.portal.bISNSEnable) {
            all.portal.ISNSIP = String(env, p, "ISNSIP");
        }
        all.portal.targetIQNPostfix = String(env, p, "targetIQNPostfix");
        all.portal.targetIQNPrefix = String(env, p, "targetIQNPrefix");
    }
    Elements(env, s, "lunListInfo",
             [&](xmlrpc_value* lun) { all.luns.push_back(LunOf(env, lun)); });
    Elements(env, s, "targetListInfo",
             [&](xmlrpc_value* target) { all.targets.push_back(TargetOf(env, target)); });
    return all;
}

Pool WalkPoolInfo(const xmlrpc_c::value& reply) {
    Env env;
    xmlrpc_value* s = CheckedStruct(env, reply);
    Pool pool;
    pool.poolID = String(env, s, "poolID");
    pool.poolCapacity = Decimal(env, s, "poolCapacity");
    pool.poolFreesize = Decimal(env, s, "poolFreesize");
    pool.poolOwner = String(env, s, "poolOwner");
    pool.poolStatus = Int(env, s, "poolStatus");
    pool.poolUuid = String(env, s, "poolUuid");
    pool.poolName = String(env, s, "poolName");
    Elements(env, s, "poolRaidInfo", [&](xmlrpc_value* group) {
        // Braced initialisers are evaluated left to right, so memberID is read before raidLevel
        // and a fault names the first one that fails.
        pool.poolRaidInfo.push_back({Int(env, group, "memberID"), Int(env, group, "raidLevel")});
    });
    return pool;
}

System WalkSystemInfo(const xmlrpc_c::value& reply) {
    Env env;
    xmlrpc_value* s = CheckedStruct(env, reply);
    System system;
    system.serialNumber = String(env, s, "serialNumber");
    system.modelName = String(env, s, "modelName");
    system.internalModelName = String(env, s, "internalModelName");
    Elements(env, s, "controllers", [&](xmlrpc_value* controller) {
        system.controllers.push_back(String(env, controller, "name"));
    });
    return system;
}

// For replies where a single int matters. The reply must still be a struct with result code 0; a
// bare int is refused.
int32_t WalkInt(const xmlrpc_c::value& reply, const char* key) {
    Env env;
    return Int(env, CheckedStruct(env, reply), key);
}

}  // namespace zarn::bench::raw
