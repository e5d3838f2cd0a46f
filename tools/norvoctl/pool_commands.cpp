// pool create|remove: the client's pool operations, each change read back
// from the enclosure, where pools are read in their full form.

#include <dorvi/status_utility.h>
#include <norvo/disk.h>

#include "format.h"
#include "show_sections.h"
#include "write_support.h"

namespace zarn::norvoctl {

namespace {

// Serves two purposes, so the caller supplies the failure text: CreatePool reads its new pool
// back, RemovePool looks up the pool it is about to remove. The search runs inside Attempt too, so
// a pool that is not found is reported under the same text as a failed read.
norvo::PoolInfo ReadPool(norvo::Norvo& client, const std::string& poolID,
                         const std::string& attempted) {
    return Attempt(attempted, [&] {
        // Not const, so that the record can be moved out. The lambda's deduced return type is a
        // value, so the pool leaves before this local list is destroyed.
        std::vector<norvo::PoolInfo> pools = client.GetEnclosure().poolList;
        return std::move(dorvi::util::FindPool(pools, poolID));
    });
}

}  // namespace

Result CreatePool(Session& session, const Arguments& args) {
    const dorvi::Nas& nas = session.Find(args.system);
    const std::string system = SystemName(nas);
    norvo::Norvo& client = session.Client(nas);
    const std::string disks = Join(args.disks);
    const std::string poolID =
        AttemptWrite("creating a " + args.spec + " pool of the disks " + disks + " on " + system,
                     [&] { return client.CreatePool(args.disks, args.spec); });
    // The creation returns only the ID; the capacity in the report is known from this read alone.
    const norvo::PoolInfo pool = ReadPool(client, poolID, "reading pool " + poolID + " back");
    return Changed(system,
                   "created pool " + poolID + " (" + args.spec + " of the disks " + disks + "), " +
                       Size(pool.poolCapacity),
                   nullptr, ToJson(pool), PoolTable({&pool}));
}

Result RemovePool(Session& session, const Arguments& args) {
    RequireYes(args, "removing pool " + args.pool + " of " + args.system);
    const dorvi::Nas& nas = session.Find(args.system);
    const std::string system = SystemName(nas);
    norvo::Norvo& client = session.Client(nas);
    // Has to precede the removal: afterwards the capacity and the record for the report could no
    // longer be read.
    const norvo::PoolInfo pool =
        ReadPool(client, args.pool, "finding pool " + args.pool + " of " + system);
    AttemptWrite("removing pool " + pool.poolID + " of " + system,
                 [&] { client.RemovePool(pool.poolID); });
    return Changed(system, "removed pool " + pool.poolID + ", " + Size(pool.poolCapacity),
                   ToJson(pool), nullptr, PoolTable({&pool}));
}

}  // namespace zarn::norvoctl
