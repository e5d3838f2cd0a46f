// reply_peak SHAPE MIB
//
// One call of the client against a service that answers it with a reply of
// about MIB MiB in the shape SHAPE, in a process of its own, and prints
//   <peak bytes the call added> <reply bytes> <how the call ended>
// on one line. The peak is VmHWM, reset just before the call (clear_refs 5),
// less the resident size at that moment: what the call itself held at most.
//
// Shapes (each the worst of its kind that the size limit lets through):
//   commas       a pool whose RAID group's disk list is nothing but commas
//   empty-values a LUN whose target list is an array of <value/>
//   member-names a pool reply with a member of a distinct short name per value
//   long-names   a pool reply with members of 1000-byte names
//   latin1       a result message of Latin-1 letters, each two bytes in UTF-8
//   lun-list     a realistic list of LUNs, for the bound of real replies

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include <norvo/norvo.h>

#include "reliability/raw_service.h"

namespace {

using zarn::reliability::HttpReply;
using zarn::reliability::OkXml;
using zarn::reliability::RawAnswer;
using zarn::reliability::RawRequest;
using zarn::reliability::RawService;
using zarn::reliability::StringMember;

long StatusKib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::strtol(line.c_str() + std::char_traits<char>::length(field), nullptr, 10);
        }
    }
    return -1;
}

std::string IntMember(const std::string& name, int value) {
    return "<member><name>" + name + "</name><value><int>" + std::to_string(value) +
           "</int></value></member>";
}

std::string PoolHead() {
    return StringMember("poolID", "p1") + StringMember("poolCapacity", "1099511627776") +
           StringMember("poolFreesize", "549755813888") + StringMember("poolOwner", "SCA") +
           IntMember("poolStatus", 0);
}

std::string LunMembers(int index, const std::string& targets) {
    return IntMember("lunStatus", 0) + IntMember("lunIndex", index) +
           StringMember("lunName", "lun-" + std::to_string(index)) +
           StringMember("lunNaa", "6e843b6" + std::to_string(100000 + index)) +
           StringMember("lunCapacity", "107374182400") + StringMember("lunPath", "") +
           IntMember("lunType", 0) +
           "<member><name>isThinProvision</name><value><boolean>1</boolean></value></member>" +
           StringMember("poolID", "p1") +
           "<member><name>progress</name><value><double>100</double></value></member>"
           "<member><name>encryptionEnabled</name><value><boolean>0</boolean></value></member>"
           "<member><name>isLocked</name><value><boolean>0</boolean></value></member>" +
           StringMember("blockSize", "512") + IntMember("Owner", 0) +
           "<member><name>lunTargetList</name><value><array><data>" + targets +
           "</data></array></value></member>";
}

// The reply XML of `shape`, about `bytes` long, and the call it answers.
std::string Reply(const std::string& shape, size_t bytes,
                  std::function<void(zarn::norvo::Norvo&)>& call) {
    if (shape == "commas") {
        call = [](zarn::norvo::Norvo& client) { client.GetPoolInfo("p1"); };
        return OkXml(PoolHead() + StringMember("poolUuid", "u") + StringMember("poolName", "n") +
                     "<member><name>poolRaidInfo</name><value><array><data><value><struct>" +
                     IntMember("memberID", 1) + IntMember("raidLevel", 5) +
                     StringMember("spareHdList", "") +
                     StringMember("pdList", std::string(bytes, ',')) +
                     "</struct></value></data></array></value></member>");
    }
    if (shape == "empty-values") {
        call = [](zarn::norvo::Norvo& client) { client.GetLunInfo(1); };
        std::string targets;
        targets.reserve(bytes);
        while (targets.size() < bytes) {
            targets += "<value/>";
        }
        return OkXml(LunMembers(1, targets));
    }
    if (shape == "member-names" || shape == "long-names") {
        call = [](zarn::norvo::Norvo& client) { client.GetPoolInfo("p1"); };
        const std::string tail = shape == "long-names" ? std::string(1000, 'n') : "";
        std::string members = PoolHead() + StringMember("lunMetaReserveRatio", "0.25");
        members.reserve(bytes + 1024);
        for (size_t i = 0; members.size() < bytes; ++i) {
            members += "<member><name>" + tail + std::to_string(i) + "</name><value/></member>";
        }
        return OkXml(members);
    }
    if (shape == "latin1") {
        call = [](zarn::norvo::Norvo& client) { client.DeleteIscsiLun(1); };
        return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><methodResponse><params><param>"
               "<value><struct><member><name>resultCode</name><value><i4>4</i4></value></member>"
               "<member><name>resultMessage</name><value><string>" +
               std::string(bytes, '\xE9') +
               "</string></value></member></struct></value></param></params></methodResponse>";
    }
    if (shape == "lun-list") {
        call = [](zarn::norvo::Norvo& client) { client.GetLunList(); };
        std::string luns;
        for (int i = 0; luns.size() < bytes; ++i) {
            luns += "<value><struct>" +
                    LunMembers(i, "<value><int>1</int></value><value><int>2</int></value>") +
                    "</struct></value>";
        }
        return OkXml("<member><name>lunList</name><value><array><data>" + luns +
                     "</data></array></value></member>");
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: reply_peak SHAPE MIB\n");
        return 2;
    }
    std::function<void(zarn::norvo::Norvo&)> call;
    const std::string http =
        HttpReply(Reply(argv[1], std::strtoul(argv[2], nullptr, 10) << 20, call));
    if (!call) {
        std::fprintf(stderr, "reply_peak: no shape %s\n", argv[1]);
        return 2;
    }
    const size_t replyBytes = http.size() - http.find("\r\n\r\n") - 4;
    RawService service([&http](const RawRequest&) { return RawAnswer{http}; });
    auto client =
        zarn::norvo::NorvoFactoryXmlRpc("10.0.0.1", 8080, zarn::norvo::Protocol::Http, "a", "b")
            .CreateNorvo();
    client->Init();

    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKib("VmRSS:");
    std::string outcome = "ok";
    try {
        call(*client);
    } catch (const std::exception& e) {
        outcome = std::string(e.what()).substr(0, 160);
    }
    const long peak = StatusKib("VmHWM:");
    std::printf("%ld %zu %s\n", (peak - before) * 1024, replyBytes, outcome.c_str());
    return 0;
}
