// The CMPI layer behaves as a CIM object manager does towards a provider:
// these are the behaviours the support library and provider tests rely on.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CmpiArgs.h"
#include "CmpiArray.h"
#include "CmpiData.h"
#include "CmpiObjectPath.h"
#include "CmpiStatus.h"
#include "CmpiString.h"
#include "cmpidt.h"

namespace {

// The return code of the CmpiStatus that f throws, or -1 when it throws none.
template <typename F>
int ThrownRc(F f) {
    // Catches CmpiStatus alone; any other exception passes through and fails the calling test.
    try {
        f();
    } catch (const CmpiStatus& status) {
        return status.rc();
    }
    // Lies outside the codes compared here, so "nothing thrown" cannot be mistaken for a thrown
    // CMPI_RC_OK, which is 0.
    return -1;
}

// Building a std::string from a null pointer is undefined, so a string without characters gets a
// visible marker instead.
std::string Text(const CmpiString& s) {
    return s.charPtr() != nullptr ? s.charPtr() : "<null>";
}

TEST(CmpiLayerTest, StandardCodes) {
    EXPECT_EQ(CMPI_RC_OK, 0);
    EXPECT_EQ(CMPI_RC_ERR_FAILED, 1);
    EXPECT_EQ(CMPI_RC_ERR_NOT_FOUND, 6);
    EXPECT_EQ(CMPI_RC_ERR_NO_SUCH_PROPERTY, 12);
    EXPECT_EQ(CMPI_RC_ERR_TYPE_MISMATCH, 13);
    EXPECT_EQ(CMPI_string, 0x1006);
    // The array type is the element type with the bit 0x2000 added: 0x1006 + 0x2000 = 0x3006.
    EXPECT_EQ(CMPI_stringA, 0x3006);
    EXPECT_EQ(CMPI_uint32, 18);
    EXPECT_EQ(CMPI_sint32, 34);
}

TEST(CmpiLayerTest, StringHoldsCharactersOrNothing) {
    EXPECT_EQ(CmpiString().charPtr(), nullptr);
    EXPECT_EQ(CmpiString(nullptr).charPtr(), nullptr);
    // An empty string still has characters to point to, which sets it apart from the two null
    // strings above.
    EXPECT_STREQ(CmpiString("").charPtr(), "");
    CmpiString copy = CmpiString("abc");
    EXPECT_STREQ(copy.charPtr(), "abc");
}

TEST(CmpiLayerTest, ObjectPathKeepsNamespaceClassAndKeys) {
    CmpiObjectPath path("root/zarn", "ZARN_StorageVolume");
    path.setKey("SystemName", CmpiData("ZARN:AB1234567"));
    path.setKey("DeviceID", CmpiData("7"));
    path.setKey("DeviceID", CmpiData("8"));  // replaces

    EXPECT_EQ(Text(path.getNameSpace()), "root/zarn");
    EXPECT_EQ(Text(path.getClassName()), "ZARN_StorageVolume");
    // getKey returns a CmpiData; assigning it to a CmpiString runs the conversion that throws for
    // values of other types.
    CmpiString systemName = path.getKey("SystemName");
    CmpiString deviceId = path.getKey("DeviceID");
    EXPECT_EQ(Text(systemName), "ZARN:AB1234567");
    EXPECT_EQ(Text(deviceId), "8");
}

TEST(CmpiLayerTest, CopiedPathIsIndependent) {
    CmpiObjectPath path("root/zarn", "C");
    path.setKey("K", CmpiData("one"));
    CmpiObjectPath copy = path;
    // Changes a key that both paths already have, so shared key storage would show up as "two" in
    // the original.
    copy.setKey("K", CmpiData("two"));
    EXPECT_EQ(Text(path.getKey("K")), "one");
    EXPECT_EQ(Text(copy.getKey("K")), "two");
}

TEST(CmpiLayerTest, MissingOrMiscasedKeyIsNotFound) {
    CmpiObjectPath path("root/zarn", "C");
    path.setKey("SystemName", CmpiData("x"));
    EXPECT_EQ(ThrownRc([&] { path.getKey("Missing"); }), CMPI_RC_ERR_NOT_FOUND);
    // Key names are compared with regard to case: "systemname" does not find "SystemName".
    EXPECT_EQ(ThrownRc([&] { path.getKey("systemname"); }), CMPI_RC_ERR_NOT_FOUND);
}

TEST(CmpiLayerTest, KeyStoredAsNullStringIsAStringWithoutCharacters) {
    CmpiObjectPath path("root/zarn", "C");
    path.setKey("SystemName", CmpiData(CmpiString()));
    CmpiData data = path.getKey("SystemName");
    // The value has the type string and merely lacks characters, so it converts without an
    // exception. A missing argument is different: it is a null value and refuses the conversion.
    EXPECT_FALSE(data.isNullValue());
    CmpiString s = data;
    EXPECT_EQ(s.charPtr(), nullptr);
}

TEST(CmpiLayerTest, ArgsReadBackAndMissingArgIsNullValue) {
    CmpiArgs args;
    args.setArg("ElementName", CmpiData("lun-1"));
    CmpiString name = args.getArg("ElementName");
    EXPECT_EQ(Text(name), "lun-1");

    // A missing argument is not an exception, unlike a missing key; the failure comes later, when
    // the null value is converted to a string.
    CmpiData missing = args.getArg("Size");
    EXPECT_TRUE(missing.isNullValue());
    EXPECT_EQ(ThrownRc([&] { CmpiString s = missing; }), CMPI_RC_ERR_TYPE_MISMATCH);
}

TEST(CmpiLayerTest, NonStringValuesRefuseStringConversion) {
    // One value of each kind that is not a string: null, unsigned, signed and array. Even an array
    // of strings does not convert.
    const std::vector<CmpiData> values = {
        CmpiData(),
        CmpiData(CMPIUint32{5}),
        CmpiData(CMPISint32{-5}),
        CmpiData(CmpiArray(2, CMPI_string)),
    };
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(ThrownRc([&] { CmpiString s = values[i]; }), CMPI_RC_ERR_TYPE_MISMATCH)
            << "value " << i;
    }
}

TEST(CmpiLayerTest, NumbersReadBackOnlyAsTheirOwnType) {
    // The largest 32-bit unsigned value, which would turn into -1 if it were reinterpreted as
    // signed; the conversion has to throw instead.
    CmpiData unsignedValue(CMPIUint32{4294967295u});
    CmpiData signedValue(CMPISint32{-7});
    EXPECT_EQ(static_cast<CMPIUint32>(unsignedValue), 4294967295u);
    EXPECT_EQ(static_cast<CMPISint32>(signedValue), -7);
    EXPECT_EQ(ThrownRc([&] { static_cast<CMPISint32>(unsignedValue); }), CMPI_RC_ERR_TYPE_MISMATCH);
    // Digits in a string are not parsed: "5" is a string and stays one.
    EXPECT_EQ(ThrownRc([&] { static_cast<CMPIUint32>(CmpiData("5")); }), CMPI_RC_ERR_TYPE_MISMATCH);
}

TEST(CmpiLayerTest, ArrayElementsReadBackAndUnsetOnesAreNullStrings) {
    CmpiArray array(3, CMPI_string);
    array[0] = CmpiData("iqn.a:one");
    array[2] = CmpiData("iqn.a:three");
    EXPECT_EQ(array.size(), 3u);
    EXPECT_EQ(Text(array[0]), "iqn.a:one");
    // Element 1 was never set, yet reading it does not throw: it converts to a string without
    // characters.
    EXPECT_EQ(Text(array[1]), "<null>");
    EXPECT_EQ(Text(array[2]), "iqn.a:three");
}

TEST(CmpiLayerTest, ArrayInDataSharesElements) {
    CmpiArray array(1, CMPI_string);
    CmpiArgs args;
    args.setArg("List", CmpiData(array));
    // Written after the array went into the arguments. Reading "late" back from them shows that
    // CmpiData refers to the same elements and holds no copy of them.
    array[0] = CmpiData("late");
    CmpiArray read = args.getArg("List");
    EXPECT_EQ(read.size(), 1u);
    EXPECT_EQ(Text(read[0]), "late");
}

TEST(CmpiLayerTest, ArrayIndexOutOfRangeIsNoSuchProperty) {
    CmpiArray array(2, CMPI_string);
    // 2 is the first index past the end of a two-element array, 3 lies further out and -1 checks
    // the other side.
    for (int index : {2, 3, -1}) {
        EXPECT_EQ(ThrownRc([&] { CmpiString s = array[index]; }), CMPI_RC_ERR_NO_SUCH_PROPERTY)
            << "read at " << index;
        // Writing does not grow the array; it fails with the same code as reading.
        EXPECT_EQ(ThrownRc([&] { array[index] = CmpiData("x"); }), CMPI_RC_ERR_NO_SUCH_PROPERTY)
            << "write at " << index;
    }
}

TEST(CmpiLayerTest, ArrayRefusesElementsOfAnotherType) {
    CmpiArray strings(1, CMPI_string);
    CmpiArray numbers(1, CMPI_uint32);
    // Setting the element first makes sure that the failed string conversion below is due to its
    // number type, not to an unset element.
    numbers[0] = CmpiData(CMPIUint32{3});
    // The element type is fixed when the array is created, and an assignment of another type is
    // refused, not converted.
    EXPECT_EQ(ThrownRc([&] { strings[0] = CmpiData(CMPIUint32{3}); }), CMPI_RC_ERR_TYPE_MISMATCH);
    EXPECT_EQ(ThrownRc([&] { CmpiString s = numbers[0]; }), CMPI_RC_ERR_TYPE_MISMATCH);
    EXPECT_EQ(ThrownRc([&] { static_cast<CmpiArray>(CmpiData("x")); }), CMPI_RC_ERR_TYPE_MISMATCH);
}

TEST(CmpiLayerTest, StatusCarriesCodeAndMessage) {
    struct Row {
        CmpiStatus status;
        CMPIrc rc;
        std::string msg;
    };
    // The message reads as empty both when it is left out and when it is given as a null pointer,
    // so callers can use msg() without a null check.
    std::vector<Row> rows = {
        {CmpiStatus(CMPI_RC_OK), CMPI_RC_OK, ""},
        {CmpiStatus(CMPI_RC_ERR_NOT_FOUND), CMPI_RC_ERR_NOT_FOUND, ""},
        {CmpiStatus(CMPI_RC_ERR_FAILED, "no pool"), CMPI_RC_ERR_FAILED, "no pool"},
        {CmpiStatus(CMPI_RC_ERR_FAILED, nullptr), CMPI_RC_ERR_FAILED, ""},
    };
    for (Row& row : rows) {
        EXPECT_EQ(row.status.rc(), row.rc);
        EXPECT_EQ(std::string(row.status.msg()), row.msg);
    }
}

TEST(CmpiLayerTest, NullNameIsInvalidParameter) {
    CmpiObjectPath path("root/zarn", "C");
    CmpiArgs args;
    // A null name gets a code of its own, not CMPI_RC_ERR_NOT_FOUND, although the path has no keys
    // at all.
    EXPECT_EQ(ThrownRc([&] { path.getKey(nullptr); }), CMPI_RC_ERR_INVALID_PARAMETER);
    EXPECT_EQ(ThrownRc([&] { path.setKey(nullptr, CmpiData("x")); }),
              CMPI_RC_ERR_INVALID_PARAMETER);
    // getArg does throw here, while an unknown name gives it a null value to return.
    EXPECT_EQ(ThrownRc([&] { args.getArg(nullptr); }), CMPI_RC_ERR_INVALID_PARAMETER);
}

}  // namespace
