// Decoding of LUNs from in-process reply values.

#include "xmlrpc/lun_decoders.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <norvo/exception.h>

#include "decoder_builders.h"

namespace zarn::norvo::xmlrpc {
namespace {

using namespace test;
using Texts = std::vector<std::string>;

// The keys in the order the decoder reads them.
const Texts kReadingOrder = {"lunStatus",   "lunIndex", "lunName",           "lunNaa",
                             "lunCapacity", "lunPath",  "lunType",           "isThinProvision",
                             "poolID",      "progress", "encryptionEnabled", "isLocked",
                             "blockSize",   "Owner",    "lunTargetList"};

// A complete, valid LUN from which the tests derive their broken ones. The value types matter as
// much as the values: capacity and block size travel as text, progress as a double, the indexes as
// ints. It returns a fresh map each time, so a test may change its copy.
Members LunMembers() {
    return {{"lunStatus", Int(1)},
            {"lunIndex", Int(4)},
            {"lunName", Str("lun-4")},
            {"lunNaa", Str("6e843b6")},
            {"lunCapacity", Str("10737418240")},
            {"lunPath", Str("/share/lun4.img")},
            {"lunType", Int(2)},
            {"isThinProvision", Bool(true)},
            {"poolID", Str("p1")},
            {"progress", Value::Double(37.5)},
            {"encryptionEnabled", Bool(false)},
            {"isLocked", Bool(true)},
            {"blockSize", Str("512")},
            {"Owner", Int(1)},
            {"lunTargetList", Array({Int(2), Int(1)})}};
}

// Decodes the valid LUN with a single value replaced, so whatever the result or the error shows is
// due to that key.
LunInfo LunWith(const std::string& key, const Value& v) {
    return CreateLunInfo(MapOf(With(LunMembers(), key, v)));
}

TEST(LunDecoderTest, ReadsEveryKey) {
    const LunInfo lun = CreateLunInfo(MapOf(LunMembers()));
    EXPECT_EQ(lun.lunStatus, 1);
    EXPECT_EQ(lun.lunIndex, 4u);
    EXPECT_EQ(lun.lunName, "lun-4");
    EXPECT_EQ(lun.lunNaa, "6e843b6");
    // Ten times 2^30, which does not fit in 32 bits: a narrower conversion of the text would fail
    // here.
    EXPECT_EQ(lun.lunCapacity, 10737418240u);
    EXPECT_EQ(lun.lunPath, "/share/lun4.img");
    EXPECT_EQ(lun.lunType, 2);
    EXPECT_TRUE(lun.isThinProvision);
    EXPECT_EQ(lun.poolID, "p1");
    EXPECT_DOUBLE_EQ(lun.progress, 37.5);
    EXPECT_FALSE(lun.encryptionEnabled);
    EXPECT_TRUE(lun.isLocked);
    EXPECT_EQ(lun.blockSize, 512u);
    EXPECT_EQ(lun.Owner, 1);
    // The indexes keep the order of the reply, 2 before 1; they are not sorted.
    EXPECT_EQ(lun.lunTargetList, (std::vector<uint32_t>{2, 1}));
    // No key of the reply feeds this field, so it has to stay at zero.
    EXPECT_EQ(lun.sectorSize, 0u);
}

// Just the value 3 is translated. Its neighbours 2 and 4, and the negative -1, pass through, so
// after decoding a received 3 cannot be told from a received 0.
TEST(LunDecoderTest, StatusThreeIsReportedAsZero) {
    const std::vector<std::pair<int, int>> cases = {{3, 0}, {-1, -1}, {2, 2}, {0, 0}, {4, 4}};
    for (const auto& [received, stored] : cases) {
        EXPECT_EQ(LunWith("lunStatus", Int(received)).lunStatus, stored) << received;
    }
}

// A negative index is not refused but wraps modulo 2^32, so -1 becomes 4294967295, alone and
// inside a list.
TEST(LunDecoderTest, IndexesAreStoredUnsigned) {
    EXPECT_EQ(LunWith("lunIndex", Int(-1)).lunIndex, 4294967295u);
    EXPECT_EQ(LunWith("lunTargetList", Array({Int(1), Int(-1), Int(2)})).lunTargetList,
              (std::vector<uint32_t>{1, 4294967295u, 2}));
    EXPECT_TRUE(LunWith("lunTargetList", Array({})).lunTargetList.empty());
}

// Removing the keys from position i onwards must name key i: together the
// rows prove the whole reading order, which is neither the declaration order
// nor the order of the keys.
TEST(LunDecoderTest, FirstMissingKeyInReadingOrderIsNamed) {
    for (size_t i = 0; i < kReadingOrder.size(); ++i) {
        // Each round erases from a fresh copy. For i = 2 just "lunStatus" and "lunIndex" remain,
        // and the error must name "lunName".
        Members members = LunMembers();
        for (size_t j = i; j < kReadingOrder.size(); ++j) {
            members.erase(kReadingOrder[j]);
        }
        EXPECT_EQ(ErrorOf([&] { CreateLunInfo(MapOf(members)); }),
                  "Cannot find \"" + kReadingOrder[i] + "\" in the map.");
    }
}

TEST(LunDecoderTest, WrongTypesNameTheirKey) {
    // Nothing is converted between wire types: the text "3" is no int, int 1 is no boolean and int
    // 37 is no double.
    const std::vector<std::pair<std::string, Value>> cases = {
        {"lunStatus", Str("3")},   {"lunCapacity", Int(10)}, {"isThinProvision", Int(1)},
        {"progress", Int(37)},     {"blockSize", Int(512)},  {"Owner", Bool(true)},
        {"lunTargetList", Int(1)}, {"lunName", Int(4)},
    };
    for (const auto& [key, value] : cases) {
        const std::string message = ErrorOf([&] { LunWith(key, value); });
        // rfind with position 0 matches at the start of the text or not at all, so this is a
        // prefix test. The wording after "what=" is left open.
        EXPECT_EQ(message.rfind("Conversion error: name=" + key + ", what=", 0), 0u) << message;
    }
    // List elements carry no name.
    const std::string element = ErrorOf([] {
        LunWith("lunTargetList", Array({Int(1), Str("2")}));
    });
    EXPECT_EQ(element.rfind("Conversion error: name=, what=", 0), 0u) << element;
}

TEST(LunDecoderTest, MalformedSizesPassTheStandardErrors) {
    EXPECT_THROW(LunWith("lunCapacity", Str("ten")), std::invalid_argument);
    // This is 2^64, one more than the largest unsigned 64-bit value.
    EXPECT_THROW(LunWith("blockSize", Str("18446744073709551616")), std::out_of_range);
    // Empty text is accepted as zero, while text without a number, such as "ten" above, throws.
    EXPECT_EQ(LunWith("blockSize", Str("")).blockSize, 0u);
}

}  // namespace
}  // namespace zarn::norvo::xmlrpc
