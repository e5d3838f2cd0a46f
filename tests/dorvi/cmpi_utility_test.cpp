// Text out of CMPI objects, and system names that lead to the inventory's
// NAS records (the fixture inventory under tests/dorvi/data/inventory).

#include <dorvi/cmpi_utility.h>

#include <CmpiArgs.h>
#include <CmpiArray.h>
#include <CmpiData.h>
#include <CmpiObjectPath.h>
#include <CmpiStatus.h>
#include <CmpiString.h>

#include <string>

#include <gtest/gtest.h>

#include "support/cmpi_status_of.h"

namespace zarn::dorvi {
namespace {

using zarn::testing::StatusOf;

// The message of the Exception that `read` throws; "" when it throws none.
template <typename Read>
std::string MessageOf(Read read) {
    // An exception that is not an Exception, such as a CmpiStatus, passes through here and fails
    // the calling test.
    try {
        read();
    } catch (const Exception& e) {
        return e.what();
    }
    // Each message expected below is non-empty, so a read that throws nothing fails the
    // comparison.
    return "";
}

// A new path without keys on each call, so a test sees just the keys it sets. The two names come
// back in the messages as the prefix "root/zarn:ZARN_StorageVolume".
CmpiObjectPath VolumePath() {
    return CmpiObjectPath("root/zarn", "ZARN_StorageVolume");
}

// --- Object paths ---

TEST(CmpiGetStringTest, ReadsAKeyOfThePath) {
    CmpiObjectPath path = VolumePath();
    path.setKey("DeviceID", "lun-7");
    path.setKey("Empty", "");
    // A key that is present but holds a null string reads as "", the same as an empty one; it is
    // not an error.
    path.setKey("Null", CmpiData(CmpiString()));
    EXPECT_EQ(cmpi::GetString(path, "DeviceID"), "lun-7");
    EXPECT_EQ(cmpi::GetString(path, "Empty"), "");
    EXPECT_EQ(cmpi::GetString(path, "Null"), "");
}

TEST(CmpiGetStringTest, AKeyThatCannotBeReadNamesPathKeyAndCode) {
    CmpiObjectPath path = VolumePath();
    // The key exists but holds a number, so the code is 13 (type mismatch), while the absent
    // SystemName gives 6 (not found). No number is converted to text.
    path.setKey("Number", CmpiData(CMPIUint32{7}));
    EXPECT_EQ(MessageOf([&] { cmpi::GetString(path, "SystemName"); }),
              "root/zarn:ZARN_StorageVolume: Failed to get the key 'SystemName' (rc=6)");
    EXPECT_EQ(MessageOf([&] { cmpi::GetString(path, "Number"); }),
              "root/zarn:ZARN_StorageVolume: Failed to get the key 'Number' (rc=13)");
}

TEST(CmpiGetStringTest, APathWithNullNamesStillGivesTheMessage) {
    // Null names count as empty texts in the message: "" + ":" + "" + ": Failed..." gives the two
    // colons at its start.
    const CmpiObjectPath path(nullptr, nullptr);
    EXPECT_EQ(MessageOf([&] { cmpi::GetString(path, "SystemName"); }),
              ":: Failed to get the key 'SystemName' (rc=6)");
}

TEST(CmpiGetClassNameTest, ReadsTheClassName) {
    EXPECT_EQ(cmpi::GetClassName(VolumePath()), "ZARN_StorageVolume");
    EXPECT_EQ(cmpi::GetClassName(CmpiObjectPath("root/zarn", nullptr)), "");
}

// --- Method arguments and array elements ---

TEST(CmpiGetStringTest, ReadsAnArgument) {
    CmpiArgs args;
    args.setArg("ElementName", CmpiData("volume one"));
    args.setArg("Null", CmpiData(CmpiString()));
    args.setArg("Size", CmpiData(CMPIUint32{1}));
    EXPECT_EQ(cmpi::GetString(args, "ElementName"), "volume one");
    EXPECT_EQ(cmpi::GetString(args, "Null"), "");
    // The binding's status passes through unchanged.
    EXPECT_EQ(StatusOf([&] { cmpi::GetString(args, "Missing"); }), CMPI_RC_ERR_TYPE_MISMATCH);
    // A present argument of the wrong type gives the same code as a missing one, so a caller
    // cannot tell the two apart by status. Path keys differ here: a missing one has its own code.
    EXPECT_EQ(StatusOf([&] { cmpi::GetString(args, "Size"); }), CMPI_RC_ERR_TYPE_MISMATCH);
}

TEST(CmpiGetStringTest, ReadsAnArrayElement) {
    // Valid indexes are 0 to 2. Element 1 is left unset on purpose, and index 3 is one past the
    // end.
    CmpiArray names(3, CMPI_string);
    names[0] = CmpiData(CmpiString("iqn.a"));
    names[2] = CmpiData(CmpiString("before"));
    names[2] = CmpiData(CmpiString());  // set to null: the old value stays behind
    CmpiArray numbers(2, CMPI_uint32);
    numbers[0] = CmpiData(CMPIUint32{5});
    EXPECT_EQ(cmpi::GetString(names[0]), "iqn.a");
    EXPECT_EQ(cmpi::GetString(names[1]), "");  // never set
    EXPECT_EQ(cmpi::GetString(names[2]), "");
    EXPECT_EQ(StatusOf([&] { cmpi::GetString(names[3]); }), CMPI_RC_ERR_NO_SUCH_PROPERTY);
    EXPECT_EQ(StatusOf([&] { cmpi::GetString(numbers[0]); }), CMPI_RC_ERR_TYPE_MISMATCH);
    // The element type is checked even for an element that was never set: this one is an error,
    // whereas the unset names[1] reads as "".
    EXPECT_EQ(StatusOf([&] { cmpi::GetString(numbers[1]); }), CMPI_RC_ERR_TYPE_MISMATCH);
}

// --- System names ---

TEST(SystemNameTest, IsThePrefixAndTheSerialNumber) {
    const Nas& nas = Nas::Get("CD7654321");
    EXPECT_EQ(util::GetSystemName(nas), "ZARN:CD7654321");
    // Compares addresses: the name must lead back to the same record, not to an equal copy.
    EXPECT_EQ(&util::GetNas(util::GetSystemName(nas)), &nas);
}

TEST(SystemNameTest, FindsTheFirstNasWithTheSerialNumber) {
    EXPECT_EQ(util::GetNas("ZARN:AB1234567").ModelName, "ZN-1600");
}

TEST(SystemNameTest, RejectsNamesWithoutTheExactPrefix) {
    for (const std::string name :
         {"zarn:AB1234567", " ZARN:AB1234567", "XZARN:AB1234567", "ZARN", "ZAR", "", "ZARN;AB"}) {
        // The whole name is repeated in the message, so for "" it ends right after the blank.
        EXPECT_EQ(MessageOf([&] { util::GetNas(name); }), "Malformed system name: " + name);
    }
}

TEST(SystemNameTest, AnUnknownSerialNumberIsNamedInTheMessage) {
    // The bare prefix is well formed. The serial number after it is empty, so the lookup fails and
    // not the prefix check.
    EXPECT_EQ(MessageOf([] { util::GetNas("ZARN:"); }),
              "Cannot find any NAS with the serial number = ");
    // Serial numbers are compared with case: ab1234567 does not find AB1234567.
    EXPECT_EQ(MessageOf([] { util::GetNas("ZARN:ab1234567"); }),
              "Cannot find any NAS with the serial number = ab1234567");
}

TEST(SystemNameTest, IsReadFromTheSystemNameKeyOfAPath) {
    CmpiObjectPath path = VolumePath();
    path.setKey("SystemName", "ZARN:CD7654321");
    EXPECT_EQ(&util::GetNas(path), &Nas::Get("CD7654321"));

    CmpiObjectPath nullName = VolumePath();
    nullName.setKey("SystemName", CmpiData(CmpiString()));
    // The null key reads as "", which then fails as a system name without the prefix.
    EXPECT_EQ(MessageOf([&] { util::GetNas(nullName); }), "Malformed system name: ");

    // With no key at all the error is that of reading the key, and no system name is ever checked.
    EXPECT_EQ(MessageOf([] { util::GetNas(VolumePath()); }),
              "root/zarn:ZARN_StorageVolume: Failed to get the key 'SystemName' (rc=6)");
}

}  // namespace
}  // namespace zarn::dorvi
