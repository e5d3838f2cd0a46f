// Any reply body from the management service, to any operation: the fake
// service answers every method with the input's body, so the reply goes
// through the HTTP transport, the XML-RPC parser, Call's checks and the
// operation's decoder. Input: one letter A to Z choosing the operation in
// the interface's slot order (Init, Release, GetDiskHealth, ...), then the
// body. Every failure must be an exception derived from std::exception.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <norvo/norvo.h>

#include "fake_service/fake_service.h"
#include "xmlrpc/methods.h"

namespace {

using zarn::norvo::ControllerId;
using zarn::norvo::LunInfo;
using zarn::norvo::Norvo;
namespace method = zarn::norvo::xmlrpc::method;

// A thin block-based LUN: its creation reads the LUN list, then creates.
LunInfo Lun() {
    LunInfo lun;
    lun.lunName = "fuzz";
    lun.lunCapacity = uint64_t{10} << 30;
    lun.isThinProvision = true;
    lun.poolID = "P1";
    lun.sectorSize = 512;
    return lun;
}

// Lives until the process ends, as a host's client does.
struct Rig {
    zarn::testing::FakeService service;
    std::unique_ptr<Norvo> client = NewClient();

    static std::unique_ptr<Norvo> NewClient() {
        return zarn::norvo::NorvoFactoryXmlRpc("10.0.0.1", 8080, zarn::norvo::Protocol::Http,
                                               "admin", "pw")
            .CreateNorvo();
    }
};

Rig& TheRig() {
    static Rig* rig = [] {
        auto* made = new Rig;
        made->client->Init();
        return made;
    }();
    return *rig;
}

using Operation = std::function<void(Rig&)>;

// Init and Release change a client's state: each runs on a client of its
// own, so that the shared one stays registered for the other operations.
void InitNewClient(Rig&) {
    Rig::NewClient()->Init();
}

void ReleaseNewClient(Rig& rig) {
    rig.service.Script(method::kInit,
                       zarn::testing::Answer::Ok({{"clientID", zarn::testing::Int(1)}}));
    rig.service.Script(method::kLogin, zarn::testing::Answer::Ok());
    const std::unique_ptr<Norvo> client = Rig::NewClient();
    client->Init();
    client->Release();
}

// The 26 operations in slot order.
const std::vector<Operation>& Operations() {
    static const std::vector<Operation> operations = {
        InitNewClient,
        ReleaseNewClient,
        [](Rig& r) { r.client->GetDiskHealth("1"); },
        [](Rig& r) { r.client->GetDriveInfo("1"); },
        [](Rig& r) { r.client->CreateLun(Lun()); },
        [](Rig& r) { r.client->GetLunInfo(0); },
        [](Rig& r) { r.client->GetLunList(); },
        [](Rig& r) { r.client->EditIscsiLunCapacity(Lun()); },
        [](Rig& r) { r.client->EditIscsiLunStatus(0, 0, true); },
        [](Rig& r) { r.client->DeleteIscsiLun(0); },
        [](Rig& r) { r.client->MapLunToTarget(0, 0); },
        [](Rig& r) { r.client->UnmapLunFromTarget(0, 0); },
        [](Rig& r) { r.client->GetNetworkInfo(); },
        [](Rig& r) { r.client->GetServiceBinding(); },
        [](Rig& r) {
            r.client->CreatePool({"1", "2", "3"}, "raid5");
        },
        [](Rig& r) { r.client->RemovePool("P1"); },
        [](Rig& r) { r.client->GetPoolInfo("P1"); },
        [](Rig& r) { r.client->CreateTarget("fuzz", ControllerId::ControllerA, true); },
        [](Rig& r) {
            r.client->AddTargetInitByIqnWithAlias("0", "iqn.2024-01.com.example:h", "h");
        },
        [](Rig& r) { r.client->DeleteIscsiAcl("0", "iqn.2024-01.com.example:h"); },
        [](Rig& r) { r.client->GetVolsInfo(); },
        [](Rig& r) { r.client->GetIscsiAllInfo(); },
        [](Rig& r) { r.client->GetModelLimit(); },
        [](Rig& r) { r.client->GetSystemInfo(); },
        [](Rig& r) { r.client->GetDeviceInfo(); },
        [](Rig& r) { r.client->GetEnclosure(); },
    };
    return operations;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    Rig& rig = TheRig();
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Every method the operations may send, so that a new one is answered
    // with the input as soon as it is in the list.
    for (const char* name : method::kAll) {
        rig.service.Script(name, zarn::testing::Answer::RawBody(body));
    }
    const auto& operations = Operations();
    const size_t choice = static_cast<uint8_t>(data[0] - 'A') % operations.size();
    try {
        operations[choice](rig);
    } catch (const std::exception&) {
        // A reported failure is an answer; only a crash or a sanitizer
        // report is a finding.
    }
    rig.service.ClearRequests();
    return 0;
}
