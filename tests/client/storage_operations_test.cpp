// Pool, volume and LUN operations through the public interface, against the
// fake management service: the exact request frames, the decoded replies and
// the checks that precede LUN creation.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <norvo/norvo.h>

#include "support/error_of.h"
#include "support/fake_service.h"

namespace zarn::norvo {
namespace {

using testing::Answer;
using testing::Array;
using testing::Bool;
using testing::Dbl;
using testing::ErrorOf;
using testing::Int;
using testing::Str;
using testing::Struct;
using Members = std::map<std::string, testing::ServiceValue>;
using Texts = std::vector<std::string>;

// Drives the client's pool, volume and LUN calls against a scripted service and compares what was
// sent and what came back. The fixture sets up an initialised client and default answers; a test
// replaces the answers it cares about, makes the call, then reads the recorded requests as full
// frames or as bare method names. Scripting a method again replaces its earlier answer. Much of
// the file follows CreateLun, which checks the size and name without traffic, reads the LUN list
// for duplicates, reads the pool for thick LUNs and only then sends the creation.
constexpr uint64_t kGiB = 1073741824;

// The members of one LUN as the service would send them. They come back as a plain map, so a test
// can erase one before wrapping it in a struct or use them as the top level of a reply. The
// capacity is sent as text: 10737418240 is beyond a 32-bit int.
Members LunMembers(const std::string& name, int index = 4) {
    return {{"lunStatus", Int(3)},
            {"lunIndex", Int(index)},
            {"lunName", Str(name)},
            {"lunNaa", Str("6e843b6")},
            {"lunCapacity", Str("10737418240")},
            {"lunPath", Str("")},
            {"lunType", Int(0)},
            {"isThinProvision", Bool(false)},
            {"poolID", Str("p1")},
            {"progress", Dbl(100.0)},
            {"encryptionEnabled", Bool(false)},
            {"isLocked", Bool(false)},
            {"blockSize", Str("512")},
            {"Owner", Int(0)},
            {"lunTargetList", Array({Int(1), Int(2)})}};
}

// Each LUN takes its position as its index, because luns.size() is read before the push: {"b",
// "a", "c"} gets 0, 1, 2. With no names the reply still holds lunList, as an empty array.
Answer LunList(const Texts& names) {
    std::vector<testing::ServiceValue> luns;
    for (const std::string& name : names) {
        luns.push_back(Struct(LunMembers(name, static_cast<int>(luns.size()))));
    }
    return Answer::Ok({{"lunList", Array(luns)}});
}

// Only the free space varies, sent as decimal text like the capacity. Thick LUN creations are
// measured against it.
Answer PoolWithFreeSpace(uint64_t freeBytes) {
    return Answer::Ok({{"poolID", Str("p1")},
                       {"poolCapacity", Str("1099511627776")},
                       {"poolFreesize", Str(std::to_string(freeBytes))},
                       {"poolOwner", Str("SCA")},
                       {"poolStatus", Int(5)},
                       {"lunMetaReserveRatio", Str("0.25")}});
}

// A block-based LUN request in pool p1 with 4096-byte sectors.
LunInfo LunRequest(const std::string& name, uint64_t bytes, bool thin = false) {
    // lunType keeps its default, which CreateLun turns into a block-based creation; a test for
    // another type sets it afterwards. With thin left false the request also goes through the
    // pool's space check.
    LunInfo lun;
    lun.lunName = name;
    lun.lunCapacity = bytes;
    lun.isThinProvision = thin;
    lun.poolID = "p1";
    lun.sectorSize = 4096;
    return lun;
}

// Gives each test its own client and default answers under which a thick LUN of up to 100 GiB with
// a new name is created.
class StorageOperationsTest : public zarn::testing::FakeServiceTest {
  protected:
    // An initialised client (clientID 1) and a service with no LUN, a pool p1
    // with 100 GiB free, and LUN creations that answer index 9.
    void SetUp() override {
        // The factory is a temporary, gone after this statement, so the client has to work without
        // it.
        client = NorvoFactoryXmlRpc("10.0.0.1", 8080, Protocol::Http, "admin", "pw").CreateNorvo();
        client->Init();
        service.Script("zarnRemoteAPI.getLunList", LunList({}));
        service.Script("zarnRemoteAPI.getPoolInfo", PoolWithFreeSpace(100 * kGiB));
        service.Script("zarnRemoteAPI.createBlockBasedLunWithSector",
                       Answer::Ok({{"lunIndex", Int(9)}}));
        service.Script("zarnRemoteAPI.createFileBasedLunOnTarget",
                       Answer::Ok({{"lunIndex", Int(9)}}));
        // Comes last so that the requests made by Init() do not appear in Frames() or Methods().
        service.ClearRequests();
    }

    // Renders the recorded requests in sending order, parameter types included. Tests compare the
    // whole list, so an extra, missing or reordered call fails as well as a wrong parameter.
    Texts Frames() const {
        Texts frames;
        for (const auto& request : service.Requests()) {
            frames.push_back(request.Frame());
        }
        return frames;
    }

    // Names alone, for tests about which calls are made and not what they carry.
    Texts Methods() const {
        Texts methods;
        for (const auto& request : service.Requests()) {
            methods.push_back(request.method);
        }
        return methods;
    }

    std::unique_ptr<Norvo> client;
};

// --- Pools and volumes ---

TEST_F(StorageOperationsTest, CreatePoolSendsTheTextBeforeTheJoinedMembers) {
    service.Script("zarnRemoteAPI.createPool", Answer::Ok({{"poolId", Str("p9")}}));
    EXPECT_EQ(client->CreatePool({"1", "2", "3"}, "x"), "p9");
    client->CreatePool({}, "x");
    // The members are joined with plain commas: an empty one leaves two commas in a row, and "b,c"
    // goes in as it is, which gives "a,,b,c".
    client->CreatePool({"a", "", "b,c"}, "");
    EXPECT_EQ(Frames(),
              (Texts{
                  R"(zarnRemoteAPI.createPool(int 1, string "x", string "1,2,3", int 600000))",
                  R"(zarnRemoteAPI.createPool(int 1, string "x", string "", int 600000))",
                  R"(zarnRemoteAPI.createPool(int 1, string "", string "a,,b,c", int 600000))",
              }));
}

TEST_F(StorageOperationsTest, CreatePoolNeedsThePoolIdOfTheReply) {
    // The key differs from the expected "poolId" only in the case of its last letter, so this also
    // shows that members are looked up case-sensitively.
    service.Script("zarnRemoteAPI.createPool", Answer::Ok({{"poolID", Str("p9")}}));
    EXPECT_EQ(ErrorOf([&] { client->CreatePool({"1"}, "x"); }),
              "Cannot find \"poolId\" in the map.");
}

TEST_F(StorageOperationsTest, GetPoolInfoDecodesTheTopLevelOfTheReply) {
    const PoolInfo pool = client->GetPoolInfo("p1");
    EXPECT_EQ(Frames(),
              Texts{R"(zarnRemoteAPI.getPoolInfo(int 1, string "p1", boolean false, int 30000))"});
    EXPECT_EQ(pool.poolID, "p1");
    // The scripted reply carries poolStatus 5, yet the decoded field is expected to be -2, so the
    // value sent under that name is not what the caller sees.
    EXPECT_EQ(pool.poolStatus, -2);
    EXPECT_EQ(pool.poolFreesize, 100 * kGiB);
    EXPECT_DOUBLE_EQ(pool.lunMetaReserveRatio, 0.25);
}

TEST_F(StorageOperationsTest, GetVolsInfoSendsAnArrayOfZeroAndOrdersByName) {
    const auto volume = [](const char* path) {
        return Struct({{"volPath", Str(path)}, {"poolID", Str("p1")}});
    };
    // The volumes arrive as a struct keyed by number texts, and those keys are ordered as text:
    // "10" comes before "2" because '1' sorts before '2'. That is why /v10 is expected first.
    service.Script(
        "zarnRemoteAPI.getVolsInfo",
        Answer::Ok({{"volsInfo", Struct({{"2", volume("/v2")}, {"10", volume("/v10")}})}}));
    const std::vector<VolumeInfo> volumes = client->GetVolsInfo();
    EXPECT_EQ(Frames(),
              Texts{"zarnRemoteAPI.getVolsInfo(int 1, array [int 0], boolean false, int 30000)"});
    // An ASSERT, because the lines below index the vector and must not run on a shorter one.
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0].volPath, "/v10");
    EXPECT_EQ(volumes[1].volPath, "/v2");
}

// --- Operations that only report success ---

struct WriteCase {
    const char* method;
    // Takes the client as an argument so that the loop can run the same call twice, once for
    // success and once for failure.
    std::function<void(Norvo&)> call;
    std::string frame;
};

TEST_F(StorageOperationsTest, WritesSendTheirFrameAndReportTheirFailure) {
    const std::vector<WriteCase> cases = {
        {"zarnRemoteAPI.removePool", [](Norvo& c) { c.RemovePool("p1"); },
         R"(zarnRemoteAPI.removePool(int 1, string "p1", int 30000))"},
        {"zarnRemoteAPI.editIscsiLunCapacity",
         [](Norvo& c) {
             // 3 * kGiB / 2 is 1610612736 bytes and is sent as double 1.5 with the unit "GB": the
             // fraction survives here, while CreateLun sends whole GiB. The pool and sector size
             // set by LunRequest do not appear in the frame, and the thin flag travels as int 1.
             LunInfo lun = LunRequest("lun-a", 3 * kGiB / 2, true);
             lun.lunIndex = 4;
             lun.lunPath = "/share/a.img";
             lun.lunStatus = 2;
             c.EditIscsiLunCapacity(lun);
         },
         R"(zarnRemoteAPI.editIscsiLunCapacity(int 1, string "lun-a", double 1.5, int 4, string "/share/a.img", int 2, int 1, string "GB", int 30000))"},
        {"zarnRemoteAPI.editIscsiLunStatus", [](Norvo& c) { c.EditIscsiLunStatus(4, 2, true); },
         "zarnRemoteAPI.editIscsiLunStatus(int 1, int 4, int 2, boolean true, int 30000)"},
        {"zarnRemoteAPI.deleteIscsiLun", [](Norvo& c) { c.DeleteIscsiLun(4); },
         "zarnRemoteAPI.deleteIscsiLun(int 1, int 4, int 30000)"},
        {"zarnRemoteAPI.mapLuntoTarget", [](Norvo& c) { c.MapLunToTarget(5, 7); },
         "zarnRemoteAPI.mapLuntoTarget(int 1, int 5, int 7, int 30000)"},
        {"zarnRemoteAPI.unmapLunFromTarget", [](Norvo& c) { c.UnmapLunFromTarget(5, 7); },
         "zarnRemoteAPI.unmapLunFromTarget(int 1, int 5, int 7, int 30000)"},
    };
    for (const WriteCase& c : cases) {
        // Without this the frames of earlier rows would still be in the list, which is compared as
        // a whole.
        service.ClearRequests();
        service.Script(c.method, Answer::Ok());
        c.call(*client);
        EXPECT_EQ(Frames(), Texts{c.frame}) << c.method;
        // Replaces the success answer for the second run. The error is built from the method name,
        // the service's text and its code, as in "zarnRemoteAPI.removePool FAILED: busy (-3)".
        service.Script(c.method, Answer::Failure(-3, "busy"));
        EXPECT_EQ(ErrorOf([&] { c.call(*client); }), std::string(c.method) + " FAILED: busy (-3)");
    }
}

// --- LUN reads ---

TEST_F(StorageOperationsTest, GetLunInfoDecodesTheTopLevelOfTheReply) {
    // An index of -1 shows the conversion to the unsigned field: it comes out as 4294967295, which
    // is 2^32 - 1.
    service.Script("zarnRemoteAPI.getLunInfo", Answer::Ok(LunMembers("lun-4", -1)));
    const LunInfo lun = client->GetLunInfo(4);
    EXPECT_EQ(Frames(), Texts{"zarnRemoteAPI.getLunInfo(int 1, int 4, boolean false, int 30000)"});
    EXPECT_EQ(lun.lunName, "lun-4");
    EXPECT_EQ(lun.lunIndex, 4294967295u);
    // The reply carries lunStatus 3, but the decoded field is expected to be 0.
    EXPECT_EQ(lun.lunStatus, 0);
    EXPECT_EQ(lun.lunTargetList, (std::vector<uint32_t>{1, 2}));
}

TEST_F(StorageOperationsTest, GetLunListKeepsArrayOrder) {
    // Names out of alphabetical order, so that a client that sorted the list would be noticed.
    service.Script("zarnRemoteAPI.getLunList", LunList({"b", "a", "c"}));
    const std::vector<LunInfo> luns = client->GetLunList();
    EXPECT_EQ(Frames(), Texts{"zarnRemoteAPI.getLunList(int 1, boolean false, int 30000)"});
    ASSERT_EQ(luns.size(), 3u);
    EXPECT_EQ(luns[0].lunName, "b");
    EXPECT_EQ(luns[1].lunName, "a");
    EXPECT_EQ(luns[2].lunIndex, 2u);
}

TEST_F(StorageOperationsTest, OneBadLunFailsTheWholeListAndTheCreationThatReadsIt) {
    Members bad = LunMembers("bad");
    // One missing member is enough: the error ends the decoding, and the good LUN before it is not
    // returned either.
    bad.erase("Owner");
    service.Script("zarnRemoteAPI.getLunList",
                   Answer::Ok({{"lunList", Array({Struct(LunMembers("good")), Struct(bad)})}}));
    EXPECT_EQ(ErrorOf([&] { client->GetLunList(); }), "Cannot find \"Owner\" in the map.");
    EXPECT_EQ(ErrorOf([&] { client->CreateLun(LunRequest("new", kGiB)); }),
              "Cannot find \"Owner\" in the map.");
    // One list call comes from GetLunList and one from CreateLun, which stops there: neither the
    // pool nor the creation is reached.
    EXPECT_EQ(Methods(), (Texts{"zarnRemoteAPI.getLunList", "zarnRemoteAPI.getLunList"}));
}

// A list of 5000 LUNs is several MiB of XML.
TEST_F(StorageOperationsTest, LargeLunListsDecode) {
    service.Script("zarnRemoteAPI.getLunList", LunList(Texts(5000, "lun")));
    const std::vector<LunInfo> luns = client->GetLunList();
    ASSERT_EQ(luns.size(), 5000u);
    // The index of the last LUN is its position, so 4999 shows that the list arrived to its end.
    EXPECT_EQ(luns.back().lunIndex, 4999u);
}

TEST_F(StorageOperationsTest, RepliesOverTheRaisedLimitFailWithTheLibraryError) {
    // 64u << 20 is 67108864, so the body is one byte over the limit. It is all blanks, and the
    // expected complaint is about the size and not about the content.
    service.Script("zarnRemoteAPI.getLunList", Answer::RawBody(std::string((64u << 20) + 1, ' ')));
    const std::string message = ErrorOf([&] { client->GetLunList(); });
    // Only this part of the message is compared; the whole text is printed when it is missing.
    EXPECT_NE(message.find("too large: it passed the limit of 67108864 bytes"), std::string::npos)
        << message;
}

// --- LUN creation ---

TEST_F(StorageOperationsTest, CreateLunChecksThenCreatesABlockBasedLun) {
    // A new index of -1 comes back from CreateLun as 4294967295, the same conversion as when a LUN
    // is read.
    service.Script("zarnRemoteAPI.createBlockBasedLunWithSector",
                   Answer::Ok({{"lunIndex", Int(-1)}}));
    EXPECT_EQ(client->CreateLun(LunRequest("new", 10 * kGiB)), 4294967295u);
    EXPECT_EQ(
        Frames(),
        (Texts{
            "zarnRemoteAPI.getLunList(int 1, boolean false, int 30000)",
            R"(zarnRemoteAPI.getPoolInfo(int 1, string "p1", boolean false, int 30000))",
            R"(zarnRemoteAPI.createBlockBasedLunWithSector(int 1, int 0, string "new", int 10, string "p1", string "4096", int 30000))"}));
}

TEST_F(StorageOperationsTest, CreateLunOfAnotherTypeIsFileBased) {
    // Thin, so no pool call is made, and the path takes the place of the pool and sector size in
    // the creation frame.
    LunInfo lun = LunRequest("file", 2 * kGiB, true);
    lun.lunType = 2;
    lun.lunPath = "/share/file.img";
    EXPECT_EQ(client->CreateLun(lun), 9u);
    EXPECT_EQ(
        service.Requests().back().Frame(),
        R"(zarnRemoteAPI.createFileBasedLunOnTarget(int 1, int 1, string "file", int 2, string "/share/file.img", int 30000))");
}

TEST_F(StorageOperationsTest, CreateLunSendsWholeGiBTruncated) {
    // Bytes are divided by 2^30 and the rest dropped: 1.5 GiB is sent as 1, and anything under 1
    // GiB as 0. The last row is (2^31 - 1) GiB, whose size of 2147483647 is the largest a 32-bit
    // int holds.
    const std::vector<std::pair<uint64_t, std::string>> cases = {
        {10 * kGiB, "int 10"},
        {3 * kGiB / 2, "int 1"},
        {kGiB / 2, "int 0"},
        {kGiB - 1, "int 0"},
        {(uint64_t{1} << 31) * kGiB - kGiB, "int 2147483647"}};
    for (const auto& [bytes, size] : cases) {
        // Thin, because the largest size would not fit the pool's 100 GiB. The scripted list stays
        // empty, so reusing the name is no duplicate.
        client->CreateLun(LunRequest("new", bytes, true));
        const std::string frame = service.Requests().back().Frame();
        // Searching from the name onwards ties the match to the size parameter, and the comma
        // keeps "int 1" from matching "int 10".
        EXPECT_NE(frame.find(R"(string "new", )" + size + ","), std::string::npos) << frame;
    }
}

TEST_F(StorageOperationsTest, CreateLunRefusesSizesTheIntCannotCarryBeforeAnyCall) {
    // 2^31 GiB is 2^61 bytes, or 2305843009213693952, one GiB past the largest size that is still
    // sent. The message has to name that byte count.
    const uint64_t bytes = (uint64_t{1} << 31) * kGiB;
    const std::string message = ErrorOf([&] { client->CreateLun(LunRequest("new", bytes, true)); });
    EXPECT_NE(message.find("2305843009213693952"), std::string::npos) << message;
    EXPECT_TRUE(service.Requests().empty());
}

TEST_F(StorageOperationsTest, NameLengthIsCheckedFirstAndWithoutTraffic) {
    // Also too big for the pool, so the error shows that the name is judged before the space.
    const LunInfo tooLong = LunRequest(std::string(129, 'n'), 1000 * kGiB);
    EXPECT_EQ(ErrorOf([&] { client->CreateLun(tooLong); }),
              "The maximum length of lun name is 128.");
    EXPECT_TRUE(service.Requests().empty());
    client->CreateLun(LunRequest(std::string(128, 'n'), kGiB));
    // A name of exactly 128 passes, and the full sequence follows: list, pool, creation.
    EXPECT_EQ(service.Requests().size(), 3u);
}

TEST_F(StorageOperationsTest, DuplicateNamesAreRefusedCaseSensitively) {
    service.Script("zarnRemoteAPI.getLunList", LunList({"Other", "Data"}));
    // Refused before the space check, even when the space would not do either.
    EXPECT_EQ(ErrorOf([&] { client->CreateLun(LunRequest("Data", 1000 * kGiB)); }),
              "Duplicate lun name: Data");
    // The pool was not asked, so the refusal came from the list alone.
    EXPECT_EQ(Methods(), Texts{"zarnRemoteAPI.getLunList"});
    EXPECT_EQ(client->CreateLun(LunRequest("data", kGiB)), 9u);
}

TEST_F(StorageOperationsTest, ThickLunsMustFitThePoolsFreeSpace) {
    // The limit is inclusive: a request for 1000 bytes takes all the free space and passes, one
    // for 1001 is refused.
    service.Script("zarnRemoteAPI.getPoolInfo", PoolWithFreeSpace(1000));
    EXPECT_EQ(client->CreateLun(LunRequest("fits", 1000)), 9u);
    // Drops the calls of the successful creation, so that the list below belongs to the refused
    // one and shows no creation call.
    service.ClearRequests();
    EXPECT_EQ(ErrorOf([&] { client->CreateLun(LunRequest("over", 1001)); }),
              "The request size (1001 bytes) is larger than the pool available space (1000 bytes)");
    EXPECT_EQ(Methods(), (Texts{"zarnRemoteAPI.getLunList", "zarnRemoteAPI.getPoolInfo"}));
}

TEST_F(StorageOperationsTest, ThinLunsSkipThePoolCall) {
    // With no free space at all, a thick LUN of this size would be refused; success shows that the
    // space is not considered for thin ones.
    service.Script("zarnRemoteAPI.getPoolInfo", PoolWithFreeSpace(0));
    EXPECT_EQ(client->CreateLun(LunRequest("thin", 1000 * kGiB, true)), 9u);
    EXPECT_EQ(Methods(),
              (Texts{"zarnRemoteAPI.getLunList", "zarnRemoteAPI.createBlockBasedLunWithSector"}));
}

TEST_F(StorageOperationsTest, FailingChecksEndTheCreationBeforeTheCreateCall) {
    service.Script("zarnRemoteAPI.getPoolInfo", Answer::Failure(-2, "no pool"));
    EXPECT_EQ(ErrorOf([&] { client->CreateLun(LunRequest("new", kGiB)); }),
              "zarnRemoteAPI.getPoolInfo FAILED: no pool (-2)");
    // The pool answer still fails at this point, so getting the list's error shows that the list
    // is read first.
    service.Script("zarnRemoteAPI.getLunList", Answer::Failure(-1, "busy"));
    EXPECT_EQ(ErrorOf([&] { client->CreateLun(LunRequest("new", kGiB)); }),
              "zarnRemoteAPI.getLunList FAILED: busy (-1)");
    // Requests are not cleared between the two attempts, so this covers both.
    EXPECT_EQ(service.Requests("zarnRemoteAPI.createBlockBasedLunWithSector").size(), 0u);
}

TEST_F(StorageOperationsTest, CreateLunNeedsTheLunIndexOfTheReply) {
    // The service reports success but sends no members. The caller needs the new index, so this
    // counts as a failure although the creation was sent.
    service.Script("zarnRemoteAPI.createBlockBasedLunWithSector", Answer::Ok());
    EXPECT_EQ(ErrorOf([&] { client->CreateLun(LunRequest("new", kGiB)); }),
              "Cannot find \"lunIndex\" in the map.");
}

}  // namespace
}  // namespace zarn::norvo
