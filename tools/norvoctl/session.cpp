/*
 * Takes a command from a system's name to a logged-in client. Find searches the inventory, which
 * first has the data folder read from the registry, and Client logs in to the NAS found and
 * remembers the client. The destructor then releases the remembered clients, so a client must not
 * be used after its Session ends. Failures are rethrown with the step attempted and, where one
 * helps, a hint.
 */
#include "session.h"

#include <algorithm>

#include <dorvi/client_registry.h>
#include <dorvi/cmpi_utility.h>
#include <dorvi/windows_utility.h>

#include "failure.h"

namespace zarn::norvoctl {

namespace {

constexpr char kSystemPrefix[] = "ZARN:";
constexpr char kListHint[] = "norvoctl nas lists the NAS units of the inventory";

}  // namespace

std::string SystemName(const dorvi::Nas& nas) {
    return dorvi::util::GetSystemName(nas);
}

Session::~Session() {
    // The pointers are borrowed: clients are released, not deleted. Each has its own try, so one
    // failure does not skip the rest, and an exception leaving a destructor would end the program.
    for (norvo::Norvo* client : clients) {
        try {
            client->Release();
        } catch (...) {
            // The command's result stands; the service ends a registration
            // it cannot release on its own terms.
        }
    }
}

const std::string& Session::DataFolder() {
    // Read once and kept. If the read throws, folder stays empty and the next call tries again.
    if (!folder) {
        folder = Attempt(
            "reading the data folder from the registry",
            [] { return dorvi::util::GetProgramDataPath(); }, kNoSetting);
    }
    return *folder;
}

const std::list<dorvi::Nas>& Session::Inventory() {
    // The path serves the failure text only, but asking for it makes a missing registry setting
    // fail first, under its own message.
    const std::string file = DataFolder() + "/NasInfoList.xml";
    try {
        return dorvi::GetNasList();
    } catch (...) {
        Failure failure = DescribeCurrentException(kNoSetting, "reading the inventory " + file);
        if (failure.hint.empty()) {
            failure.hint = "the data folder that the registry names holds NasInfoList.xml";
        }
        throw failure;
    }
}

const dorvi::Nas& Session::Find(const std::string& system) {
    // Loaded first, so an unusable inventory fails as kNoSetting and is not mistaken for an
    // unknown system.
    const std::list<dorvi::Nas>& inventory = Inventory();
    const std::string attempted = "finding " + system + " in the inventory";
    // With position 0, rfind tests only the start: "ZARN:12" matches, "12ZARN:" does not.
    if (system.rfind(kSystemPrefix, 0) == 0) {
        try {
            return dorvi::util::GetNas(system);
        } catch (...) {
            Failure failure = DescribeCurrentException(kFailed, attempted);
            failure.hint = kListHint;
            throw failure;
        }
    }
    const auto byAddress = std::find_if(inventory.begin(), inventory.end(), [&](const auto& nas) {
        return nas.connectionInfo.MasterIP == system;
    });
    try {
        return dorvi::Nas::Get(system);
    } catch (...) {
        // The address counts only after the serial number has failed, so a serial number wins over
        // an equal MasterIP.
        if (byAddress != inventory.end()) {
            return *byAddress;
        }
        Failure failure = DescribeCurrentException(kFailed, attempted);
        failure.message += ", nor with the MasterIP = " + system;
        failure.hint = kListHint;
        throw failure;
    }
}

norvo::Norvo& Session::Client(const dorvi::Nas& nas) {
    // The lambda spells out its reference return type; a deduced one would be a value, not the
    // registry's client.
    norvo::Norvo& client =
        Attempt("logging in to " + SystemName(nas) + " at the management service (init and login)",
                [&]() -> norvo::Norvo& { return dorvi::GetNorvo(nas); });
    // A client taken twice is kept once, so the destructor releases it once.
    if (std::find(clients.begin(), clients.end(), &client) == clients.end()) {
        clients.push_back(&client);
    }
    return client;
}

}  // namespace zarn::norvoctl
