// The support library's shared state under many threads: the client registry
// asked for eight new addresses by 32 threads at once, and the inventory read
// by 16 threads while its file is rewritten 200 times. Each test runs in a
// process of its own (ctest runs them one by one).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <dorvi/client_registry.h>
#include <dorvi/exception.h>
#include <dorvi/nas.h>

#include "reliability/reliability_support.h"

namespace zarn::dorvi {
namespace {

namespace fs = std::filesystem;

using reliability::JoinAll;
using reliability::StartLine;

// --- Client registry ---

TEST(RegistryConcurrencyTest, ThirtyTwoThreadsOverEightAddressesInitEachOnce) {
    constexpr int kThreads = 32;
    constexpr int kAddresses = 8;
    constexpr int kRounds = 20;
    testing::FakeService service;
    std::vector<Nas> records(kAddresses);
    for (int a = 0; a < kAddresses; ++a) {
        records[a].connectionInfo.MasterIP = "concurrent-" + std::to_string(a);
        records[a].connectionInfo.Port = 8080;
        records[a].connectionInfo.Username = "admin";
        records[a].connectionInfo.Password = "JRARFwlU";
    }
    // clients[t][a]: what thread t got for address a, every round.
    std::vector<std::vector<std::set<norvo::Norvo*>>> clients(
        kThreads, std::vector<std::set<norvo::Norvo*>>(kAddresses));
    StartLine start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.Arrive();
            // Each thread walks the addresses from its own starting point.
            for (int round = 0; round < kRounds; ++round) {
                for (int step = 0; step < kAddresses; ++step) {
                    const int a = (t + step) % kAddresses;
                    clients[t][a].insert(&GetNorvo(records[a]));
                }
            }
        });
    }
    JoinAll(threads);

    std::set<norvo::Norvo*> distinct;
    for (int a = 0; a < kAddresses; ++a) {
        std::set<norvo::Norvo*> ofAddress;
        for (int t = 0; t < kThreads; ++t) {
            ofAddress.insert(clients[t][a].begin(), clients[t][a].end());
        }
        EXPECT_EQ(ofAddress.size(), 1u) << records[a].connectionInfo.MasterIP;
        distinct.insert(ofAddress.begin(), ofAddress.end());
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kAddresses));
    std::map<std::string, int> initsPerAddress;
    for (const testing::Request& init : service.Requests("zarnRemoteAPI.init")) {
        ++initsPerAddress[testing::StringParam(init, 0)];
    }
    ASSERT_EQ(initsPerAddress.size(), static_cast<size_t>(kAddresses));
    for (const auto& [address, count] : initsPerAddress) {
        EXPECT_EQ(count, 1) << address;
    }
    EXPECT_EQ(service.Requests("zarnRemoteAPI.login").size(), static_cast<size_t>(kAddresses));
}

// --- Inventory ---

constexpr int kReaders = 16;
constexpr int kRewrites = 200;
constexpr int kNasPerFile = 12;
// A reader gives up after this long, whatever happened.
constexpr auto kPatience = std::chrono::seconds(120);

// Generation g of the inventory: NAS i has the serial number S<i>, and every
// other field names g, so that a record mixed from two files shows.
std::string InventoryXml(int generation) {
    const std::string g = std::to_string(generation);
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NasInfo><NasList>\n";
    for (int i = 0; i < kNasPerFile; ++i) {
        xml << "<Nas><ModelName>gen-" << g << "</ModelName>"
            << "<InternalModelName>gen-" << g << "</InternalModelName>"
            << "<Firmware>gen-" << g << "</Firmware>"
            << "<ControllerList><Controller><SerialNumber>S" << i
            << "</SerialNumber></Controller></ControllerList>"
            << "<MasterIP>nas-" << i << ".gen-" << g << "</MasterIP>"
            << "<Port>" << g << "</Port><HttpsEnabled>false</HttpsEnabled>"
            << "<Username>user-" << i << "</Username><Password>JRARFwlU</Password></Nas>\n";
    }
    xml << "</NasList></NasInfo>\n";
    return xml.str();
}

// The generation of a record, or -1 when its fields disagree.
int GenerationOf(const Nas& nas, int index) {
    const int g = static_cast<int>(nas.connectionInfo.Port);
    const std::string gen = "gen-" + std::to_string(g);
    const bool whole = nas.ModelName == gen && nas.InternalModelName == gen &&
                       nas.Firmware == gen && nas.SerialNumber == "S" + std::to_string(index) &&
                       nas.connectionInfo.MasterIP == "nas-" + std::to_string(index) + "." + gen &&
                       nas.connectionInfo.Username == "user-" + std::to_string(index) &&
                       nas.connectionInfo.Password == "JRARFwlU";
    return whole ? g : -1;
}

// The generation of a whole inventory, or -1 when it is not one whole file.
int GenerationOf(const std::list<Nas>& inventory) {
    if (inventory.size() != static_cast<size_t>(kNasPerFile)) {
        return -1;
    }
    const int g = GenerationOf(inventory.front(), 0);
    int index = 0;
    for (const Nas& nas : inventory) {
        if (GenerationOf(nas, index++) != g) {
            return -1;
        }
    }
    return g;
}

// The test's data folder holds NasInfoList.xml; its registry file names it.
class InventoryConcurrencyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(folder);
        base = fs::file_time_type::clock::now() - std::chrono::hours(1);
        Replace(0);
    }

    // Writes generation g beside the file and renames it over the file: a
    // reader finds the old file or the new one, whole.
    void Replace(int generation) {
        const fs::path next = folder / "NasInfoList.xml.next";
        std::ofstream(next, std::ios::binary | std::ios::trunc) << InventoryXml(generation);
        fs::last_write_time(next, StampOf(generation));
        fs::rename(next, file);
    }

    // Writes generation g into the file itself, as an editor would: a reader
    // may find it empty or partly written.
    void Rewrite(int generation) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << InventoryXml(generation);
        fs::last_write_time(file, StampOf(generation));
    }

    // A time of its own for each generation, so that each one is read.
    fs::file_time_type StampOf(int generation) const {
        return base + std::chrono::seconds(generation);
    }

    // Readers call GetNasList, Nas::Get and the text output until the writer
    // is done. Each checks that every inventory it gets is one whole file,
    // never older than the one before, and that an inventory it got earlier
    // still reads the same. Errors of a partly written file are counted when
    // `partlyWrittenFiles` allows them, and fail the test otherwise.
    void ReadWhile(const std::function<void(int)>& write, bool partlyWrittenFiles) {
        std::atomic<bool> done{false};
        std::atomic<int> newest{0};
        std::atomic<long> reads{0};
        std::atomic<long> loadErrors{0};
        std::vector<std::thread> readers;
        for (int r = 0; r < kReaders; ++r) {
            readers.emplace_back([&, r] {
                const auto deadline = std::chrono::steady_clock::now() + kPatience;
                const std::list<Nas>* kept = nullptr;
                int keptGeneration = -1;
                int last = 0;
                while (!done && std::chrono::steady_clock::now() < deadline) {
                    try {
                        const std::list<Nas>& inventory = GetNasList();
                        const int g = GenerationOf(inventory);
                        ASSERT_GE(g, last) << "reader " << r;
                        last = g;
                        if (kept == nullptr || g > keptGeneration + 20) {
                            kept = &inventory;
                            keptGeneration = g;
                        }
                        ASSERT_EQ(GenerationOf(*kept), keptGeneration) << "reader " << r;
                        const int index = (r + last) % kNasPerFile;
                        const Nas& nas = Nas::Get("S" + std::to_string(index));
                        ASSERT_GE(GenerationOf(nas, index), g) << "reader " << r;
                        std::ostringstream text;
                        text << nas;
                        ASSERT_NE(text.str().find("Serial number: S" + std::to_string(index)),
                                  std::string::npos);
                        int seen = newest;
                        while (g > seen && !newest.compare_exchange_weak(seen, g)) {
                        }
                        ++reads;
                    } catch (const Exception& e) {
                        const std::string message = e.what();
                        ASSERT_TRUE(partlyWrittenFiles) << message;
                        ASSERT_TRUE(message.rfind("Failed to load the file: ", 0) == 0 ||
                                    message.rfind("No such name: ", 0) == 0 ||
                                    message == "Cannot find the serial number.")
                            << message;
                        ++loadErrors;
                    }
                }
            });
        }
        // Each generation is written once a reader has seen the one before and
        // the readers have read as often as they are many.
        for (int g = 1; g <= kRewrites; ++g) {
            const long readsBefore = reads;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while ((newest < g - 1 || reads < readsBefore + kReaders) &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::yield();
            }
            write(g);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (newest < kRewrites && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        done = true;
        JoinAll(readers);
        EXPECT_EQ(GenerationOf(GetNasList()), kRewrites);
        std::cout << kReaders << " readers, " << kRewrites << " rewrites: " << reads
                  << " checked reads, " << loadErrors << " reads of a partly written file\n";
    }

    const fs::path folder = RELIABILITY_DATA_DIR;
    const fs::path file = folder / "NasInfoList.xml";
    fs::file_time_type base;
};

// On Windows a file that a rename replaces can be missing or locked for a
// moment, so a reader may meet a load error there as well; never a mix of two
// files.
#if defined(_WIN32)
constexpr bool kReplacingCanFailARead = true;
#else
constexpr bool kReplacingCanFailARead = false;
#endif

TEST_F(InventoryConcurrencyTest, ReadersSeeWholeFilesWhileTheFileIsReplaced200Times) {
    ReadWhile([this](int g) { Replace(g); }, kReplacingCanFailARead);
}

TEST_F(InventoryConcurrencyTest, ReadersSeeWholeFilesOrLoadErrorsWhileItIsRewritten200Times) {
    ReadWhile([this](int g) { Rewrite(g); }, true);
}

}  // namespace
}  // namespace zarn::dorvi
