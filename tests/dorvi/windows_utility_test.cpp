// The data folder read from the registry (on other hosts through the registry
// file that stands in for it), its failure codes and log line, and the time
// stamp.

#include <dorvi/windows_utility.h>

#include <cctype>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dorvi/product_key.h"
#include "dorvi/test_support.h"
#include "host_api.h"
#include "windows_utility_internal.h"

namespace zarn::dorvi {
namespace {

using testing::LogCapture;
using testing::ProductKey;
using testing::ScopedEnv;
using testing::TempFolder;

// The code of the WindowsApiException that GetProgramDataPath throws, after
// checking the one error line it logs.
int32_t FailureCode(const char* what) {
    // The capture must exist before the call, or the line logged during the failing read would be
    // missed.
    const LogCapture log;
    // Stays 0 when nothing is thrown, a value that matches none of the codes the callers expect.
    int32_t code = 0;
    try {
        util::GetProgramDataPath();
        ADD_FAILURE() << what << ": no exception";
    } catch (const WindowsApiException& e) {
        code = e.errorCode;
    }
    const std::vector<testing::LogLine> lines = log.Lines();
    EXPECT_EQ(lines.size(), 1u) << what;
    // EXPECT_EQ records a failure and goes on, so without this check an empty log would be
    // indexed.
    if (!lines.empty()) {
        EXPECT_EQ(lines[0].severity, google::GLOG_ERROR) << what;
        EXPECT_EQ(lines[0].message, std::to_string(code)) << what;
        EXPECT_EQ(lines[0].fullFileName, "libs/DorviUtility/windows_utility.cpp") << what;
    }
    return code;
}

// GoogleTest builds a new fixture object for each test, so no two tests share one ProductKey
// object.
class ProgramDataPathTest : public ::testing::Test {
  protected:
    ProductKey key;
};

TEST_F(ProgramDataPathTest, ReturnsTheFolderExactlyAsStored) {
    // The first two differ by the final backslash alone: the separator is neither added nor
    // removed. 255 characters and the terminating NUL make 256 bytes, the longest value that is
    // read; one character more gives 234 in the failure table below.
    const std::vector<std::string> folders = {"C:\\ProgramData\\ZARN\\", "C:\\ProgramData\\ZARN",
                                              "/var/lib/zarn", "", std::string(255, 'd')};
    for (const std::string& folderName : folders) {
        key.SetString("ProgramData", folderName);
        EXPECT_EQ(util::GetProgramDataPath(), folderName);
    }
}

TEST_F(ProgramDataPathTest, ValueNamesMatchWithoutRegardToCase) {
    // The other tests write the same value as ProgramData, and the library finds it under either
    // spelling.
    key.SetString("PROGRAMDATA", "C:\\Data");
    EXPECT_EQ(util::GetProgramDataPath(), "C:\\Data");
}

TEST_F(ProgramDataPathTest, LogsTheCodeOfAFailedReadAndThrowsIt) {
    // A missing key and a missing value give the same code, so a caller cannot tell them apart.
    // The binary row would pass as the text "/" with its NUL, so it is the type that gets it
    // refused; the explicit length 2 keeps that NUL in the std::string.
    const struct {
        const char* what;
        std::function<void(ProductKey&)> write;
        int32_t code;
    } rows[] = {
        {"no product key", [](ProductKey&) {}, 2},
        {"no value", [](ProductKey& k) { k.SetString("PasswordKey", "k"); }, 2},
        {"256 characters", [](ProductKey& k) { k.SetString("ProgramData", std::string(256, 'd')); },
         234},
        {"a number", [](ProductKey& k) { k.SetNumber("ProgramData", 1); }, 1630},
        {"binary data", [](ProductKey& k) { k.SetBinary("ProgramData", std::string("/\0", 2)); },
         1630},
    };
    for (const auto& row : rows) {
        // One key object serves the whole table, so what the previous row wrote has to go first;
        // otherwise "no value" could still find a ProgramData.
        key.RemoveKey();
        row.write(key);
        EXPECT_EQ(FailureCode(row.what), row.code) << row.what;
    }
}

TEST_F(ProgramDataPathTest, ARemovedValueIsMissingAgain) {
    key.SetString("ProgramData", "C:\\Data");
    // Proves that the value was readable; without that, the 2 after the removal would show
    // nothing.
    ASSERT_EQ(util::GetProgramDataPath(), "C:\\Data");
    key.Remove("ProgramData");
    EXPECT_EQ(FailureCode("removed"), 2);
}

TEST_F(ProgramDataPathTest, SizeQueryAndShortBufferReportTheBytesNeeded) {
    key.SetString("ProgramData", "abcd");
    const uint32_t flags = host::kRrfRtRegSz | host::kRrfSubkeyWow6464Key;
    uint32_t size = 0;
    // With a null buffer the call succeeds and just reports the size: four characters and the NUL
    // make 5.
    EXPECT_EQ(host::GetRegistryValue(host::kProductKey, "ProgramData", flags, nullptr, &size), 0);
    EXPECT_EQ(size, 5u);
    char buffer[4] = {};
    // size goes in as the capacity and comes out as the bytes needed. It still holds 5 from the
    // query, which would claim one byte more than the buffer has.
    size = sizeof buffer;
    EXPECT_EQ(host::GetRegistryValue(host::kProductKey, "ProgramData", flags, buffer, &size), 234);
    EXPECT_EQ(size, 5u);
}

#ifndef _WIN32
// --- The registry file of other hosts ---

class RegistryFileTest : public ::testing::Test {
  protected:
    // The order of these members matters: registryFile is built from folder, and env from
    // registryFile. They are destroyed in reverse, so env ends before the folder does.
    TempFolder folder;
    std::string registryFile = (folder.path / "registry.reg").string();
    ScopedEnv env{host::kRegistryFileVariable, registryFile};
};

TEST_F(RegistryFileTest, AMissingFileAFolderAndAnotherKeyAreAllNotFound) {
    // Runs before WriteFile, while the variable names a file that does not exist yet.
    EXPECT_EQ(FailureCode("no registry file"), 2);
    // The value has the right name but stands under another key, so a search by value name alone
    // would wrongly find it.
    testing::WriteFile(
        registryFile,
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\OTHER]\n"
        "\"ProgramData\"=\"C:\\\\Data\"\n");
    EXPECT_EQ(FailureCode("no product key"), 2);
    const ScopedEnv asFolder(host::kRegistryFileVariable, folder.path.string());
    EXPECT_EQ(FailureCode("a folder"), 2);
}

TEST(ProgramDataPathFileTest, ReadsAUtf16FileWithCrlf) {
    const ScopedEnv env(host::kRegistryFileVariable, DORVI_TEST_DATA_DIR "/utf16_crlf.reg");
    // The file's UTF-16 text comes back as UTF-8: C3 A4 are the two bytes of one letter. The hex
    // escape ends at the r, which is no hex digit.
    EXPECT_EQ(util::GetProgramDataPath(), "C:\\ProgramData\\Z\xC3\xA4rn");
}
#endif

TEST(WindowsApiExceptionTest, WhatIsUnknownExceptionWhateverTheCode) {
    for (const int32_t code : {0, 2, 234, 1630, -1}) {
        EXPECT_STREQ(WindowsApiException(code).what(), "Unknown exception");
    }
}

// --- Time stamp ---

host::SystemTime At(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                    uint16_t second, uint16_t milliseconds) {
    host::SystemTime time;
    time.year = year;
    time.month = month;
    // The same weekday for every date does no harm, as the expected stamps have no place for it.
    time.dayOfWeek = 3;
    time.day = day;
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    time.milliseconds = milliseconds;
    return time;
}

TEST(TimeStampTest, WritesSevenZeroPaddedGroups) {
    EXPECT_EQ(util::FormatTimeStamp(At(2020, 2, 12, 5, 3, 4, 78)), "2020021205030407");
    // The year is padded too: 999 becomes 0999, which keeps the stamp at 16 digits.
    EXPECT_EQ(util::FormatTimeStamp(At(999, 12, 31, 23, 59, 59, 999)), "0999123123595999");
}

TEST(TimeStampTest, DropsTheMillisecondsBelowHundredths) {
    const struct {
        uint16_t milliseconds;
        const char* hundredths;
    } rows[] = {{0, "00"}, {9, "00"}, {10, "01"}, {99, "09"}, {500, "50"}, {999, "99"}};
    // Position 14 follows four digits of year and five groups of two. The hundredths are cut, not
    // rounded: 99 / 10 gives 09, and 999 gives 99 where rounding would need a third digit.
    for (const auto& row : rows) {
        EXPECT_EQ(util::FormatTimeStamp(At(2024, 1, 1, 0, 0, 0, row.milliseconds)).substr(14),
                  row.hundredths)
            << row.milliseconds;
    }
}

// The stamp up to the minute, from the C library's clock.
std::string MinuteNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    // Twelve digits and the NUL take 13 of the 16 bytes.
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d%H%M", &local);
    return text;
}

TEST(TimeStampTest, GetLocalTimeReadsTheLocalClock) {
    // The stamp is taken between two readings of the clock, so if the minute turns over during the
    // test it still equals one of them.
    const std::string before = MinuteNow();
    const std::string stamp = util::GetLocalTime();
    const std::string after = MinuteNow();
    // Ends the test on a wrong length, since substr below throws when the stamp is shorter than
    // the position asked for.
    ASSERT_EQ(stamp.size(), 16u);
    for (const char c : stamp) {
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c))) << stamp;
    }
    const std::string minute = stamp.substr(0, 12);
    EXPECT_TRUE(minute == before || minute == after) << stamp;
    // 60 is allowed because C library clocks can report a leap second.
    EXPECT_LE(std::stoi(stamp.substr(12, 2)), 60) << stamp;
}

}  // namespace
}  // namespace zarn::dorvi
