// The CMPI C++ classes on the test broker (tests/support/cmpi_test_broker.cpp)
// give what they give inside the broker the providers run in: the values and
// failure codes that the support library's tests and the provider walk rely
// on.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <CmpiArgs.h>
#include <CmpiArray.h>
#include <CmpiData.h>
#include <CmpiObjectPath.h>
#include <CmpiStatus.h>
#include <CmpiString.h>

#include "support/cmpi_status_of.h"
#include "support/cmpi_test_broker.h"

namespace {

using zarn::testing::StatusOf;

std::string Text(const CmpiString& s) {
    return s.charPtr() != nullptr ? s.charPtr() : "<null>";
}

TEST(CmpiTestBrokerTest, StringsHoldCharactersOrNothing) {
    EXPECT_EQ(CmpiString().charPtr(), nullptr);
    EXPECT_EQ(CmpiString(static_cast<const char*>(nullptr)).charPtr(), nullptr);
    EXPECT_STREQ(CmpiString("").charPtr(), "");
    const CmpiString original("abc");
    const CmpiString copy = original;  // a copy is a new string of the broker's
    EXPECT_STREQ(copy.charPtr(), "abc");
    EXPECT_NE(copy.charPtr(), original.charPtr());
}

TEST(CmpiTestBrokerTest, PathKeepsNamespaceClassAndKeysAsStrings) {
    CmpiObjectPath path("root/zarn", "ZARN_StorageVolume");
    path.setKey("SystemName", CmpiData("ZARN:AB1234567"));
    path.setKey("DeviceID", CmpiData("7"));
    path.setKey("DeviceID", CmpiData(CmpiString("8")));  // replaces

    EXPECT_EQ(Text(path.getNameSpace()), "root/zarn");
    EXPECT_EQ(Text(path.getClassName()), "ZARN_StorageVolume");
    EXPECT_EQ(path.getKeyCount(), 2u);
    // Given as CMPI_chars, read back as CMPI_string: only that converts.
    const CmpiData systemName = path.getKey("SystemName");
    EXPECT_EQ(systemName.getType(), CMPI_string);
    EXPECT_EQ(Text(systemName), "ZARN:AB1234567");
    EXPECT_EQ(Text(path.getKey("DeviceID")), "8");
}

TEST(CmpiTestBrokerTest, KeysAreFoundWithoutRegardToCaseAndAMissingOneIsNotFound) {
    CmpiObjectPath path("root/zarn", "C");
    path.setKey("SystemName", CmpiData("x"));
    EXPECT_EQ(Text(path.getKey("systemname")), "x");
    EXPECT_EQ(StatusOf([&] { path.getKey("Missing"); }), CMPI_RC_ERR_NOT_FOUND);
}

TEST(CmpiTestBrokerTest, NullStringKeyIsANullValueOfTypeString) {
    CmpiObjectPath path("root/zarn", "C");
    path.setKey("SystemName", CmpiData(CmpiString()));
    const CmpiData data = path.getKey("SystemName");
    EXPECT_EQ(data.getType(), CMPI_string);
    EXPECT_TRUE(data.isNullValue());
    const CmpiString s = data;
    EXPECT_EQ(s.charPtr(), nullptr);
}

TEST(CmpiTestBrokerTest, ArgsReadBackAndAMissingOneIsANotFoundNull) {
    CmpiArgs args;
    args.setArg("ElementName", CmpiData("lun-1"));
    EXPECT_EQ(Text(args.getArg("elementname")), "lun-1");

    const CmpiData missing = args.getArg("Size");  // not thrown
    EXPECT_TRUE(missing.isNotFound());
    EXPECT_EQ(missing.getType(), CMPI_null);
    EXPECT_EQ(StatusOf([&] { static_cast<CmpiString>(missing); }), CMPI_RC_ERR_TYPE_MISMATCH);
}

TEST(CmpiTestBrokerTest, OnlyStringValuesConvertToStrings) {
    const std::vector<CmpiData> values = {
        CmpiData(),
        CmpiData(CMPIUint32{5}),
        CmpiData(CMPISint32{-5}),
        CmpiData("chars, not yet a broker's string"),
        CmpiData(CmpiArray(2, CMPI_string)),
    };
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(StatusOf([&] { static_cast<CmpiString>(values[i]); }), CMPI_RC_ERR_TYPE_MISMATCH)
            << "value " << i;
    }
}

// As in the broker the providers run in, a null element is told by its
// state alone: one never set holds memory no provider wrote, one set to null
// keeps the value it held before.
TEST(CmpiTestBrokerTest, ArrayElementsReadBackAndNullOnesKeepTheirValue) {
    CmpiArray array(4, CMPI_string);
    array[0] = CmpiData(CmpiString("iqn.a:one"));
    array[2] = CmpiData(CmpiString("iqn.a:three"));
    array[3] = CmpiData(CmpiString("before"));
    array[3] = CmpiData(CmpiString());  // a null string: the element becomes null
    EXPECT_EQ(array.size(), 4u);
    EXPECT_EQ(Text(array[0]), "iqn.a:one");
    EXPECT_EQ(Text(array[2]), "iqn.a:three");
    const struct {
        int index;
        const char* value;  // read past the null state
    } nulls[] = {{1, zarn::testing::kNeverSetText}, {3, "before"}};
    for (const auto& element : nulls) {
        const CmpiData data = array[element.index].getData();
        EXPECT_TRUE(data.isNullValue()) << element.index;
        EXPECT_EQ(data.getType(), CMPI_string) << element.index;
        EXPECT_EQ(Text(array[element.index]), element.value);
    }
    array[3] = CmpiData(CmpiString("after"));  // set again: no longer null
    EXPECT_FALSE(array[3].getData().isNullValue());
    EXPECT_EQ(Text(array[3]), "after");
}

TEST(CmpiTestBrokerTest, ArrayInArgsSharesElements) {
    CmpiArray array(1, CMPI_string);
    CmpiArgs args;
    args.setArg("List", CmpiData(array));
    array[0] = CmpiData(CmpiString("late"));
    const CmpiArray read = args.getArg("List");
    EXPECT_EQ(read.size(), 1u);
    EXPECT_EQ(Text(read[0]), "late");
}

TEST(CmpiTestBrokerTest, ArrayIndexOutOfRangeIsNoSuchProperty) {
    CmpiArray array(2, CMPI_string);
    for (int index : {2, 3}) {
        EXPECT_EQ(StatusOf([&] { static_cast<CmpiString>(array[index]); }),
                  CMPI_RC_ERR_NO_SUCH_PROPERTY)
            << "read at " << index;
        EXPECT_EQ(StatusOf([&] { array[index] = CmpiData(CmpiString("x")); }),
                  CMPI_RC_ERR_NO_SUCH_PROPERTY)
            << "write at " << index;
    }
}

TEST(CmpiTestBrokerTest, ArrayRefusesElementsOfAnotherType) {
    CmpiArray strings(1, CMPI_string);
    CmpiArray numbers(1, CMPI_uint32);
    numbers[0] = CmpiData(CMPIUint32{3});
    EXPECT_EQ(static_cast<CMPIUint32>(numbers[0]), 3u);
    EXPECT_EQ(StatusOf([&] { strings[0] = CmpiData(CMPIUint32{3}); }), CMPI_RC_ERR_TYPE_MISMATCH);
    // The classes compare the types themselves: CMPI_chars is not a string.
    EXPECT_EQ(StatusOf([&] { strings[0] = CmpiData("x"); }), CMPI_RC_ERR_TYPE_MISMATCH);
    EXPECT_EQ(StatusOf([&] { static_cast<CmpiString>(numbers[0]); }), CMPI_RC_ERR_TYPE_MISMATCH);
}

TEST(CmpiTestBrokerTest, StatusCarriesCodeAndMessage) {
    CmpiStatus withMessage(CMPI_RC_ERR_FAILED, "no pool");
    EXPECT_EQ(withMessage.rc(), CMPI_RC_ERR_FAILED);
    EXPECT_STREQ(withMessage.msg(), "no pool");
    CmpiStatus withoutMessage(CMPI_RC_ERR_NOT_FOUND);
    EXPECT_EQ(withoutMessage.rc(), CMPI_RC_ERR_NOT_FOUND);
    EXPECT_EQ(withoutMessage.msg(), nullptr);
}

TEST(CmpiTestBrokerTest, NullNameIsInvalidParameter) {
    CmpiObjectPath path("root/zarn", "C");
    CmpiArgs args;
    EXPECT_EQ(StatusOf([&] { path.getKey(nullptr); }), CMPI_RC_ERR_INVALID_PARAMETER);
    EXPECT_EQ(StatusOf([&] { path.setKey(nullptr, CmpiData("x")); }),
              CMPI_RC_ERR_INVALID_PARAMETER);
    EXPECT_EQ(StatusOf([&] { args.getArg(nullptr); }), CMPI_RC_ERR_INVALID_PARAMETER);
}

}  // namespace
