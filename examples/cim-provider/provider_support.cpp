/*
 * Turns what a CMPI client sends into checked C++ values, and C++ results and exceptions into CMPI
 * data and statuses. Keys and arguments pass through EachNamed into maps that ignore case; a
 * refusal is thrown as a CmpiStatus and travels up to Barrier, which returns it as the answer.
 * Work on one NAS goes through NasCall, which takes the lock of that NAS's address first, then
 * fetches the client, and unlocks in its destructor. EachNas runs work NAS by NAS and separates a
 * refusal of the request, which ends the loop, from the failure of one NAS, which is logged. The
 * map of locks is shared by the calls of all threads.
 */
#include "provider_support.h"

#include <CmpiArray.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <list>
#include <mutex>
#include <stdexcept>

#include <glog/logging.h>

namespace provider {

namespace {

namespace norvo = zarn::norvo;

// The cast to unsigned char comes first because std::tolower is undefined for negative values
// other than EOF: where char is signed, the byte 0xE9 would arrive as -23.
char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The text of what is in a CmpiStatus, which keeps no text when given none.
std::string TextOf(CmpiStatus status) {
    const char* text = status.msg();
    return text == nullptr ? std::string() : std::string(text);
}

// `text` as a whole decimal number; nothing for anything else (signs and
// blanks included).
std::optional<uint64_t> Decimal(const std::string& text) {
    uint64_t number = 0;
    const char* end = text.data() + text.size();
    const std::from_chars_result read = std::from_chars(text.data(), end, number);
    // from_chars stops at the first character it can't use, so "12a" reads 12 without an error and
    // only the check against the end refuses it. 18446744073709551616, one more than uint64_t
    // holds, is refused through read.ec.
    if (text.empty() || read.ec != std::errc() || read.ptr != end) {
        return std::nullopt;
    }
    return number;
}

// A null charPtr() becomes an empty text, since constructing a std::string from a null pointer is
// undefined.
std::string TextOf(const CmpiString& text) {
    return text.charPtr() == nullptr ? std::string() : std::string(text.charPtr());
}

// Calls `use(name, value)` for each of the `count` entries `get` reads (the
// keys of a path, the arguments of a call); a name that is not one of
// `names`, as CIM names compare, is refused with `unknown` and the name.
void EachNamed(unsigned int count, const std::function<CmpiData(int, CmpiString*)>& get,
               std::initializer_list<const char*> names, const std::string& unknown,
               const std::function<void(const std::string&, const CmpiData&)>& use) {
    for (unsigned int index = 0; index < count; ++index) {
        CmpiString name;
        // `get` fills `name` through the pointer, so it has to run before the name is read below.
        const CmpiData value = get(static_cast<int>(index), &name);
        const std::string text = TextOf(name);
        if (std::none_of(names.begin(), names.end(),
                         [&](const char* known) { return SameName(text, known); })) {
            // Refuse throws, so `use` never sees an unknown name, though it has already run for
            // the entries before it.
            Refuse(CMPI_RC_ERR_INVALID_PARAMETER, unknown + " '" + text + "'");
        }
        use(text, value);
    }
}

// Thrown by NasCall when the NAS's lock is not had in time: not a
// CmpiStatus, so that EachNas serves the other NASes.
class NasBusy : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The clients of the support library's registry are destroyed at unload
// without a word to the management service, which keeps their
// registrations. sfcb asks a provider's factories once per MI kind but
// cleans up once per library, so the C++ binding never calls cleanup() of a
// provider of several kinds; the module's unloading (and sfcbd's stop) ends
// this object all the same. After a cleanup() nothing is left to release.
struct ReleaseAtUnload {
    ~ReleaseAtUnload() { zarn::dorvi::ReleaseNorvoClients(); }
} releaseAtUnload;

}  // namespace

// The sizes are compared first because this form of std::equal reads as many characters from `b`
// as `a` has and would run past the end of a shorter `b`.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

// Agrees with SameName: for "Name" and "NAME" neither is less than the other, so a map holds them
// as one key. Changing the case folding in one place only would break lookups.
bool NameLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Lower(x) < Lower(y); });
}

void Refuse(CMPIrc rc, const std::string& text) {
    throw CmpiStatus(rc, text.c_str());
}

// The outer try is there for the handlers of the inner one, which build strings and log and so can
// throw themselves; anything that left this noexcept function would terminate the process.
CmpiStatus Barrier(const std::string& what, const std::function<void()>& work) noexcept {
    try {
        try {
            work();
            return CmpiStatus(CMPI_RC_OK);
        } catch (const CmpiStatus& status) {
            // Other codes, such as an invalid parameter, are answers to the client's own request
            // and go back without an entry in the log.
            if (status.rc() == CMPI_RC_ERR_FAILED) {
                LOG(ERROR) << what << ": " << TextOf(status);
            }
            return status;
        } catch (const std::exception& error) {
            LOG(ERROR) << what << ": " << error.what();
            return CmpiStatus(CMPI_RC_ERR_FAILED, error.what());
        } catch (...) {
            LOG(ERROR) << what << ": an exception of unknown type";
            return CmpiStatus(CMPI_RC_ERR_FAILED,
                              "the provider failed with an exception of unknown type");
        }
    } catch (...) {
        // Even logging or making the status ran out of memory: a status
        // without text is still an answer.
        return CmpiStatus(CMPI_RC_ERR_FAILED);
    }
}

void StartLogging(const char* program) {
    static std::mutex lock;
    // The check and the initialisation must be one step: without the lock two threads could both
    // find glog uninitialised, and the second initialisation would abort.
    std::lock_guard<std::mutex> guard(lock);
    if (!google::IsGoogleLoggingInitialized()) {
        google::InitGoogleLogging(program);
    }
}

// --- Data ---

CmpiData Text(const std::string& text) {
    return CmpiData(CmpiString(text.c_str()));
}

CmpiData Bool(bool value) {
    return CmpiBooleanData(value ? 1 : 0);
}

CmpiData U16(uint16_t value) {
    return CmpiData(static_cast<CMPIUint16>(value));
}

CmpiData U32(uint32_t value) {
    return CmpiData(static_cast<CMPIUint32>(value));
}

CmpiData U64(uint64_t value) {
    return CmpiData(static_cast<CMPIUint64>(value));
}

CmpiData U16Array(std::initializer_list<uint16_t> values) {
    CmpiArray array(static_cast<CMPICount>(values.size()), CMPI_uint16);
    int index = 0;
    for (const uint16_t value : values) {
        // The cast gives each element the type the array was created with, CMPI_uint16.
        array[index++] = CmpiData(static_cast<CMPIUint16>(value));
    }
    return CmpiData(array);
}

// --- Keys ---

Keys::Keys(const CmpiObjectPath& path, std::initializer_list<const char*> names) {
    const std::string className = TextOf(path.getClassName());
    // Two passes: this one refuses unknown names and wrong types, the loop after it refuses
    // missing keys. With the names A and B, a path holding only "a" passes here, is found as A
    // below, and is then refused for lacking B.
    EachNamed(
        path.getKeyCount(), [&](int index, CmpiString* name) { return path.getKey(index, name); },
        names, className + " has no key",
        [&](const std::string& keyName, const CmpiData& value) {
            if (value.getType() == CMPI_ref) {
                // The empty entry marks the key as present, so the check for missing keys below
                // accepts it.
                values[keyName] = "";  // a reference of an association: read from the path
                return;
            }
            if (value.getType() != CMPI_string) {
                Refuse(CMPI_RC_ERR_INVALID_PARAMETER,
                       className + "." + keyName + " must be a string");
            }
            values[keyName] = TextOf(value);
        });
    for (const char* name : names) {
        if (values.count(name) == 0) {
            Refuse(CMPI_RC_ERR_INVALID_PARAMETER, className + " needs the key '" + name + "'");
        }
    }
}

// The constructor made sure that each of its `names` is present, so at() throws std::out_of_range
// only for a name that was not among them. The reference lives as long as this object.
const std::string& Keys::operator[](const char* name) const {
    return values.at(name);
}

// --- Arguments ---

Arguments::Arguments(const CmpiArgs& in, const std::string& methodName,
                     std::initializer_list<const char*> names)
    : method(methodName) {
    EachNamed(
        in.getArgCount(), [&](int index, CmpiString* name) { return in.getArg(index, name); },
        names, method + " has no parameter",
        [&](const std::string& argName, const CmpiData& value) {
            // An argument sent as null is not stored, so Has, Require and the typed getters treat
            // it like one that was not sent.
            if (!value.isNullValue()) {
                values.emplace(argName, value);
            }
        });
}

// The pointer leads into the map and is good as long as this object; the map's order makes the
// search ignore case.
const CmpiData* Arguments::Find(const char* name) const {
    const auto found = values.find(name);
    return found == values.end() ? nullptr : &found->second;
}

bool Arguments::Has(const char* name) const {
    return Find(name) != nullptr;
}

void Arguments::Require(const char* name) const {
    if (!Has(name)) {
        Refuse(CMPI_RC_ERR_INVALID_PARAMETER, method + " needs the parameter " + name);
    }
}

std::optional<uint64_t> Arguments::Unsigned(const char* name) const {
    const CmpiData* value = Find(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    const auto refuse = [&] {
        Refuse(CMPI_RC_ERR_INVALID_PARAMETER,
               method + ": " + name + " must be an unsigned integer");
    };
    // Signed types are gathered here so that one check below covers their sign. Cast directly, an
    // sint16 of -1 would become 18446744073709551615 instead of being refused.
    std::optional<int64_t> signedValue;
    switch (value->getType()) {
        case CMPI_uint8:
            return static_cast<uint64_t>(static_cast<unsigned char>(*value));
        case CMPI_uint16:
            return static_cast<uint64_t>(static_cast<unsigned short>(*value));
        case CMPI_uint32:
            return static_cast<uint64_t>(static_cast<CMPIUint32>(*value));
        case CMPI_uint64:
            return static_cast<uint64_t>(static_cast<CMPIUint64>(*value));
        case CMPI_sint8:
            signedValue = static_cast<CMPISint8>(*value);
            break;
        case CMPI_sint16:
            signedValue = static_cast<CMPISint16>(*value);
            break;
        case CMPI_sint32:
            signedValue = static_cast<CMPISint32>(*value);
            break;
        case CMPI_sint64:
            signedValue = static_cast<CMPISint64>(*value);
            break;
        case CMPI_string: {
            const std::optional<uint64_t> number = Decimal(TextOf(*value));
            if (!number) {
                refuse();
            }
            return number;
        }
        default:
            // This throws, so the code after the switch is reached only with signedValue set;
            // dereferencing it empty would be undefined.
            refuse();
    }
    if (*signedValue < 0) {
        refuse();
    }
    return static_cast<uint64_t>(*signedValue);
}

// An argument sent as an empty string gives an empty text, not nullopt, so callers can tell it
// from an absent one.
std::optional<std::string> Arguments::String(const char* name) const {
    const CmpiData* value = Find(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->getType() != CMPI_string) {
        Refuse(CMPI_RC_ERR_INVALID_PARAMETER, method + ": " + name + " must be a string");
    }
    return TextOf(*value);
}

std::optional<CmpiObjectPath> Arguments::Reference(const char* name) const {
    const CmpiData* value = Find(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->getType() != CMPI_ref) {
        Refuse(CMPI_RC_ERR_INVALID_PARAMETER, method + ": " + name + " must be a reference");
    }
    return static_cast<CmpiObjectPath>(*value);
}

// --- Properties and instances ---

Properties::Properties(const char** requested) : list(requested), all(requested == nullptr) {
    // The array must end with a null pointer. A null `requested` means every property, while an
    // array whose first entry is null leaves `names` empty and wants none. Only the parameter
    // advances; `list` still points to the start for List().
    for (; requested != nullptr && *requested != nullptr; ++requested) {
        names.emplace_back(*requested);
    }
}

bool Properties::Wanted(const char* name) const {
    return all || std::any_of(names.begin(), names.end(),
                              [&](const std::string& wanted) { return SameName(wanted, name); });
}

// Keeps a reference to `wantedProperties`, which must therefore outlive the instance.
Instance::Instance(const CmpiObjectPath& path, const Properties& wantedProperties)
    : instance(path), wanted(wantedProperties) {
    const unsigned int count = path.getKeyCount();
    // Sized up front because `keys` borrows the character pointers of these strings: they must
    // stay in place until the filter is set.
    std::vector<CmpiString> keyNames(count);
    std::vector<const char*> keys;
    for (unsigned int index = 0; index < count; ++index) {
        const CmpiData value = path.getKey(static_cast<int>(index), &keyNames[index]);
        instance.setProperty(keyNames[index].charPtr(), value);
        keys.push_back(keyNames[index].charPtr());
    }
    // The filter takes null-terminated lists, so two keys make three entries.
    keys.push_back(nullptr);
    if (wanted.List() != nullptr) {
        instance.setPropertyFilter(wanted.List(), keys.data());
    }
}

Instance& Instance::Set(const char* name, const std::function<CmpiData()>& value) {
    if (wanted.Wanted(name)) {
        instance.setProperty(name, value());
    }
    return *this;
}

// --- NAS units ---

const zarn::dorvi::Nas* FindNas(const std::string& systemName) {
    // Unlike CIM names, system names are compared exactly, case included. The result points into
    // the list of GetNasList() and is good only while that list stands.
    for (const zarn::dorvi::Nas& nas : zarn::dorvi::GetNasList()) {
        if (zarn::dorvi::util::GetSystemName(nas) == systemName) {
            return &nas;
        }
    }
    return nullptr;
}

struct NasCall::Lock {
    std::timed_mutex mutex;
};

namespace {

// One lock per NAS address (the registry keeps one client per address),
// made on first use and kept: a lock must outlive every call that holds it.
NasCall::Lock& LockOf(const std::string& address) {
    static std::mutex locksLock;  // guards `locks`
    static std::map<std::string, NasCall::Lock> locks;
    std::lock_guard<std::mutex> guard(locksLock);
    // operator[] builds the lock in place, as a mutex can be neither copied nor moved. Map entries
    // stay put when others are added, so the reference holds after `locksLock` is released. That
    // mutex covers only the lookup, so waiting for one NAS does not stop others from finding their
    // locks.
    return locks[address];
}

// Returns with the mutex locked and no guard object around it: the caller has to unlock it, which
// ClientOf does on failure and ~NasCall otherwise.
NasCall::Lock& Acquire(const zarn::dorvi::Nas& nas) {
    NasCall::Lock& lock = LockOf(nas.connectionInfo.MasterIP);
    if (!lock.mutex.try_lock_for(NasCall::kNasWait)) {
        throw NasBusy("The NAS " + zarn::dorvi::util::GetSystemName(nas) +
                      " has not answered another call for " +
                      std::to_string(NasCall::kNasWait.count()) + " s; try again later");
    }
    return lock;
}

norvo::Norvo& ClientOf(const zarn::dorvi::Nas& nas, NasCall::Lock& lock) {
    try {
        return zarn::dorvi::GetNorvo(nas);
    } catch (...) {
        // A constructor that throws gets no destructor call, so without this unlock every later
        // call to this NAS would wait out kNasWait and fail.
        lock.mutex.unlock();
        throw;
    }
}

}  // namespace

// `lock` is declared before `client` and so is initialised first, which ClientOf relies on. A
// thread must not create a second NasCall for the same address while it holds one: locking a
// std::timed_mutex its own thread already owns is undefined.
NasCall::NasCall(const zarn::dorvi::Nas& nas) : lock(Acquire(nas)), client(ClientOf(nas, lock)) {}

NasCall::~NasCall() {
    // A mutex must be unlocked by the thread that locked it, so a NasCall has to end on the thread
    // that created it.
    lock.mutex.unlock();
}

void EachNas(const std::function<void(const zarn::dorvi::Nas&, const std::string&)>& use) {
    std::vector<const zarn::dorvi::Nas*> all;
    for (const zarn::dorvi::Nas& nas : zarn::dorvi::GetNasList()) {
        all.push_back(&nas);
    }
    std::string firstFailure;
    size_t failed = 0;
    for (const zarn::dorvi::Nas* nas : all) {
        const std::string systemName = zarn::dorvi::util::GetSystemName(*nas);
        try {
            use(*nas, systemName);
        } catch (const CmpiStatus&) {
            throw;
        } catch (const std::exception& error) {
            LOG(WARNING) << systemName << " left out: " << error.what();
            // Only the first failure is kept for the client; later ones are just logged and
            // counted.
            if (failed++ == 0) {
                firstFailure = systemName + ": " + error.what();
            }
        }
    }
    // With every NAS failing, an empty answer would read as "no storage".
    if (failed > 0 && failed == all.size()) {
        Refuse(CMPI_RC_ERR_FAILED, firstFailure);
    }
}

std::string WriteFailure(const std::string& change, const std::exception& error) {
    // The cast gives null for an error of another type, such as the one NasCall throws when the
    // lock is not had in time; that gets the plain text below, as nothing was sent.
    const auto* exchange = dynamic_cast<const norvo::XmlRpcError*>(&error);
    if (exchange != nullptr && exchange->MayHaveReachedService()) {
        return change +
               ": the request may have reached the NAS, so the change may have been made (" +
               error.what() + "); enumerate before retrying";
    }
    return change + " failed: " + error.what();
}

}  // namespace provider
