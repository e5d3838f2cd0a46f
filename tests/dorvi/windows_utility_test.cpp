// The data folder read from the registry (through the registry file of a
// non-Windows host), its failure codes and log line, and the time stamp.

#include <dorvi/windows_utility.h>

#include <cctype>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dorvi/test_support.h"
#include "host_api.h"
#include "windows_utility_internal.h"

namespace zarn::dorvi {
namespace {

using testing::LogCapture;
using testing::ScopedEnv;
using testing::TempFolder;

constexpr char kSection[] =
    "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZARN\\DORVI]\n";

// A registry file of its own for each test.
class ProgramDataPathTest : public ::testing::Test {
  protected:
    // Writes the registry file: the product key with `valueLines`.
    void WriteRegistry(const std::string& valueLines) {
        testing::WriteFile(registryFile, kSection + valueLines);
    }

    TempFolder folder;
    std::string registryFile = (folder.path / "registry.reg").string();
    ScopedEnv env{host::kRegistryFileVariable, registryFile};
};

TEST_F(ProgramDataPathTest, ReturnsTheFolderExactlyAsStored) {
    const std::vector<std::string> folders = {"C:\\ProgramData\\ZARN\\", "C:\\ProgramData\\ZARN",
                                              "/var/lib/zarn", "", std::string(255, 'd')};
    for (const std::string& folderName : folders) {
        std::string escaped;
        for (const char c : folderName) {
            escaped += c == '\\' ? "\\\\" : std::string(1, c);
        }
        WriteRegistry("\"ProgramData\"=\"" + escaped + "\"\n");
        EXPECT_EQ(util::GetProgramDataPath(), folderName);
    }
}

TEST(ProgramDataPathFileTest, ReadsAUtf16FileWithCrlf) {
    const ScopedEnv env(host::kRegistryFileVariable, DORVI_TEST_DATA_DIR "/utf16_crlf.reg");
    EXPECT_EQ(util::GetProgramDataPath(), "C:\\ProgramData\\Z\xC3\xA4rn");
}

TEST_F(ProgramDataPathTest, LogsTheCodeOfAFailedReadAndThrowsIt) {
    const struct {
        const char* what;
        std::optional<std::string> valueLines;  // none: no registry file at all
        int32_t code;
    } rows[] = {
        {"no registry file", std::nullopt, 2},
        {"no product key", std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\OTHER]\n"), 2},
        {"no value", std::string("\"PasswordKey\"=\"k\"\n"), 2},
        {"256 characters", "\"ProgramData\"=\"" + std::string(256, 'd') + "\"\n", 234},
        {"a number", std::string("\"ProgramData\"=dword:00000001\n"), 1630},
        {"binary data", std::string("\"ProgramData\"=hex:2f,00\n"), 1630},
    };
    for (const auto& row : rows) {
        std::filesystem::remove(registryFile);
        if (row.valueLines) {
            WriteRegistry(*row.valueLines);
        }
        const LogCapture log;
        try {
            util::GetProgramDataPath();
            ADD_FAILURE() << row.what << ": no exception";
        } catch (const WindowsApiException& e) {
            EXPECT_EQ(e.errorCode, row.code) << row.what;
        }
        const std::vector<testing::LogLine> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u) << row.what;
        EXPECT_EQ(lines[0].severity, google::GLOG_ERROR);
        EXPECT_EQ(lines[0].message, std::to_string(row.code));
        EXPECT_EQ(lines[0].fullFileName, "libs/DorviUtility/windows_utility.cpp");
    }
}

TEST_F(ProgramDataPathTest, ARegistryFileThatIsAFolderIsNotFound) {
    const ScopedEnv asFolder(host::kRegistryFileVariable, folder.path.string());
    try {
        util::GetProgramDataPath();
        FAIL() << "no exception";
    } catch (const WindowsApiException& e) {
        EXPECT_EQ(e.errorCode, 2);
    }
}

TEST_F(ProgramDataPathTest, SizeQueryAndShortBufferReportTheBytesNeeded) {
    WriteRegistry("\"ProgramData\"=\"abcd\"\n");
    const uint32_t flags = host::kRrfRtRegSz | host::kRrfSubkeyWow6464Key;
    uint32_t size = 0;
    EXPECT_EQ(host::GetRegistryValue(host::kProductKey, "ProgramData", flags, nullptr, &size), 0);
    EXPECT_EQ(size, 5u);
    char buffer[4] = {};
    size = sizeof buffer;
    EXPECT_EQ(host::GetRegistryValue(host::kProductKey, "ProgramData", flags, buffer, &size), 234);
    EXPECT_EQ(size, 5u);
}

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
    EXPECT_EQ(util::FormatTimeStamp(At(999, 12, 31, 23, 59, 59, 999)), "0999123123595999");
}

TEST(TimeStampTest, DropsTheMillisecondsBelowHundredths) {
    const struct {
        uint16_t milliseconds;
        const char* hundredths;
    } rows[] = {{0, "00"}, {9, "00"}, {10, "01"}, {99, "09"}, {500, "50"}, {999, "99"}};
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
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d%H%M", &local);
    return text;
}

TEST(TimeStampTest, GetLocalTimeReadsTheLocalClock) {
    const std::string before = MinuteNow();
    const std::string stamp = util::GetLocalTime();
    const std::string after = MinuteNow();
    ASSERT_EQ(stamp.size(), 16u);
    for (const char c : stamp) {
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c))) << stamp;
    }
    const std::string minute = stamp.substr(0, 12);
    EXPECT_TRUE(minute == before || minute == after) << stamp;
    EXPECT_LE(std::stoi(stamp.substr(12, 2)), 60) << stamp;
}

}  // namespace
}  // namespace zarn::dorvi
