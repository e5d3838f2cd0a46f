// OperationalStatus mappings and the first-match lookups of LUNs and pools.

#include <dorvi/exception.h>
#include <dorvi/status_utility.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using zarn::norvo::DiskStatus;
using zarn::norvo::LunInfo;
using zarn::norvo::PoolInfo;
namespace util = zarn::dorvi::util;

TEST(GetOperationalStatusTest, Lun) {
    // Only -1 maps to 6. The other codes, negative or positive, share the result 2.
    const std::vector<std::pair<int32_t, int32_t>> rows = {
        {0, 2}, {-1, 6}, {-2, 2}, {1, 2}, {3, 2},
    };
    for (const auto& [lunStatus, expected] : rows) {
        LunInfo lun;
        lun.lunStatus = lunStatus;
        EXPECT_EQ(util::GetOperationalStatus(lun), expected) << "lunStatus " << lunStatus;
    }
}

TEST(GetOperationalStatusTest, Pool) {
    // Here 0, -3 and 255 have results of their own and the remaining codes give 1, where a LUN
    // would give 2.
    const std::vector<std::pair<int32_t, int32_t>> rows = {
        {-3, 7}, {0, 2}, {255, 0}, {-2, 1}, {1, 1}, {5, 1}, {-1, 1},
    };
    for (const auto& [poolStatus, expected] : rows) {
        PoolInfo pool;
        pool.poolStatus = poolStatus;
        EXPECT_EQ(util::GetOperationalStatus(pool), expected) << "poolStatus " << poolStatus;
    }
}

TEST(GetOperationalStatusTest, Disk) {
    // Codes other than 0 and 6 give 0, a third fallback besides those of LUNs and pools. The cast
    // allows testing plain numbers, whether or not DiskStatus names them.
    const std::vector<std::pair<int32_t, int32_t>> rows = {
        {0, 2}, {6, 19}, {-9, 0}, {-5, 0}, {7, 0}, {1, 0}, {-1, 0},
    };
    for (const auto& [code, expected] : rows) {
        EXPECT_EQ(util::GetOperationalStatus(static_cast<DiskStatus>(code)), expected)
            << "disk status " << code;
    }
}

std::vector<LunInfo> Luns(std::initializer_list<uint32_t> indexes) {
    std::vector<LunInfo> luns;
    for (uint32_t index : indexes) {
        // emplace_back returns the new element, so the index is set in place and the other fields
        // keep their defaults.
        luns.emplace_back().lunIndex = index;
    }
    return luns;
}

std::vector<PoolInfo> Pools(std::initializer_list<const char*> ids) {
    std::vector<PoolInfo> pools;
    for (const char* id : ids) {
        pools.emplace_back().poolID = id;
    }
    return pools;
}

template <typename F>
std::string ThrownMessage(F f) {
    try {
        f();
    } catch (const zarn::dorvi::Exception& e) {
        return e.what();
    }
    // Differs from the expected messages, so a lookup that does not throw fails the comparison.
    return "<none>";
}

TEST(FindLunTest, FirstMatchIsTheCallersElement) {
    // Index 5 occurs twice, and comparing addresses shows that the first one is returned, as a
    // reference and not a copy. 4294967295 is the largest uint32_t and must be treated as an
    // ordinary index.
    std::vector<LunInfo> luns = Luns({3, 5, 5, 4294967295u});
    EXPECT_EQ(&util::FindLun(luns, 5), &luns[1]);
    EXPECT_EQ(&util::FindLun(luns, 4294967295u), &luns[3]);
    util::FindLun(luns, 3).lunName = "changed";
    EXPECT_EQ(luns[0].lunName, "changed");
}

TEST(FindLunTest, NoMatchThrows) {
    const std::vector<LunInfo> none;
    const std::vector<LunInfo> others = Luns({1, 2});
    EXPECT_EQ(ThrownMessage([&] { util::FindLun(none, 5); }),
              "Cannot find any lun with lun index = 5");
    // The index is printed unsigned; as a signed number it would read -1.
    EXPECT_EQ(ThrownMessage([&] { util::FindLun(others, 4294967295u); }),
              "Cannot find any lun with lun index = 4294967295");
}

TEST(FindPoolTest, FirstExactMatch) {
    // "pool1" occurs first and last to show that the first match wins, and the empty id is matched
    // like any other.
    std::vector<PoolInfo> pools = Pools({"pool1", "", "Pool2", "pool1"});
    EXPECT_EQ(&util::FindPool(pools, "pool1"), &pools[0]);
    EXPECT_EQ(&util::FindPool(pools, "Pool2"), &pools[2]);
    EXPECT_EQ(&util::FindPool(pools, ""), &pools[1]);
}

TEST(FindPoolTest, NoExactMatchThrows) {
    const std::vector<PoolInfo> pools = Pools({"pool1", "Pool2"});
    // Near misses: different case, a prefix, a trailing space and the empty string, which matches
    // only a pool whose id is empty.
    const std::vector<std::string> ids = {"POOL1", "pool2", "pool", "pool1 ", ""};
    for (const std::string& id : ids) {
        EXPECT_EQ(ThrownMessage([&] { util::FindPool(pools, id); }),
                  "Cannot find any pool with pool id = " + id);
    }
}

}  // namespace
