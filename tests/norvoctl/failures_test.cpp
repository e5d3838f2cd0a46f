// How norvoctl fails: exit codes and the one line (JSON with --json) for
// the host's settings, the NAS named, the service and the login; a check
// that fails for one NAS of two; wrong command lines; help at every level.

#include <optional>

#include <gtest/gtest.h>

#include "norvoctl/norvoctl_support.h"

namespace zarn::norvoctl::testing {
namespace {

using nlohmann::json;
using simulator::testing::RunningSimulator;
using simulator::testing::ScratchFolder;

// Reaching the service and being refused by it happen under the same attempt, so the "service
// down" and "refused login" cases share this text and differ in message and hint.
constexpr char kLogin[] =
    "logging in to ZARN:ZN2024A0001 at the management service (init and login)";
constexpr char kServiceHint[] = "the management service is expected on 127.0.0.1:11169";
// Compared whole in both forms of the failure and in the JSON of check, so a change of wording in
// norvoctl has to be made here too.
constexpr char kLoginHint[] =
    "check the Username and the stored Password of this NAS in NasInfoList.xml";

// The replaced password is properly encoded, so the inventory still reads well and the failure
// comes at the login, where the simulator compares it.
examples::InventoryEntry WrongPasswordEntry() {
    examples::InventoryEntry entry = ExampleEntry();
    entry.storedPassword = examples::EncodePassword("not-the-nas-password");
    return entry;
}

// With position 0, rfind can match at the start of the text and nowhere else, so the rest is not
// searched. An empty start matches any text, which the cases use for what they leave open.
bool StartsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

// The sizes are compared first: with an end longer than the text the subtraction would wrap
// around, and compare would throw std::out_of_range instead of giving false.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Runs each command twice against the same host, as text and with --json, and expects the same
// exit code, attempt, message and hint from both. Exit code 3 stands for a fault in the host's own
// settings (registry or inventory), 1 for an unknown NAS, an unreachable service or a refused
// login.
TEST(NorvoctlFailureTest, EachFailureIsOneLineWithItsExitCode) {
    enum Setting { kNoRegistry, kNoInventory, kExample, kWrongPassword };
    const struct {
        const char* name;
        Setting setting;
        // Whether a simulator runs during the case; false makes the login fail for want of a
        // service.
        bool service;
        std::vector<std::string> args;
        int exitCode;
        std::string attempted;  // the start of the line, after "norvoctl: "
        std::string message;    // the start of the library's text, when it is ours to know
        std::string hint;
    } cases[] = {
        {"no registry setting",
         kNoRegistry,
         true,
         {"nas"},
         3,
         "reading the data folder from the registry",
         "the registry gives no data folder (error 2)",
         "set ZARN_REGISTRY_FILE to a registry file whose \"ProgramData\" names the data folder "
         "(default /etc/zarn/registry.reg)"},
        {"no inventory",
         kNoInventory,
         true,
         {"check"},
         3,
         "reading the inventory ",
         "",
         "the data folder that the registry names holds NasInfoList.xml"},
        {"unknown SYSTEM",
         kExample,
         true,
         {"show", "ZN404", "luns"},
         1,
         "finding ZN404 in the inventory",
         "Cannot find any NAS with the serial number = ZN404, nor with the MasterIP = ZN404",
         "norvoctl nas lists the NAS units of the inventory"},
        {"unknown system name",
         kExample,
         true,
         {"lun", "delete", "ZARN:ZN404", "3", "--yes"},
         1,
         "finding ZARN:ZN404 in the inventory",
         "Cannot find any NAS with the serial number = ZN404",
         "norvoctl nas lists the NAS units of the inventory"},
        {"service down", kExample, false, {"show", kSerial, "luns"}, 1, kLogin, "", kServiceHint},
        {"refused login",
         kWrongPassword,
         true,
         {"show", kSerial, "luns"},
         1,
         kLogin,
         "zarnRemoteAPI.login FAILED: Login refused",
         kLoginHint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Optional, so that a simulator is started just for the cases that want one. It lives to
        // the end of the loop's body, which keeps it up for both runs and stops it before the next
        // case.
        std::optional<RunningSimulator> simulator;
        if (c.service) {
            simulator.emplace();
        }
        // Nothing is written into this folder, so absent.reg in it names a file that does not
        // exist.
        const ScratchFolder scratch;
        // For kNoRegistry a complete host is built as well, but its registry file is not used: the
        // lambda below passes the absent path instead.
        const Host host =
            c.setting == kNoInventory
                ? Host::WithoutInventory()
                : Host({c.setting == kWrongPassword ? WrongPasswordEntry() : ExampleEntry()});
        // Calls RunNorvoctl rather than the host itself, because the host would put its own
        // registry file in the environment.
        const auto norvoctl = [&](std::vector<std::string> args) {
            const std::string registry =
                c.setting == kNoRegistry ? scratch.Path("absent.reg") : host.RegistryFile();
            return RunNorvoctl(args, {"ZARN_REGISTRY_FILE=" + registry});
        };

        const Outcome text = norvoctl(c.args);
        EXPECT_EQ(text.exitCode, c.exitCode);
        // A failure leaves stdout empty, so a script that reads it gets no half result.
        EXPECT_EQ(text.out, "");
        // For ZN404 the line starts with "norvoctl: finding ZN404 in the inventory", goes on with
        // ": Cannot find any NAS with the serial number = ZN404" and ends with "; hint: norvoctl
        // nas lists the NAS units of the inventory".
        const std::string line = text.LastErrorLine();
        EXPECT_TRUE(StartsWith(line, "norvoctl: " + c.attempted)) << line;
        if (!c.message.empty()) {
            EXPECT_NE(line.find(": " + c.message), std::string::npos) << line;
        }
        EXPECT_TRUE(EndsWith(line, "; hint: " + c.hint)) << line;

        // The case is const, so the option is added to a copy.
        std::vector<std::string> args = c.args;
        args.push_back("--json");
        const Outcome run = norvoctl(args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, "");
        // The parse throws when the last line is not one JSON document, which fails the test as
        // well.
        const json error = json::parse(run.LastErrorLine())["error"];
        EXPECT_EQ(error["exitCode"], c.exitCode);
        EXPECT_TRUE(StartsWith(error["attempted"], c.attempted)) << error;
        if (!c.message.empty()) {
            EXPECT_TRUE(StartsWith(error["message"], c.message)) << error;
        }
        // In JSON the hint has a field of its own and is compared whole, while the attempt and the
        // message are compared by their start, since details may follow.
        EXPECT_EQ(error["hint"], c.hint);
    }
}

// Two units in one inventory, both checked against the one simulator: the example logs in, the
// other is refused. The good one must still be reported, and the single failure decides the exit
// code.
TEST(NorvoctlFailureTest, CheckReportsEachNasAndFailsWhenOneFails) {
    RunningSimulator simulator;
    // Serial and address must differ from the example's: the system name comes from the serial,
    // and the last two commands pick one unit by its address or its serial.
    examples::InventoryEntry refused = WrongPasswordEntry();
    refused.controllerSerials = {"ZN2024B0002"};
    refused.masterIP = "198.51.100.7";
    const Host host({ExampleEntry(), refused});

    const Outcome text = host({"check"});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_NE(text.out.find("  ZARN:ZN2024A0001  192.0.2.10    OK  "), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("  ZARN:ZN2024B0002  198.51.100.7  FAILED  "), std::string::npos)
        << text.out;
    // The reason belongs to the report and is therefore looked for on stdout, unlike the single
    // error line of the other commands on stderr.
    EXPECT_NE(text.out.find("logging in to ZARN:ZN2024B0002 at the management service (init and "
                            "login): zarnRemoteAPI.login FAILED: Login refused: "),
              std::string::npos)
        << text.out;

    const Outcome run = host({"check", "--json"});
    EXPECT_EQ(run.exitCode, 1);
    const json document = run.Document();
    EXPECT_EQ(document["ok"], false);
    EXPECT_EQ(Find(document["checks"], "systemName", "ZARN:ZN2024A0001")["result"], "OK");
    const json failed = Find(document["checks"], "systemName", "ZARN:ZN2024B0002");
    EXPECT_EQ(failed["result"], "FAILED");
    EXPECT_EQ(failed["error"]["exception"]["method"], "zarnRemoteAPI.login");
    EXPECT_EQ(failed["error"]["hint"], kLoginHint);
    // Naming a unit limits the check to it, so the refused one gives 1 alone and has no effect on
    // the exit code of the good one.
    EXPECT_EQ(host({"check", "198.51.100.7"}).exitCode, 1);
    EXPECT_EQ(host({"check", "ZN2024A0001"}).exitCode, 0);
}

// No simulator is started: a command that got as far as the login would exit with 1, so the
// expected 2 also shows that the arguments are refused before that.
TEST(NorvoctlFailureTest, AWrongCommandLineExitsTwoAndPointsToTheHelp) {
    const Host host;
    const struct {
        std::vector<std::string> args;
        std::string piece;  // of the parser's text
        // The command whose help the hint names is the deepest one recognised: "lun create" for a
        // bad size, plain norvoctl when the subcommand is missing or unknown.
        std::string help;
    } cases[] = {
        {{}, "subcommand", "norvoctl"},
        {{"frobnicate"}, "subcommand", "norvoctl"},
        {{"show", kSerial}, "WHAT", "norvoctl show"},
        {{"show", kSerial, "everything"}, "everything", "norvoctl show"},
        {{"lun", "create", kSerial, "x", "--pool", "P1", "--size", "ten"},
         "not a size: ten",
         "norvoctl lun create"},
        {{"lun", "create", kSerial, "x", "--pool", "P1", "--size", "1", "--sector", "1000"},
         "1000",
         "norvoctl lun create"},
        {{"target", "create", kSerial, "t", "--owner", "SCC"}, "SCC", "norvoctl target create"},
    };
    for (const auto& c : cases) {
        // With empty args the JSON round still runs "norvoctl --json", which lacks a subcommand
        // just the same.
        for (const bool asJson : {false, true}) {
            std::vector<std::string> args = c.args;
            if (asJson) {
                args.push_back("--json");
            }
            const Outcome run = host(args);
            EXPECT_EQ(run.exitCode, 2) << c.piece;
            EXPECT_EQ(run.out, "");
            const std::string line = run.LastErrorLine();
            const std::string hint = "see " + c.help + " --help";
            if (asJson) {
                const json error = json::parse(line)["error"];
                EXPECT_EQ(error["attempted"], "reading the command line");
                EXPECT_NE(error["message"].get<std::string>().find(c.piece), std::string::npos);
                EXPECT_EQ(error["hint"], hint);
            } else {
                EXPECT_TRUE(StartsWith(line, "norvoctl: reading the command line: ")) << line;
                EXPECT_NE(line.find(c.piece), std::string::npos) << line;
                EXPECT_TRUE(EndsWith(line, "; hint: " + hint)) << line;
            }
        }
    }
}

TEST(NorvoctlFailureTest, HelpAtEveryLevel) {
    const Host host;
    // The empty text stands for norvoctl without a subcommand.
    for (const std::string command :
         {"", "nas", "check", "show", "lun", "lun create", "lun resize", "lun delete", "lun map",
          "lun unmap", "acl", "acl add", "acl delete", "target", "target create", "pool",
          "pool create", "pool remove"}) {
        std::vector<std::string> args;
        // Splits at spaces: "lun create" gives "lun" from 0 to 3, then "create" from 4 to 10, and
        // start becomes 11, which ends the loop. The min turns npos into the text's size; without
        // it end + 1 would wrap to 0 and the loop would begin again. The empty command adds no
        // word.
        for (size_t start = 0; start < command.size();) {
            const size_t end = std::min(command.find(' ', start), command.size());
            args.push_back(command.substr(start, end - start));
            start = end + 1;
        }
        args.push_back("--help");
        const Outcome run = host(args);
        EXPECT_EQ(run.exitCode, 0) << command;
        // The space at the end keeps a longer word that begins like the command from matching.
        const std::string usage = "Usage: norvoctl" + (command.empty() ? "" : " " + command) + " ";
        EXPECT_NE(run.out.find(usage), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Exit codes: 0 done; 1 "), std::string::npos) << run.out;
    }
}

}  // namespace
}  // namespace zarn::norvoctl::testing
