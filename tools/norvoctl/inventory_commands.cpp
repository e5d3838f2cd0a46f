// nas: the inventory as the support library reads it. check: one login and
// one cheap read per NAS, for monitoring scripts.

#include <chrono>
#include <cstdio>
#include <list>
#include <optional>

#include <norvo/system.h>

#include "commands.h"
#include "format.h"

namespace zarn::norvoctl {

namespace {

// "12 ms" to the millisecond; what a person compares between runs.
std::string Milliseconds(double value) {
    char text[32];
    // Rounds to the nearest whole number for the table; CheckNas puts the unrounded value into the
    // JSON document.
    std::snprintf(text, sizeof text, "%.0f ms", value);
    return text;
}

// Logs in to the NAS and reads its identity, which must be the inventory's.
void CheckOne(Session& session, const dorvi::Nas& nas) {
    norvo::Norvo& client = session.Client(nas);
    // Attempt turns a library exception into a Failure, the one type CheckNas catches for a single
    // NAS. Another type would end the check of the remaining units too.
    const norvo::SystemInfo system = Attempt("reading the system identity of " + SystemName(nas),
                                             [&] { return client.GetSystemInfo(); });
    // A login alone does not show which unit answered: a MasterIP that leads to another working
    // NAS would otherwise count as OK.
    if (system.serialNumber != nas.SerialNumber) {
        throw Failure(
            kFailed, "comparing " + SystemName(nas) + " with the NAS at its MasterIP",
            "the NAS reports the serial number " + system.serialNumber,
            "the inventory's MasterIP " + nas.connectionInfo.MasterIP + " may name another NAS");
    }
}

}  // namespace

Result ListNas(Session& session, const Arguments&) {
    const std::list<dorvi::Nas>& inventory = session.Inventory();
    Result result;
    result.document["dataFolder"] = session.DataFolder();
    result.document["NasList"] = ToJsonList(inventory);

    Table table({"SYSTEM", "SERIAL", "MODEL", "FIRMWARE", "MASTERIP", "PORT", "PROTOCOL", "USER"});
    for (const dorvi::Nas& nas : inventory) {
        const dorvi::NasConnectionInfo& connection = nas.connectionInfo;
        table.Add({SystemName(nas), nas.SerialNumber, nas.ModelName, nas.Firmware,
                   connection.MasterIP, std::to_string(connection.Port),
                   connection.HttpsEnabled ? "https" : "http", connection.Username});
    }
    result.text = "The inventory in " + session.DataFolder() + " lists " +
                  std::to_string(inventory.size()) +
                  (inventory.size() == 1 ? " NAS\n" : " NAS units\n") + table.Text();
    return result;
}

Result CheckNas(Session& session, const Arguments& args) {
    // Holds pointers into the session's inventory instead of copies, so the entries must stay in
    // place until the loop below is done.
    std::vector<const dorvi::Nas*> targets;
    if (args.systems.empty()) {
        for (const dorvi::Nas& nas : session.Inventory()) {
            targets.push_back(&nas);
        }
        // Without this a monitoring script would get exit code 0 from a check that looked at
        // nothing.
        if (targets.empty()) {
            throw Failure(kNoSetting, "checking every NAS of the inventory",
                          "the inventory in " + session.DataFolder() + " lists no NAS");
        }
    }
    for (const std::string& system : args.systems) {
        // All names are looked up before the first login, so an exception from Find ends the
        // command before any NAS is contacted. A name given twice is checked twice.
        targets.push_back(&session.Find(system));
    }

    Result result;
    result.document["checks"] = Json::array();
    Table table({"SYSTEM", "MASTERIP", "RESULT", "TIME", "ERROR"});
    for (const dorvi::Nas* nas : targets) {
        // The time covers the client setup and the read, also when they fail. steady_clock is not
        // moved by changes of the system time.
        const auto start = std::chrono::steady_clock::now();
        // Keeps the failure beyond the catch block, because the table row and the JSON entry below
        // both need it.
        std::optional<Failure> failure;
        try {
            CheckOne(session, *nas);
        } catch (const Failure& f) {
            failure = f;
        }
        const double milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        table.Add({SystemName(*nas), nas->connectionInfo.MasterIP, failure ? "FAILED" : "OK",
                   Milliseconds(milliseconds), failure ? failure->Line() : ""});
        result.document["checks"].push_back({
            {"systemName", SystemName(*nas)},
            {"MasterIP", nas->connectionInfo.MasterIP},
            {"result", failure ? "FAILED" : "OK"},
            {"milliseconds", milliseconds},
            {"error", failure ? failure->Json() : Json(nullptr)},
        });
        // One failed NAS makes the whole command exit with 1, whatever code its Failure carries,
        // but the loop goes on so that each target gets its row.
        if (failure) {
            result.exitCode = kFailed;
        }
    }
    // Has to follow the loop, since exitCode is final only then.
    result.document["ok"] = result.exitCode == kDone;
    result.text = table.Text();
    return result;
}

}  // namespace zarn::norvoctl
