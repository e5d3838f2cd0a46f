/*
 * Turns the JSON text of a state file into a checked NAS model. A cursor over the parsed document
 * carries the path of each value, and one reader per record type pulls typed members through it,
 * failing on the first missing or ill-typed one. The finished model then goes through
 * CompleteAndCheck, which judges how the records fit together and derives what the file does not
 * give. Errors from parsing, reading and checking all leave as std::runtime_error with the
 * source's name in front. The cursors only refer to the document, so it must stay alive until the
 * model is built.
 */
#include "state_file.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "state_checks.h"

namespace zarn::simulator {

namespace {

using nlohmann::json;

// A JSON value with the place it came from, so that every complaint about
// the file can say where to look.
class Node {
  public:
    Node(const json& nodeValue, std::string nodeWhere)
        : value(nodeValue), where(std::move(nodeWhere)) {}

    Node Object(const char* key) const { return Checked(key, json::value_t::object, "an object"); }

    std::vector<Node> List(const char* key) const {
        // The position becomes part of each item's path, so the second pool is reported as
        // "pools[1]".
        const Node list = Checked(key, json::value_t::array, "an array");
        std::vector<Node> items;
        for (size_t i = 0; i < list.value.size(); ++i) {
            items.emplace_back(list.value[i], list.where + "[" + std::to_string(i) + "]");
        }
        return items;
    }

    std::string Text(const char* key) const {
        return Checked(key, json::value_t::string, "a text").value.get<std::string>();
    }
    // The fallback stands in for an absent key only. A key that is present with the wrong type,
    // null included, still fails; the other overloads with a fallback work the same way.
    std::string Text(const char* key, const std::string& fallback) const {
        return Has(key) ? Text(key) : fallback;
    }

    bool Flag(const char* key) const {
        return Checked(key, json::value_t::boolean, "true or false").value.get<bool>();
    }
    bool Flag(const char* key, bool fallback) const { return Has(key) ? Flag(key) : fallback; }

    int32_t Int(const char* key) const { return Member(key).AsInt(); }
    int32_t Int(const char* key, int32_t fallback) const { return Has(key) ? Int(key) : fallback; }

    uint64_t Bytes(const char* key) const {
        const Node n = Member(key);
        // The parser stores whole numbers without a minus sign as unsigned. This test therefore
        // refuses -1 and also 1.0 or 1e3, which are parsed as floating point.
        if (!n.value.is_number_unsigned()) {
            n.Fail("must be a byte count (a whole number, 0 or more)");
        }
        return n.value.get<uint64_t>();
    }
    uint64_t Bytes(const char* key, uint64_t fallback) const {
        return Has(key) ? Bytes(key) : fallback;
    }

    double Number(const char* key, double fallback) const {
        if (!Has(key)) {
            return fallback;
        }
        const Node n = Member(key);
        // Accepts whole numbers too, so 50 and 50.0 read alike.
        if (!n.value.is_number()) {
            n.Fail("must be a number");
        }
        return n.value.get<double>();
    }

    std::vector<std::string> Texts(const char* key) const {
        std::vector<std::string> texts;
        for (const Node& item : List(key)) {
            if (!item.value.is_string()) {
                item.Fail("must be a text");
            }
            texts.push_back(item.value.get<std::string>());
        }
        return texts;
    }
    std::vector<std::string> Texts(const char* key, std::vector<std::string> fallback) const {
        // Without std::move the conditional expression would copy the vector, even though the
        // parameter is not needed afterwards.
        return Has(key) ? Texts(key) : std::move(fallback);
    }

    std::vector<int32_t> Ints(const char* key) const {
        std::vector<int32_t> numbers;
        for (const Node& item : List(key)) {
            numbers.push_back(item.AsInt());
        }
        return numbers;
    }
    std::vector<int32_t> Ints(const char* key, std::vector<int32_t> fallback) const {
        return Has(key) ? Ints(key) : std::move(fallback);
    }

    // Answers false for a value that is no object instead of failing. Each record reader also asks
    // for at least one required key, and Member then reports the wrong shape.
    bool Has(const char* key) const { return value.contains(key); }

    [[noreturn]] void Fail(const std::string& problem) const {
        throw std::runtime_error((where.empty() ? "the top level" : where) + ": " + problem);
    }

  private:
    int32_t AsInt() const {
        // The limits are tested on the JSON value because get would narrow without notice:
        // 2147483647 passes and 2147483648 is refused. A number written as 5.0 is refused as well,
        // being no integer to the parser.
        if (!value.is_number_integer() || value < std::numeric_limits<int32_t>::min() ||
            value > std::numeric_limits<int32_t>::max()) {
            Fail("must be a whole number that fits 32 bits");
        }
        return value.get<int32_t>();
    }

    Node Member(const char* key) const {
        // Joins path and key with a dot, except at the top level, where the path is empty:
        // "pools[1]" and "poolCapacity" give "pools[1].poolCapacity", while "pools" alone stays
        // "pools".
        const std::string place = where.empty() ? key : where + "." + key;
        // Tested before the search, because find on a value that is no object yields end() and the
        // complaint would be a missing key instead of the wrong shape.
        if (!value.is_object()) {
            Fail("must be an object");
        }
        const auto found = value.find(key);
        if (found == value.end()) {
            // Thrown directly, since Fail would name the enclosing object and not the absent
            // member.
            throw std::runtime_error(place + ": missing");
        }
        return Node(*found, place);
    }

    // Compares the exact JSON type, which suits objects, arrays, texts and booleans. Numbers come
    // in three JSON types, so Int, Bytes and Number go through Member and test for themselves.
    Node Checked(const char* key, json::value_t type, const char* kind) const {
        Node n = Member(key);
        if (n.value.type() != type) {
            n.Fail(std::string("must be ") + kind);
        }
        return n;
    }

    // Points into the parsed document and owns nothing; a Node must not outlive that document.
    const json& value;
    std::string where;
};

// Keeps the order of the file, on which positions in error messages and replies rest. The key is
// required, but its array may be empty.
template <class Record>
std::vector<Record> ReadList(const Node& root, const char* key, Record (*read)(const Node&)) {
    std::vector<Record> records;
    for (const Node& item : root.List(key)) {
        records.push_back(read(item));
    }
    return records;
}

// A state file that is committed somewhere need not hold the password: the
// environment gives it then. A password in the file wins.
constexpr char kPasswordVariable[] = "NAS_SIMULATOR_PASSWORD";

// An empty variable counts as unset. The node is passed in only so that the error can name the
// place where the password was expected.
std::string PasswordFromEnvironment(const Node& credentials) {
    const char* password = std::getenv(kPasswordVariable);
    if (password == nullptr || *password == '\0') {
        credentials.Fail(std::string("no password: give credentials.password or set ") +
                         kPasswordVariable);
    }
    return password;
}

Credentials ReadCredentials(const Node& n) {
    Credentials c;
    c.user = n.Text("user");
    // The environment is consulted only if the key is absent; a password of the wrong type is an
    // error and does not fall through to the variable.
    c.password = n.Has("password") ? n.Text("password") : PasswordFromEnvironment(n);
    return c;
}

Controller ReadController(const Node& n) {
    Controller c;
    c.name = n.Text("name");
    c.serialNumber = n.Text("serialNumber", "");
    return c;
}

SystemIdentity ReadSystem(const Node& n) {
    SystemIdentity s;
    s.serialNumber = n.Text("serialNumber");
    s.modelName = n.Text("modelName");
    s.internalModelName = n.Text("internalModelName");
    s.controllers = ReadList(n, "controllers", &ReadController);
    return s;
}

ModelLimits ReadLimits(const Node& n) {
    ModelLimits m;
    m.isFlexibleVolumeSupport = n.Flag("isFlexibleVolumeSupport");
    m.isSambaA4Support = n.Flag("isSambaA4Support");
    m.isSnapshotSupport = n.Flag("isSnapshotSupport");
    m.maxPoolNum = n.Int("maxPoolNum");
    m.maxPoolSize = n.Bytes("maxPoolSize");
    m.maxVolNum = n.Int("maxVolNum");
    m.maxVolSize = n.Bytes("maxVolSize");
    m.minVolSize = n.Bytes("minVolSize");
    m.maxCacheVolSize = n.Bytes("maxCacheVolSize");
    m.minCacheVolSize = n.Bytes("minCacheVolSize");
    return m;
}

Disk ReadDisk(const Node& n) {
    Disk d;
    d.hdNo = n.Text("hdNo");
    d.hdStatus = n.Int("hdStatus", 0);
    d.hdGlobalSpare = n.Flag("hdGlobalSpare", false);
    d.hdIfssd = n.Flag("hdIfssd", false);
    d.pdType = n.Text("pdType");
    d.hdRevision = n.Text("hdRevision");
    d.capacityBytes = n.Bytes("capacityBytes");
    d.hdRpm = n.Int("hdRpm");
    d.modelFamily = n.Text("modelFamily");
    d.model = n.Text("model");
    d.serial = n.Text("serial");
    d.healthSummary = n.Int("healthSummary", 0);
    return d;
}

RaidGroup ReadRaid(const Node& n) {
    RaidGroup r;
    r.raidId = n.Int("raidId");
    r.raidLevel = n.Int("raidLevel");
    r.pdList = n.Texts("pdList");
    // A group without this key is read as one without spares.
    r.spareHdList = n.Texts("spareHdList", {});
    return r;
}

Pool ReadPool(const Node& n) {
    Pool p;
    p.poolID = n.Text("poolID");
    p.poolName = n.Text("poolName");
    p.poolUuid = n.Text("poolUuid");
    p.poolOwner = n.Text("poolOwner");
    p.poolStatus = n.Int("poolStatus", 0);
    p.poolCapacity = n.Bytes("poolCapacity");
    p.poolFreesize = n.Bytes("poolFreesize");
    p.lunMetaReserveRatio = n.Number("lunMetaReserveRatio", 0.0);
    p.raidIds = n.Ints("raidIds");
    return p;
}

Volume ReadVolume(const Node& n) {
    Volume v;
    v.volPath = n.Text("volPath");
    v.poolID = n.Text("poolID");
    return v;
}

Lun ReadLun(const Node& n) {
    Lun l;
    l.lunIndex = n.Int("lunIndex");
    l.lunName = n.Text("lunName");
    // Left empty when absent, which tells CheckLuns to derive it from the serial number and the
    // index.
    l.lunNaa = n.Text("lunNaa", "");
    l.lunType = n.Int("lunType");
    // Optional here, yet CheckLuns demands a path inside a volume of the LUN's own pool when
    // lunType is not 0.
    l.lunPath = n.Text("lunPath", "");
    l.poolID = n.Text("poolID");
    l.isThinProvision = n.Flag("isThinProvision");
    l.lunCapacity = n.Bytes("lunCapacity");
    l.blockSize = n.Bytes("blockSize", 512);
    l.lunStatus = n.Int("lunStatus", 0);
    l.progress = n.Number("progress", 100.0);
    l.encryptionEnabled = n.Flag("encryptionEnabled", false);
    l.isLocked = n.Flag("isLocked", false);
    l.lunTargetList = n.Ints("lunTargetList", {});
    return l;
}

Portal ReadPortal(const Node& n) {
    Portal p;
    p.bServiceEnable = n.Flag("bServiceEnable");
    p.servicePort = n.Int("servicePort", 3260);
    p.bISNSEnable = n.Flag("bISNSEnable");
    p.ISNSIP = n.Text("ISNSIP", "");
    p.targetIQNPrefix = n.Text("targetIQNPrefix");
    p.targetIQNPostfix = n.Text("targetIQNPostfix");
    return p;
}

Target ReadTarget(const Node& n) {
    Target t;
    t.targetIndex = n.Int("targetIndex");
    t.targetName = n.Text("targetName");
    // The key is required even where there is no owner to name; a NAS with one controller may give
    // an empty text.
    t.targetOwner = n.Text("targetOwner");
    t.targetStatus = n.Int("targetStatus", 1);
    t.targetAclList = n.Texts("targetAclList");
    return t;
}

NetworkPort ReadPort(const Node& n) {
    NetworkPort p;
    p.interfaceSlotID = n.Int("interfaceSlotID");
    p.interfaceName = n.Text("interfaceName");
    p.macAddress = n.Text("macAddress");
    p.status = n.Int("status", 1);
    p.isManagePort = n.Flag("isManagePort", false);
    p.ip = n.Text("ip");
    p.netmask = n.Text("netmask");
    // Remembers whether the object was there at all, which getNetworkInfo needs later. Once the
    // object is present, all three of its keys are required.
    p.hasIpv6 = n.Has("ipv6");
    if (p.hasIpv6) {
        const Node v6 = n.Object("ipv6");
        p.ipv6Enabled = v6.Flag("enabled");
        p.ipv6 = v6.Text("ipv6");
        p.prefixLength = v6.Int("prefixLength");
    }
    return p;
}

BoundService ReadBoundService(const Node& n) {
    BoundService s;
    s.name = n.Text("name");
    s.interfaces = n.Texts("interfaces");
    return s;
}

ServiceBinding ReadServiceBinding(const Node& n) {
    ServiceBinding b;
    b.enableServBind = n.Flag("enableServBind");
    b.services = ReadList(n, "services", &ReadBoundService);
    return b;
}

// The sections are read in this order, so a file with several mistakes reports the earliest one
// here, whatever the order of its keys. Values are copied out of the document, and the model does
// not refer to it afterwards.
NasModel ReadModel(const Node& root) {
    NasModel nas;
    nas.credentials = ReadCredentials(root.Object("credentials"));
    nas.system = ReadSystem(root.Object("system"));
    nas.limits = ReadLimits(root.Object("modelLimit"));
    nas.disks = ReadList(root, "disks", &ReadDisk);
    nas.raids = ReadList(root, "raidGroups", &ReadRaid);
    nas.pools = ReadList(root, "pools", &ReadPool);
    nas.volumes = ReadList(root, "volumes", &ReadVolume);
    nas.luns = ReadList(root, "luns", &ReadLun);
    nas.portal = ReadPortal(root.Object("iscsiPortal"));
    nas.targets = ReadList(root, "targets", &ReadTarget);
    nas.ports = ReadList(root, "networkPorts", &ReadPort);
    nas.serviceBinding = ReadServiceBinding(root.Object("serviceBinding"));
    return nas;
}

}  // namespace

NasModel ParseState(const std::string& text, const std::string& source) {
    try {
        const json document = json::parse(text);
        NasModel nas = ReadModel(Node(document, ""));
        // Inside the try block so that inconsistencies get the source's name in front as well.
        CompleteAndCheck(nas);
        // JSON exceptions derive from std::exception and not from std::runtime_error, so they need
        // a handler of their own below to leave with the promised type.
        return nas;
    } catch (const json::exception& e) {
        throw std::runtime_error(source + ": " + e.what());
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(source + ": " + e.what());
    }
}

NasModel LoadState(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    // Tested after reading, as a read error shows only then. A file that cannot be opened yields
    // an empty text and is caught here, whereas an empty file that opens goes on to the parser and
    // fails as invalid JSON.
    if (!file.is_open() || file.bad()) {
        throw std::runtime_error(path + ": cannot be read");
    }
    return ParseState(text, path);
}

}  // namespace zarn::simulator
