// 100000 calls in a row on one client against the fake service, the way a
// long-lived host uses it: the process' resident memory stays flat (on
// Windows its working set, with the Linux fake service scripted from Wine).

#include <cstddef>
#include <iostream>
#include <memory>

#include <gtest/gtest.h>
#include <norvo/norvo.h>

#include "reliability/reliability_support.h"

namespace zarn::norvo {
namespace {

using reliability::PoolReply;
using reliability::ResidentBytes;
using testing::Answer;

constexpr int kWarmUpCalls = 10000;
constexpr int kMeasuredCalls = 90000;
// A leak of 16 bytes per call would pass this bound after 90000 calls.
constexpr long long kGrowthBoundBytes = 2 << 20;

class LoadTest : public testing::FakeServiceTest {
  protected:
    LoadTest() {
        service.Script("zarnRemoteAPI.getPoolInfo", PoolReply("p1"));
        service.Script("zarnRemoteAPI.getLunInfo", Answer::Failure(-3, "no such LUN"));
        service.Script("zarnRemoteAPI.deleteIscsiLun", Answer::Ok());
        client->Init();
    }

    // Nine reads in ten succeed, one fails with the service's result code;
    // one call in a hundred is a write, on a connection of its own. The
    // service forgets what it recorded every 1000 calls.
    void Calls(int count) {
        for (int i = 1; i <= count; ++i) {
            if (i % 100 == 0) {
                client->DeleteIscsiLun(1);
            } else if (i % 10 == 0) {
                EXPECT_THROW(client->GetLunInfo(7), NorvoException);
            } else {
                ASSERT_EQ(client->GetPoolInfo("p1").poolFreesize, 549755813888u);
            }
            if (i % 1000 == 0) {
                service.ClearRequests();
            }
        }
    }

    std::unique_ptr<Norvo> client =
        NorvoFactoryXmlRpc("10.0.0.1", 8080, Protocol::Http, "admin", "pw").CreateNorvo();
};

TEST_F(LoadTest, MemoryStaysFlatOver100000Calls) {
    Calls(kWarmUpCalls);
    const size_t before = ResidentBytes();
    Calls(kMeasuredCalls);
    const long long growth =
        static_cast<long long>(ResidentBytes()) - static_cast<long long>(before);
    std::cout << "resident memory after " << kWarmUpCalls << " calls: " << before
              << " bytes; growth over " << kMeasuredCalls << " more: " << growth << " bytes\n";
    RecordProperty("residentGrowthBytes", std::to_string(growth));
    if (reliability::kAddressSanitizer) {
        // Its quarantine keeps freed blocks on purpose; leaks are its own
        // leak checker's to find when this process ends.
        return;
    }
    EXPECT_LT(growth, kGrowthBoundBytes);
}

}  // namespace
}  // namespace zarn::norvo
