// The inventory kept from NasInfoList.xml: built on first use, rebuilt only
// when the file's last-write time changes, kept when a rebuild fails, and
// waiting for the data folder when the registry cannot give it.

#include "inventory.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <dorvi/exception.h>

#include "dorvi/test_support.h"

namespace zarn::dorvi {
namespace {

namespace fs = std::filesystem;

std::string NasElement(const std::string& modelName, const std::string& serial) {
    return "<Nas><ModelName>" + modelName +
           "</ModelName><InternalModelName>i</InternalModelName><Firmware>f</Firmware>"
           "<ControllerList><Controller><SerialNumber>" +
           serial +
           "</SerialNumber></Controller></ControllerList><MasterIP>127.0.0.1</MasterIP>"
           "<Port>8080</Port><HttpsEnabled>0</HttpsEnabled><Username>u</Username>"
           "<Password>JRARFwlU</Password></Nas>";
}

std::string Document(const std::string& nasElements) {
    return "<NasInfo><NasList>" + nasElements + "</NasList></NasInfo>";
}

std::vector<std::string> ModelNames(const std::list<Nas>& inventory) {
    std::vector<std::string> names;
    for (const Nas& nas : inventory) {
        names.push_back(nas.ModelName);
    }
    return names;
}

using Names = std::vector<std::string>;

// An inventory over a data folder of its own. Each write sets the file's
// last-write time explicitly, so that changes do not depend on the clock's
// granularity.
class InventoryTest : public ::testing::Test {
  protected:
    void Write(const std::string& contents, fs::file_time_type time) {
        testing::WriteFile(file, contents);
        fs::last_write_time(file, time);
    }

    // Replaces the file in one step, as a reader on another thread must see it.
    void Replace(const std::string& contents, fs::file_time_type time) {
        const fs::path next = folder.path / "next.xml";
        testing::WriteFile(next, contents);
        fs::last_write_time(next, time);
        // On Windows a file that a reader holds open cannot be replaced at
        // that moment: the writer tries again, as a tool that writes the
        // inventory there must.
        for (int attempt = 1;; ++attempt) {
            std::error_code error;
            fs::rename(next, file, error);
            if (!error) {
                return;
            }
            if (attempt == 1000) {
                throw fs::filesystem_error("rename", next, file, error);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    testing::TempFolder folder;
    fs::path file = folder.path / "NasInfoList.xml";
    fs::file_time_type t1 = fs::file_time_type::clock::now() - std::chrono::hours(2);
    fs::file_time_type t2 = t1 + std::chrono::hours(1);
    Inventory inventory{[this] { return folder.path.string(); }};
};

TEST_F(InventoryTest, BuildsOnFirstUseInFileOrder) {
    Write(Document(NasElement("one", "S1") + NasElement("two", "S2")), t1);
    EXPECT_EQ(ModelNames(inventory.Get()), (Names{"one", "two"}));
}

TEST_F(InventoryTest, ParsesAgainOnlyWhenTheLastWriteTimeChanges) {
    Write(Document(NasElement("one", "S1")), t1);
    ASSERT_EQ(ModelNames(inventory.Get()), (Names{"one"}));

    Write(Document(NasElement("changed", "S1")), t1);  // same time: not read
    EXPECT_EQ(ModelNames(inventory.Get()), (Names{"one"}));

    fs::last_write_time(file, t2);  // touched: read again
    EXPECT_EQ(ModelNames(inventory.Get()), (Names{"changed"}));

    Write(Document(NasElement("older", "S1")), t1);  // an earlier time counts too
    EXPECT_EQ(ModelNames(inventory.Get()), (Names{"older"}));
}

TEST_F(InventoryTest, AFailedRebuildKeepsTheRecordsAndIsRetried) {
    Write(Document(NasElement("one", "S1")), t1);
    ASSERT_EQ(ModelNames(inventory.Get()), (Names{"one"}));

    Write(Document(NasElement("two", "S2") + "<Nas/>"), t2);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            inventory.Get();
            FAIL() << "no exception";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "No such name: ModelName");
        }
    }
    Write("<NasInfo><NasList>", t2 + std::chrono::hours(1));
    EXPECT_THROW(inventory.Get(), Exception);

    Write(Document(NasElement("fixed", "S3")), t2);
    EXPECT_EQ(ModelNames(inventory.Get()), (Names{"fixed"}));
}

TEST_F(InventoryTest, AMissingFileIsTheFilesystemErrorAndKeepsTheRecords) {
    Write(Document(NasElement("one", "S1")), t1);
    const std::list<Nas>& before = inventory.Get();
    fs::remove(file);
    try {
        inventory.Get();
        FAIL() << "no exception";
    } catch (const fs::filesystem_error& e) {
        EXPECT_NE(std::string(e.what()).find("last_write_time"), std::string::npos) << e.what();
        EXPECT_EQ(e.path1(), file);
    }
    Write(Document(NasElement("changed", "S1")), t1);  // back with the same time
    EXPECT_EQ(&inventory.Get(), &before);
}

TEST_F(InventoryTest, OlderReferencesStayValidAcrossRebuilds) {
    Write(Document(NasElement("one", "S1")), t1);
    const std::list<Nas>& first = inventory.Get();
    const Nas& firstNas = first.front();

    Write(Document(NasElement("two", "S2")), t2);
    const std::list<Nas>& second = inventory.Get();

    EXPECT_NE(&first, &second);
    EXPECT_EQ(firstNas.ModelName, "one");  // stale, not dangling
    EXPECT_EQ(ModelNames(first), (Names{"one"}));
    EXPECT_EQ(ModelNames(second), (Names{"two"}));
}

TEST_F(InventoryTest, ReadersOnOtherThreadsSeeWholeInventories) {
    Write(Document(NasElement("a", "S1") + NasElement("a", "S2")), t1);
    std::atomic<bool> torn{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            for (int round = 0; round < 200; ++round) {
                try {
                    const std::list<Nas>& list = inventory.Get();
                    if (list.size() != 2 || list.front().ModelName != list.back().ModelName) {
                        torn = true;
                    }
                } catch (...) {
                    ++failures;
                }
            }
        });
    }
    for (int change = 1; change <= 20; ++change) {
        const std::string name = "n" + std::to_string(change);
        Replace(Document(NasElement(name, "S1") + NasElement(name, "S2")),
                t1 + std::chrono::seconds(change));
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_FALSE(torn);
#ifndef _WIN32
    // On Windows a replaced file is not there for a reader that opens it at
    // that moment: such a read fails as for a missing file, and the next one
    // succeeds. Elsewhere the rename is atomic.
    EXPECT_EQ(failures, 0);
#endif
    EXPECT_EQ(ModelNames(inventory.Get()), (Names{"n20", "n20"}));
}

// --- The data folder ---

TEST(InventoryFolderTest, WaitsForTheDataFolderWhileTheRegistryFails) {
    const testing::TempFolder folder;
    testing::WriteFile(folder.path / "NasInfoList.xml", Document(NasElement("one", "S1")));
    int asked = 0;
    bool registryReady = false;
    Inventory inventory([&] {
        ++asked;
        if (!registryReady) {
            throw WindowsApiException(2);
        }
        return folder.path.string();
    });
    EXPECT_EQ(asked, 1);  // at construction, which does not throw
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            inventory.Get();
            FAIL() << "no exception";
        } catch (const WindowsApiException& e) {
            EXPECT_EQ(e.errorCode, 2);
        }
    }
    EXPECT_EQ(asked, 3);
    registryReady = true;
    EXPECT_EQ(ModelNames(inventory.Get()), (Names{"one"}));
    inventory.Get();
    EXPECT_EQ(asked, 4);  // fixed once it was read
}

TEST(InventoryFolderTest, AppendsTheFileNameWithTheHostSeparator) {
    const testing::TempFolder folder;
    const fs::path data = folder.path / "data";
    fs::create_directory(data);
    testing::WriteFile(data / "NasInfoList.xml", Document(NasElement("one", "S1")));
    // A folder stored with a trailing separator still gets one more.
    Inventory inventory([&] { return data.string() + "/"; });
    EXPECT_EQ(ModelNames(inventory.Get()), (Names{"one"}));
}

}  // namespace
}  // namespace zarn::dorvi
