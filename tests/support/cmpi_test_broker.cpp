// The CIM object manager's side of the CMPI object classes, for programs that
// run outside one: the tests and the provider walk.
//
// The C++ classes of the CMPI package hold nothing themselves. Each object is
// a handle to an object of the broker's, made and read through the function
// tables of cmpift.h, and the classes reach the broker through one pointer
// that the package sets only when a provider's factory function runs. Without
// a broker, building a CmpiObjectPath or copying a CmpiString calls through a
// null pointer. This file is such a broker, with the few tables the classes
// call (strings, object paths, method arguments, arrays), and it hands itself
// over the way a broker does: loading this file runs the factory of a
// provider of its own.
//
// It answers as the broker the providers run in does (sfcb), so that the
// tests meet the same values and failures:
// - a string given as CMPI_chars is kept as a string and read back as
//   CMPI_string; only CMPI_string converts to CmpiString;
// - a key of a path that is not there: rc CMPI_RC_ERR_NOT_FOUND (6), which
//   CmpiObjectPath::getKey throws as CmpiStatus;
// - an argument that is not there: rc CMPI_RC_ERR_NOT_FOUND with a value of
//   type CMPI_null in the CMPI_notFound state, which CmpiArgs::getArg does
//   not throw;
// - key and argument names are matched without regard to case, as CIM names
//   are;
// - a null string (no characters at all) stays one: its value is in the
//   CMPI_nullValue state and its characters are a null pointer;
// - an array element set to a null value (CMPI_null, or a null string) is in
//   the CMPI_nullValue state and keeps the value it held before; an element never
//   set is in that state too, and its value is what the memory held (here a
//   string of the broker's that no provider wrote, kNeverSetText): only the
//   state says that either is null.
// Where sfcb gives no answer of its own, the CMPI standard's is taken: an
// array index out of range is CMPI_RC_ERR_NO_SUCH_PROPERTY (sfcb reads a bad
// value there), a null name CMPI_RC_ERR_INVALID_PARAMETER.
//
// A broker frees a request's objects when the request ends; this one keeps
// every object until the program ends, reachable, so that leak checkers see
// none.

#include "cmpi_test_broker.h"

#include <strings.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <CmpiBroker.h>
#include <CmpiContext.h>
#include <CmpiMethodMI.h>
#include <CmpiStatus.h>
#include <cmpimacs.h>

namespace {

// --- Objects ---

struct StringObject {
    CMPIString header;
    std::string text;
};

struct Named {
    std::string name;
    CMPIData data;
};

struct ObjectPathObject {
    CMPIObjectPath header;
    CMPIString* nameSpace;
    CMPIString* className;
    CMPIString* hostname;
    std::vector<Named> keys;
};

struct ArgsObject {
    CMPIArgs header;
    std::vector<Named> args;
};

struct ArrayObject {
    CMPIArray header;
    CMPIType type;
    std::vector<CMPIData> elements;
};

// Every object the broker made; none is freed before the program ends.
class Arena {
  public:
    template <typename T>
    T* Make() {
        const std::lock_guard<std::mutex> lock(mutex_);
        auto holder = std::make_shared<T>();
        T* object = holder.get();
        objects_.push_back(std::move(holder));
        return object;
    }

  private:
    std::mutex mutex_;
    std::deque<std::shared_ptr<void>> objects_;
};

Arena& Objects() {
    static Arena* arena = new Arena();  // outlives every static that holds an object
    return *arena;
}

void SetRc(CMPIStatus* rc, CMPIrc code) {
    if (rc != nullptr) {
        rc->rc = code;
        rc->msg = nullptr;
    }
}

CMPIStatus Status(CMPIrc code) {
    return CMPIStatus{code, nullptr};
}

// --- Strings ---

CMPIStatus StringRelease(CMPIString*) {
    return Status(CMPI_RC_OK);
}

CMPIString* NewString(const char* chars);

CMPIString* StringClone(const CMPIString* string, CMPIStatus* rc) {
    SetRc(rc, CMPI_RC_OK);
    return NewString(static_cast<const char*>(string->hdl));
}

const char* StringCharPtr(const CMPIString* string, CMPIStatus* rc) {
    SetRc(rc, CMPI_RC_OK);
    return static_cast<const char*>(string->hdl);
}

CMPIStringFT* StringTable() {
    static CMPIStringFT table = [] {
        CMPIStringFT t{};
        t.ftVersion = CMPICurrentVersion;
        t.release = StringRelease;
        t.clone = StringClone;
        t.getCharPtr = StringCharPtr;
        return t;
    }();
    return &table;
}

// The C++ classes read a string's characters straight from its handle: a
// null string is one whose handle is a null pointer.
CMPIString* NewString(const char* chars) {
    auto* object = Objects().Make<StringObject>();
    object->header.ft = StringTable();
    if (chars != nullptr) {
        object->text = chars;
        object->header.hdl = const_cast<char*>(object->text.c_str());
    } else {
        object->header.hdl = nullptr;
    }
    return &object->header;
}

// --- Values ---

bool IsStringType(CMPIType type) {
    return type == CMPI_chars || type == CMPI_string;
}

// A value as the broker keeps it: strings as CMPI_string of their own copy,
// a string without characters in the null state.
CMPIData Keep(const CMPIValue* value, CMPIType type) {
    CMPIData data{};
    data.type = type;
    data.state = CMPI_goodValue;
    if (IsStringType(type)) {
        const char* chars = nullptr;
        if (value != nullptr) {
            chars = type == CMPI_chars         ? reinterpret_cast<const char*>(value)
                    : value->string != nullptr ? static_cast<const char*>(value->string->hdl)
                                               : nullptr;
        }
        data.type = CMPI_string;
        data.value.string = NewString(chars);
        if (chars == nullptr) {
            data.state = CMPI_nullValue;
        }
    } else if (value == nullptr || type == CMPI_null) {
        data.state = CMPI_nullValue;
    } else {
        data.value = *value;
    }
    return data;
}

CMPIData NotFound() {
    CMPIData data{};
    data.type = CMPI_null;
    data.state = CMPI_notFound;
    return data;
}

// Named values, found without regard to case as CIM names are.
Named* Find(std::vector<Named>& values, const char* name) {
    for (Named& value : values) {
        if (strcasecmp(value.name.c_str(), name) == 0) {
            return &value;
        }
    }
    return nullptr;
}

CMPIStatus Put(std::vector<Named>& values, const char* name, const CMPIValue* value,
               CMPIType type) {
    if (name == nullptr) {
        return Status(CMPI_RC_ERR_INVALID_PARAMETER);
    }
    const CMPIData data = Keep(value, type);
    if (Named* existing = Find(values, name)) {
        existing->data = data;
    } else {
        values.push_back(Named{name, data});
    }
    return Status(CMPI_RC_OK);
}

CMPIData Get(std::vector<Named>& values, const char* name, CMPIStatus* rc) {
    if (name == nullptr) {
        SetRc(rc, CMPI_RC_ERR_INVALID_PARAMETER);
        return NotFound();
    }
    if (Named* value = Find(values, name)) {
        SetRc(rc, CMPI_RC_OK);
        return value->data;
    }
    SetRc(rc, CMPI_RC_ERR_NOT_FOUND);
    return NotFound();
}

CMPIData GetAt(std::vector<Named>& values, CMPICount index, CMPIString** name, CMPIStatus* rc) {
    if (index >= values.size()) {
        SetRc(rc, CMPI_RC_ERR_NOT_FOUND);
        return NotFound();
    }
    if (name != nullptr) {
        *name = NewString(values[index].name.c_str());
    }
    SetRc(rc, CMPI_RC_OK);
    return values[index].data;
}

// --- Object paths ---

ObjectPathObject* PathOf(const CMPIObjectPath* path) {
    return static_cast<ObjectPathObject*>(path->hdl);
}

CMPIStatus PathRelease(CMPIObjectPath*) {
    return Status(CMPI_RC_OK);
}

CMPIObjectPath* NewObjectPath(const char* nameSpace, const char* className);

CMPIObjectPath* PathClone(const CMPIObjectPath* path, CMPIStatus* rc) {
    const ObjectPathObject* from = PathOf(path);
    CMPIObjectPath* copy = NewObjectPath(static_cast<const char*>(from->nameSpace->hdl),
                                         static_cast<const char*>(from->className->hdl));
    PathOf(copy)->hostname = from->hostname;
    PathOf(copy)->keys = from->keys;
    SetRc(rc, CMPI_RC_OK);
    return copy;
}

// The namespace, host name and class name, each a string of the broker's.
template <CMPIString* ObjectPathObject::*Part>
CMPIStatus PathSet(CMPIObjectPath* path, const char* chars) {
    PathOf(path)->*Part = NewString(chars);
    return Status(CMPI_RC_OK);
}

template <CMPIString* ObjectPathObject::*Part>
CMPIString* PathGet(const CMPIObjectPath* path, CMPIStatus* rc) {
    SetRc(rc, CMPI_RC_OK);
    return PathOf(path)->*Part;
}

CMPIStatus PathAddKey(CMPIObjectPath* path, const char* name, const CMPIValue* value,
                      CMPIType type) {
    return Put(PathOf(path)->keys, name, value, type);
}

CMPIData PathGetKey(const CMPIObjectPath* path, const char* name, CMPIStatus* rc) {
    return Get(PathOf(path)->keys, name, rc);
}

CMPIData PathGetKeyAt(const CMPIObjectPath* path, CMPICount index, CMPIString** name,
                      CMPIStatus* rc) {
    return GetAt(PathOf(path)->keys, index, name, rc);
}

CMPICount PathGetKeyCount(const CMPIObjectPath* path, CMPIStatus* rc) {
    SetRc(rc, CMPI_RC_OK);
    return static_cast<CMPICount>(PathOf(path)->keys.size());
}

CMPIObjectPathFT* PathTable() {
    static CMPIObjectPathFT table = [] {
        CMPIObjectPathFT t{};
        t.ftVersion = CMPICurrentVersion;
        t.release = PathRelease;
        t.clone = PathClone;
        t.setNameSpace = PathSet<&ObjectPathObject::nameSpace>;
        t.getNameSpace = PathGet<&ObjectPathObject::nameSpace>;
        t.setHostname = PathSet<&ObjectPathObject::hostname>;
        t.getHostname = PathGet<&ObjectPathObject::hostname>;
        t.setClassName = PathSet<&ObjectPathObject::className>;
        t.getClassName = PathGet<&ObjectPathObject::className>;
        t.addKey = PathAddKey;
        t.getKey = PathGetKey;
        t.getKeyAt = PathGetKeyAt;
        t.getKeyCount = PathGetKeyCount;
        return t;
    }();
    return &table;
}

CMPIObjectPath* NewObjectPath(const char* nameSpace, const char* className) {
    auto* object = Objects().Make<ObjectPathObject>();
    object->header.hdl = object;
    object->header.ft = PathTable();
    object->nameSpace = NewString(nameSpace);
    object->className = NewString(className);
    object->hostname = NewString(nullptr);
    return &object->header;
}

// --- Method arguments ---

ArgsObject* ArgsOf(const CMPIArgs* args) {
    return static_cast<ArgsObject*>(args->hdl);
}

CMPIStatus ArgsRelease(CMPIArgs*) {
    return Status(CMPI_RC_OK);
}

CMPIArgs* NewArgs();

CMPIArgs* ArgsClone(const CMPIArgs* args, CMPIStatus* rc) {
    CMPIArgs* copy = NewArgs();
    ArgsOf(copy)->args = ArgsOf(args)->args;
    SetRc(rc, CMPI_RC_OK);
    return copy;
}

CMPIStatus ArgsAdd(const CMPIArgs* args, const char* name, const CMPIValue* value,
                   const CMPIType type) {
    return Put(ArgsOf(args)->args, name, value, type);
}

CMPIData ArgsGet(const CMPIArgs* args, const char* name, CMPIStatus* rc) {
    return Get(ArgsOf(args)->args, name, rc);
}

CMPIData ArgsGetAt(const CMPIArgs* args, CMPICount index, CMPIString** name, CMPIStatus* rc) {
    return GetAt(ArgsOf(args)->args, index, name, rc);
}

CMPICount ArgsCount(const CMPIArgs* args, CMPIStatus* rc) {
    SetRc(rc, CMPI_RC_OK);
    return static_cast<CMPICount>(ArgsOf(args)->args.size());
}

CMPIArgsFT* ArgsTable() {
    static CMPIArgsFT table = [] {
        CMPIArgsFT t{};
        t.ftVersion = CMPICurrentVersion;
        t.release = ArgsRelease;
        t.clone = ArgsClone;
        t.addArg = ArgsAdd;
        t.getArg = ArgsGet;
        t.getArgAt = ArgsGetAt;
        t.getArgCount = ArgsCount;
        return t;
    }();
    return &table;
}

CMPIArgs* NewArgs() {
    auto* object = Objects().Make<ArgsObject>();
    object->header.hdl = object;
    object->header.ft = ArgsTable();
    return &object->header;
}

// --- Arrays ---

ArrayObject* ArrayOf(const CMPIArray* array) {
    return static_cast<ArrayObject*>(array->hdl);
}

CMPIStatus ArrayRelease(CMPIArray*) {
    return Status(CMPI_RC_OK);
}

CMPIArray* NewArray(CMPICount size, CMPIType type);

CMPIArray* ArrayClone(const CMPIArray* array, CMPIStatus* rc) {
    const ArrayObject* from = ArrayOf(array);
    CMPIArray* copy = NewArray(static_cast<CMPICount>(from->elements.size()), from->type);
    ArrayOf(copy)->elements = from->elements;
    SetRc(rc, CMPI_RC_OK);
    return copy;
}

CMPICount ArraySize(const CMPIArray* array, CMPIStatus* rc) {
    SetRc(rc, CMPI_RC_OK);
    return static_cast<CMPICount>(ArrayOf(array)->elements.size());
}

CMPIType ArrayType(const CMPIArray* array, CMPIStatus* rc) {
    SetRc(rc, CMPI_RC_OK);
    return ArrayOf(array)->type;
}

CMPIData ArrayGet(const CMPIArray* array, CMPICount index, CMPIStatus* rc) {
    const ArrayObject* object = ArrayOf(array);
    if (index >= object->elements.size()) {
        SetRc(rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
        CMPIData bad{};
        bad.type = object->type;
        bad.state = CMPI_badValue;
        return bad;
    }
    SetRc(rc, CMPI_RC_OK);
    return object->elements[index];
}

CMPIStatus ArraySet(CMPIArray* array, CMPICount index, const CMPIValue* value, CMPIType type) {
    ArrayObject* object = ArrayOf(array);
    if (index >= object->elements.size()) {
        return Status(CMPI_RC_ERR_NO_SUCH_PROPERTY);
    }
    const bool sameType =
        type == object->type || (type == CMPI_chars && object->type == CMPI_string);
    if (!sameType && type != CMPI_null) {
        return Status(CMPI_RC_ERR_TYPE_MISMATCH);
    }
    CMPIData& element = object->elements[index];
    const bool nullString = type == CMPI_string && value != nullptr &&
                            (value->string == nullptr || value->string->hdl == nullptr);
    if (type == CMPI_null || value == nullptr || nullString) {
        element.state = CMPI_nullValue;  // the value stays as it was
        return Status(CMPI_RC_OK);
    }
    element = Keep(value, type);
    element.type = object->type;
    return Status(CMPI_RC_OK);
}

CMPIArrayFT* ArrayTable() {
    static CMPIArrayFT table = [] {
        CMPIArrayFT t{};
        t.ftVersion = CMPICurrentVersion;
        t.release = ArrayRelease;
        t.clone = ArrayClone;
        t.getSize = ArraySize;
        t.getSimpleType = ArrayType;
        t.getElementAt = ArrayGet;
        t.setElementAt = ArraySet;
        return t;
    }();
    return &table;
}

// Elements not set yet are null values of the array's type whose value no
// provider wrote: for strings, a string of the broker's that reads
// kNeverSetText.
CMPIArray* NewArray(CMPICount size, CMPIType type) {
    auto* object = Objects().Make<ArrayObject>();
    object->header.hdl = object;
    object->header.ft = ArrayTable();
    object->type = type;
    CMPIData unset{};
    unset.type = type;
    unset.state = CMPI_nullValue;
    if (IsStringType(type)) {
        unset.value.string = NewString(zarn::testing::kNeverSetText);
    }
    object->elements.assign(size, unset);
    return &object->header;
}

// --- The broker ---

CMPIObjectPath* BrokerNewObjectPath(const CMPIBroker*, const char* nameSpace, const char* className,
                                    CMPIStatus* rc) {
    SetRc(rc, CMPI_RC_OK);
    return NewObjectPath(nameSpace, className);
}

CMPIArgs* BrokerNewArgs(const CMPIBroker*, CMPIStatus* rc) {
    SetRc(rc, CMPI_RC_OK);
    return NewArgs();
}

CMPIString* BrokerNewString(const CMPIBroker*, const char* chars, CMPIStatus* rc) {
    SetRc(rc, CMPI_RC_OK);
    return NewString(chars);
}

CMPIArray* BrokerNewArray(const CMPIBroker*, CMPICount size, CMPIType type, CMPIStatus* rc) {
    SetRc(rc, CMPI_RC_OK);
    return NewArray(size, type);
}

CMPIBoolean BrokerIsOfType(const CMPIBroker*, const void*, const char*, CMPIStatus* rc) {
    SetRc(rc, CMPI_RC_ERR_NOT_SUPPORTED);
    return 0;
}

CMPIBrokerEncFT* EncodingTable() {
    static CMPIBrokerEncFT table = [] {
        CMPIBrokerEncFT t{};
        t.ftVersion = CMPICurrentVersion;
        t.newObjectPath = BrokerNewObjectPath;
        t.newArgs = BrokerNewArgs;
        t.newString = BrokerNewString;
        t.newArray = BrokerNewArray;
        t.isOfType = BrokerIsOfType;
        return t;
    }();
    return &table;
}

CMPIBrokerFT* ServiceTable() {
    static CMPIBrokerFT table = [] {
        CMPIBrokerFT t{};
        t.brokerVersion = CMPICurrentVersion;
        t.brokerName = "norvo-test-broker";
        return t;
    }();
    return &table;
}

CMPIBroker* TheBroker() {
    static CMPIBroker broker = [] {
        CMPIBroker b{};
        b.bft = ServiceTable();
        b.eft = EncodingTable();
        return b;
    }();
    return &broker;
}

// The provider whose factory hands the broker to the C++ classes.
class TestBrokerProvider : public CmpiMethodMI {
  public:
    TestBrokerProvider(const CmpiBroker& mb, const CmpiContext& context)
        : CmpiBaseMI(mb, context), CmpiMethodMI(mb, context) {}
};

}  // namespace

CMProviderBase(NorvoTestBroker) CMMethodMIFactory(TestBrokerProvider, NorvoTestBroker)

    namespace zarn::testing {
    const CMPIBroker* CmpiTestBroker() {
        return TheBroker();
    }

}  // namespace zarn::testing

namespace {

// Loading the program hands the broker over, before any test or main runs.
[[maybe_unused]] const bool kBrokerHandedOver = [] {
    CMPIContext context{};
    CMPIStatus status{CMPI_RC_OK, nullptr};
    return NorvoTestBroker_Create_MethodMI(TheBroker(), &context, &status) != nullptr;
}();

}  // namespace
