// The changes of a provider, each read back the way a provider would read it:
// a LUN through the object path of a storage volume, the mapping and the
// access list through the iSCSI records. Every change is undone, and the NAS
// must then read as before.

#include <CmpiObjectPath.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <utility>

#include <dorvi/cmpi_utility.h>
#include <dorvi/iscsi_utility.h>
#include <dorvi/status_utility.h>

#include "failure.h"
#include "format.h"
#include "walk.h"

namespace zarn::examples {

namespace {

// Names the LUN on creation and is compared again in the read-back, so both sides use this one
// constant.
constexpr char kLunName[] = "provider-walk";
// 10 GiB, or 10737418240 bytes. The ull suffixes keep the product in 64 bits; it would not fit in
// 32.
constexpr uint64_t kLunSize = 10ull * 1073741824ull;
constexpr uint32_t kSectorSize = 512;
constexpr char kInitiatorIqn[] = "iqn.1998-01.com.example:provider-walk";

// What the changes touch, as a provider reads it.
struct Snapshot {
    // Keyed by index, so two reads compare equal even if the NAS lists the same LUNs in another
    // order.
    std::map<uint32_t, std::string> luns;  // lunIndex -> lunName
    std::map<std::string, uint64_t> poolFree;
    // The lists inside are vectors, so here the order of the entries counts: {1, 2} and {2, 1}
    // differ.
    std::map<uint32_t, std::vector<uint32_t>> targetLuns;
    std::map<uint32_t, std::vector<std::string>> targetAcls;
};

// Takes three separate reads, not one atomic view: a change made by someone else between them ends
// up in the result. Exceptions pass through to the Step around the call.
Snapshot ReadSnapshot(norvo::Norvo& client) {
    Snapshot snapshot;
    for (const norvo::LunInfo& lun : client.GetLunList()) {
        snapshot.luns[lun.lunIndex] = lun.lunName;
    }
    // The loop binds to a data member of the returned object, which keeps a temporary alive until
    // the loop ends. Going through an accessor that returns a reference would not.
    for (const norvo::PoolInfo& pool : client.GetEnclosure().poolList) {
        snapshot.poolFree[pool.poolID] = pool.poolFreesize;
    }
    for (const norvo::TargetInfo& target : client.GetIscsiAllInfo().targetListInfo) {
        snapshot.targetLuns[target.targetIndex] = target.mappedLunIDList;
        snapshot.targetAcls[target.targetIndex] = target.targetAclList;
    }
    return snapshot;
}

// The parts of `after` that differ from `before`; empty when none does.
std::string Differences(const Snapshot& before, const Snapshot& after) {
    std::vector<std::string> parts;
    // Map comparison covers keys and values, so an added, a missing and a renamed LUN all count as
    // a difference.
    if (before.luns != after.luns) {
        parts.push_back("the LUNs");
    }
    if (before.poolFree != after.poolFree) {
        parts.push_back("the pools' free space");
    }
    if (before.targetLuns != after.targetLuns) {
        parts.push_back("the targets' LUNs");
    }
    if (before.targetAcls != after.targetAcls) {
        parts.push_back("the access lists");
    }
    std::string text;
    for (const std::string& part : parts) {
        // The separator goes in front of a part once there is text, giving for example "the LUNs,
        // the access lists" with no trailing comma.
        text += (text.empty() ? "" : ", ") + part;
    }
    return text;
}

// Item is deduced from both arguments and they must agree, which is why a caller wraps a char
// array in std::string before passing it.
template <class Item>
bool Contains(const std::vector<Item>& items, const Item& item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

// The changes made so far. UndoAll undoes them, last first; a walk that
// fails before that leaves the rest to the destructor, which tries each and
// reports on stderr.
class Changes {
  public:
    Changes() = default;
    // A copy would hold the same undos and run them a second time. Deleting the copy operations
    // also leaves the class without a move.
    Changes(const Changes&) = delete;
    Changes& operator=(const Changes&) = delete;

    // After a complete UndoAll the list is empty and nothing happens here. Otherwise this may run
    // while an exception is unwinding the stack, so no undo may let one escape: that would end the
    // program.
    ~Changes() {
        while (!undos.empty()) {
            // Moved out before pop_back destroys the element, and popped before it runs, so an
            // undo that throws is not tried again and the loop still ends.
            auto [what, undo] = std::move(undos.back());
            undos.pop_back();
            try {
                undo();
                std::cerr << "provider_walk: undone after a failed step: " << what << "\n";
            } catch (...) {
                std::cerr << "provider_walk: not undone after a failed step: " << what << ": "
                          << DescribeCurrentException() << "\n";
            }
        }
    }

    // Call it right after the change has succeeded. Registered earlier, a failed change would be
    // undone though it never took place.
    void Made(std::string undoWhat, std::function<void()> undo) {
        undos.emplace_back(std::move(undoWhat), std::move(undo));
    }

    // Throws WalkFailure when an undo fails.
    void UndoAll() {
        // The failing entry is already off the list when Step throws, so the destructor carries on
        // with the older ones. If deleting the access-list entry fails, the unmapping and the LUN
        // deletion are still tried there.
        while (!undos.empty()) {
            auto [what, undo] = std::move(undos.back());
            undos.pop_back();
            Step(what, undo);
        }
    }

  private:
    std::vector<std::pair<std::string, std::function<void()>>> undos;
};

// A thick LUN needs an OK pool with room for it.
const norvo::PoolInfo& ChoosePool(const norvo::Enclosure& enclosure) {
    // Returns the first match in list order, as a reference into the argument, so the enclosure
    // must outlive the result.
    for (const norvo::PoolInfo& pool : enclosure.poolList) {
        // 2 is the CIM OperationalStatus value for OK. A pool with exactly kLunSize free
        // qualifies.
        if (dorvi::util::GetOperationalStatus(pool) == 2 && pool.poolFreesize >= kLunSize) {
            return pool;
        }
    }
    throw WalkFailure("choosing a pool: no pool is OK and has " + Size(kLunSize) + " free");
}

}  // namespace

void ChangeAndUndo(const std::string& systemName, norvo::Norvo& client, NasReport& report,
                   std::ostream& out) {
    const Snapshot before =
        Step("reading the NAS before the changes", [&] { return ReadSnapshot(client); });
    // Kept as a local for the whole walk because pool refers into it. Its poolFreesize therefore
    // stays the value from before the LUN was created, which the later check relies on.
    const norvo::Enclosure enclosure =
        Step("reading the pools", [&] { return client.GetEnclosure(); });
    const norvo::PoolInfo& pool = ChoosePool(enclosure);
    const norvo::IscsiInfo iscsi =
        Step("reading the iSCSI configuration", [&] { return client.GetIscsiAllInfo(); });
    // Must come before front(), which is undefined on an empty list.
    Expect(!iscsi.targetListInfo.empty(), "choosing a target: the NAS has no iSCSI target");
    const norvo::TargetInfo& target = iscsi.targetListInfo.front();
    const uint32_t targetIndex = target.targetIndex;
    const std::string targetName = target.targetName;
    const size_t exploitableBefore = dorvi::util::GetExploitableTargets(iscsi).size();
    // Declared before the first change so that it covers them all. Locals declared further down,
    // such as lunIndex, are destroyed before its destructor runs, so the undos capture them by
    // value; client outlives the function and is captured by reference.
    Changes changes;
    out << "\n  Changes\n";

    // --- A LUN, read back through the object path of its storage volume ---
    norvo::LunInfo request;
    request.lunName = kLunName;
    request.lunType = 0;
    request.poolID = pool.poolID;
    // Thick, so the read-back can expect the pool's free space to drop by the full size at once.
    request.isThinProvision = false;
    request.lunCapacity = kLunSize;
    request.sectorSize = kSectorSize;
    const std::string creating = "creating LUN " + request.lunName + " in " + pool.poolID;
    const uint32_t lunIndex = Step(creating, [&] { return client.CreateLun(request); });
    // Registered before the read-back, so a LUN that fails its checks is still deleted.
    changes.Made("deleting LUN " + std::to_string(lunIndex),
                 [&client, lunIndex] { client.DeleteIscsiLun(static_cast<int32_t>(lunIndex)); });

    CmpiObjectPath volume(kNamespace, "ZARN_StorageVolume");
    volume.setKey("SystemName", CmpiData(systemName.c_str()));
    // The key is text, so the index makes a round trip: 7 becomes "7" here and stoul turns it back
    // into 7 for FindLun.
    volume.setKey("DeviceID", CmpiData(std::to_string(lunIndex).c_str()));
    Step("reading LUN " + std::to_string(lunIndex) + " back", [&] {
        norvo::Norvo& volumeClient = dorvi::util::GetNorvo(volume);
        // Compares addresses: the object path must lead to the very client object the caller
        // passed in, not to an equal one.
        Expect(&volumeClient == &client, "the volume's object path gives another client");
        const std::vector<norvo::LunInfo> luns = volumeClient.GetLunList();
        const norvo::LunInfo& lun = dorvi::util::FindLun(
            luns, static_cast<uint32_t>(std::stoul(dorvi::cmpi::GetString(volume, "DeviceID"))));
        Expect(lun.lunName == kLunName && lun.poolID == pool.poolID &&
                   lun.lunCapacity == kLunSize && !lun.isThinProvision,
               "LUN " + std::to_string(lunIndex) + " reads back as " + lun.lunName + " in " +
                   lun.poolID + ", " + Size(lun.lunCapacity));
        const uint64_t free = volumeClient.GetPoolInfo(pool.poolID).poolFreesize;
        // Exact match: with 100 GiB free before, 90 GiB must remain, and other allocations in the
        // pool meanwhile fail the check. The unsigned subtraction cannot wrap, because ChoosePool
        // required at least kLunSize.
        Expect(free == pool.poolFreesize - kLunSize, pool.poolID + " has " + SizeInGiB(free) +
                                                         " free, not " +
                                                         SizeInGiB(pool.poolFreesize - kLunSize));
        out << "    created LUN " << lunIndex << " " << kLunName << ", " << Size(kLunSize)
            << " thick in " << pool.poolID << ": " << pool.poolID << " free "
            << SizeInGiB(pool.poolFreesize) << " -> " << SizeInGiB(free) << "\n";
    });

    // --- Its mapping to a target ---
    Step("mapping LUN " + std::to_string(lunIndex) + " to target " + targetName, [&] {
        client.MapLunToTarget(static_cast<int32_t>(lunIndex), static_cast<int32_t>(targetIndex));
    });
    // Added after the LUN's deletion and therefore undone before it, so the LUN is unmapped by the
    // time it is deleted.
    changes.Made("unmapping LUN " + std::to_string(lunIndex) + " from target " + targetName,
                 [&client, lunIndex, targetIndex] {
                     client.UnmapLunFromTarget(static_cast<int32_t>(lunIndex),
                                               static_cast<int32_t>(targetIndex));
                 });
    Step("reading the mapping back", [&] {
        const norvo::LunInfo lun = client.GetLunInfo(lunIndex);
        // The mapping is checked from both ends, first in the LUN's own target list, then in the
        // target's list of LUNs.
        Expect(Contains(lun.lunTargetList, targetIndex),
               "LUN " + std::to_string(lunIndex) + " lists the targets " + Join(lun.lunTargetList));
        const norvo::IscsiInfo now = client.GetIscsiAllInfo();
        // The pointer is copied out of a temporary map, and now stays in scope while it is used.
        // If the target has disappeared, at() throws and Step reports it.
        const norvo::TargetInfo* mapped = dorvi::util::GetTargetMap(now).at(targetIndex);
        Expect(Contains(mapped->mappedLunIDList, lunIndex),
               "target " + targetName + " lists the LUNs " + Join(mapped->mappedLunIDList));
        out << "    mapped LUN " << lunIndex << " to target " << targetIndex << " " << targetName
            << ": the LUN lists the targets " << Join(lun.lunTargetList) << ", the target the LUNs "
            << Join(mapped->mappedLunIDList) << "\n";
    });

    // --- An initiator on the target's access list, named as a provider is given it ---
    CmpiObjectPath hardwareId(kNamespace, "ZARN_StorageHardwareID");
    hardwareId.setKey("StorageID", CmpiData(kInitiatorIqn));
    // The alias is derived from the object path's StorageID key, then used both to add the
    // initiator and to look it up again.
    const std::string alias = Step("reading the initiator's alias", [&] {
        return dorvi::util::GetInitiatorIqnAlias(hardwareId, "StorageID");
    });
    Step("letting " + std::string(kInitiatorIqn) + " into target " + targetName,
         [&] { client.AddTargetInitByIqnWithAlias(targetName, kInitiatorIqn, alias); });
    changes.Made("deleting the access-list entry " + std::string(kInitiatorIqn),
                 [&client, targetName] { client.DeleteIscsiAcl(targetName, kInitiatorIqn); });
    Step("reading the access list back", [&] {
        const norvo::IscsiInfo now = client.GetIscsiAllInfo();
        const norvo::TargetInfo* allowed = dorvi::util::GetTargetMap(now).at(targetIndex);
        Expect(Contains(allowed->targetAclList, std::string(kInitiatorIqn)),
               "target " + targetName + " lists " + Join(allowed->targetAclList));
        const std::set<std::string> withAlias = dorvi::util::GetInitiatorIqnSet(client, now, alias);
        // The set must hold exactly this one initiator, so another one sharing the alias fails the
        // check as well.
        Expect(withAlias == std::set<std::string>{kInitiatorIqn},
               "the initiators with alias " + alias + " are " +
                   Join(std::vector<std::string>(withAlias.begin(), withAlias.end())));
        const size_t exploitable = dorvi::util::GetExploitableTargets(now).size();
        // Expects the new entry to add one target to the count: 2 before must become 3.
        Expect(exploitable == exploitableBefore + 1, std::to_string(exploitable) +
                                                         " exploitable targets, not " +
                                                         std::to_string(exploitableBefore + 1));
        out << "    let " << kInitiatorIqn << " (alias " << alias << ") into target " << targetName
            << ": access-list entries " << allowed->targetAclList.size() << ", exploitable targets "
            << exploitableBefore << " -> " << exploitable << "\n";
    });

    // --- Undone ---
    changes.UndoAll();
    const Snapshot after =
        Step("reading the NAS after the undo", [&] { return ReadSnapshot(client); });
    const std::string differences = Differences(before, after);
    Expect(differences.empty(), "after the undo, these differ from before: " + differences);
    out << "    undone: access-list entry deleted, LUN unmapped and deleted; the NAS reads as "
           "before\n";

    // Filled in last, so a walk that throws earlier leaves report.changes as it was.
    report.changes = {"LUN " + std::to_string(lunIndex) + " " + kLunName + " (" + Size(kLunSize) +
                          " in " + pool.poolID + ")",
                      "its mapping to target " + targetName,
                      "access-list entry " + std::string(kInitiatorIqn)};
}

}  // namespace zarn::examples
