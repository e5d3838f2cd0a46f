// Targets of the simulated NAS: their IQNs per controller, new targets and
// their access lists, on a NAS with two controllers and on one with one.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simulator/simulator_test.h"

namespace zarn::simulator::testing {
namespace {

// Drives the simulator's target calls with raw XML-RPC values instead of the client library, so
// the tests see the member names and empty fields that decoding would hide. Write calls change the
// state and later Read calls show the change. IscsiTest keeps the base fixture's state, while
// OneControllerTest hands the same base an edited one. The expected IQNs are this prefix, the
// target's name, a fixed suffix and, with two controllers, the controller's own ending.
constexpr char kPrefix[] = "iqn.2004-04.com.zarn:zn-4800:iscsi.";
constexpr char kEveryone[] = "iqn.2004-04.com.zarn:all:iscsi.default.ffffff";

// Keeps the order of the array, so comparing the result checks the order of the entries as well.
std::vector<std::string> Texts(const xmlrpc_c::value& array) {
    std::vector<std::string> texts;
    for (const auto& item : Items(array)) {
        texts.push_back(Text(item));
    }
    return texts;
}

class IscsiTest : public SimulatorTest {
  protected:
    std::vector<std::string> Acl(int32_t target) {
        return Texts(Member(Expect0(Read("getTargetInfo", {Int(target)})), "targetAclList"));
    }
    // The arguments are positional, so their order and types must stay; only the first two differ
    // between calls. The target is a text even when it holds an index.
    xmlrpc_c::value AddInitiator(const std::string& target, const std::string& iqn) {
        return Write("addTargetInitByIqnWithAlias", {Str(target), Str(iqn), Str("alias"), Int(0),
                                                     Str(""), Str(""), Int(0), Str(""), Str("")});
    }
};

TEST_F(IscsiTest, NewTargetGetsBothIqnsAndTheDefaultInitiator) {
    const xmlrpc_c::value created =
        Expect0(Write("createTarget", {Str("demo"), Str("SCB"), Int(1)}));
    const int32_t index = IntOf(Member(created, "targetIndex"));
    // Targets 0 and 1 exist already, so the new one gets the next index.
    EXPECT_EQ(index, 2);
    const xmlrpc_c::value target = Expect0(Read("getTargetInfo", {Int(index)}));
    EXPECT_EQ(Text(Member(target, "targetOwner")), "SCB");
    // The owner is SCB, yet targetIqn still ends in sca: the member belongs to the first
    // controller whoever owns the target.
    EXPECT_EQ(Text(Member(target, "targetIqn")), std::string(kPrefix) + "demo.4a9c1e.sca");
    EXPECT_EQ(Text(Member(target, "targetIqn_scb")), std::string(kPrefix) + "demo.4a9c1e.scb");
    EXPECT_EQ(Texts(Member(target, "targetAclList")), std::vector<std::string>{kEveryone});
    EXPECT_EQ(Items(Member(target, "mappedLunIDList")).size(), 0u);
    const auto all = Items(Member(Expect0(Read("getIscsiAllInfo")), "targetListInfo"));
    EXPECT_EQ(all.size(), 3u);
}

TEST_F(IscsiTest, AccessListEntriesNameTheTargetByIndexOrName) {
    Expect0(AddInitiator("1", "iqn.1991-05.com.example:host-a"));
    Expect0(AddInitiator("backup", "iqn.1991-05.com.example:host-b"));
    EXPECT_EQ(Acl(1), (std::vector<std::string>{"iqn.1991-05.com.example:backup-srv01",
                                                "iqn.1991-05.com.example:host-a",
                                                "iqn.1991-05.com.example:host-b"}));
    // Each entry goes by the other form of the name than the one it was added with: host-a came in
    // through "1" and leaves through "backup".
    Expect0(Write("deleteIscsiAcl", {Str("backup"), Str("iqn.1991-05.com.example:host-a")}));
    Expect0(Write("deleteIscsiAcl", {Str("1"), Str("iqn.1991-05.com.example:backup-srv01")}));
    EXPECT_EQ(Acl(1), std::vector<std::string>{"iqn.1991-05.com.example:host-b"});
}

// Removing a controller takes matching edits elsewhere, since an owner has to name a controller
// that exists. The empty owner of target 1 is accepted only because one controller is left; with
// two, the state file is refused.
nlohmann::json OneControllerState() {
    nlohmann::json state = ExampleState();
    state["system"]["controllers"] = nlohmann::json::array({{{"name", "SCA"}}});
    for (auto& pool : state["pools"]) {
        pool["poolOwner"] = "SCA";
    }
    state["targets"][1]["targetOwner"] = "";
    return state;
}

class OneControllerTest : public SimulatorTest {
  protected:
    OneControllerTest() : SimulatorTest(OneControllerState()) {}
};

TEST_F(OneControllerTest, TargetsHaveOneIqnAndNeedNoOwner) {
    const xmlrpc_c::value backup = Expect0(Read("getTargetInfo", {Int(1)}));
    EXPECT_EQ(Text(Member(backup, "targetOwner")), "");
    EXPECT_EQ(Text(Member(backup, "targetIqn")), std::string(kPrefix) + "backup.4a9c1e");
    // The member is still sent, but empty.
    EXPECT_EQ(Text(Member(backup, "targetIqn_scb")), "");

    const int32_t index = IntOf(
        Member(Expect0(Write("createTarget", {Str("solo"), Str(""), Int(0)})), "targetIndex"));
    const xmlrpc_c::value solo = Expect0(Read("getTargetInfo", {Int(index)}));
    EXPECT_EQ(Text(Member(solo, "targetIqn")), std::string(kPrefix) + "solo.4a9c1e");
    EXPECT_EQ(Text(Member(solo, "targetIqn_scb")), "");
    // SCB is no controller of this NAS, so naming it as owner is refused with code 7.
    EXPECT_EQ(ResultCode(Write("createTarget", {Str("other"), Str("SCB"), Int(0)})), 7);
    EXPECT_EQ(Items(Member(Expect0(Read("getSystemInfo")), "controllers")).size(), 1u);
}

}  // namespace
}  // namespace zarn::simulator::testing
