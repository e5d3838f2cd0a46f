// createBlockBasedLunWithSector: thin (0/1), name, GiB (int), poolID, sector text -> { lunIndex }
// createFileBasedLunOnTarget:    thin (0/1), name, GiB (int), lunPath             -> { lunIndex }
// getLunInfo:           lunIndex -> the LUN beside the result members
// getLunList:           -> { lunList: [lun] }
// editIscsiLunCapacity: name, GiB (double), lunIndex, path, status, thin, "GB"
// editIscsiLunStatus:   lunIndex, lunStatus, statusFlag
// deleteIscsiLun:       lunIndex
// mapLuntoTarget, unmapLunFromTarget: lunIndex, targetIndex
//
// Thick LUNs hold their whole size in their pool's free space; thin ones
// hold none.

#include <algorithm>
#include <cmath>
#include <limits>

#include <xmlrpc-c/base.hpp>

#include "handlers.h"
#include "naming.h"
#include "refusal.h"
#include "replies.h"

namespace zarn::simulator {

namespace {

// 2^30.
constexpr uint64_t kBytesPerGiB = 1073741824;

// Refuses other numbers instead of treating them as true, so 2 is an error and not a thin LUN.
bool ThinFlag(int32_t flag) {
    if (flag != 0 && flag != 1) {
        Refuse(ResultCode::InvalidValue, "The thin-provisioning flag is 0 or 1.");
    }
    return flag == 1;
}

std::string Bytes(uint64_t bytes) {
    return std::to_string(bytes) + " bytes";
}

// Takes all of the space or none. The check comes first because the subtraction is unsigned and
// would wrap around to a huge free size. A request for exactly the free size succeeds and leaves
// 0.
void TakeSpace(Pool& pool, uint64_t bytes) {
    if (bytes > pool.poolFreesize) {
        Refuse(ResultCode::NoSpace, "Pool '" + pool.poolID + "' has " + Bytes(pool.poolFreesize) +
                                        " free; the LUN needs " + Bytes(bytes) + ".");
    }
    pool.poolFreesize -= bytes;
}

// What both kinds of creation share; `lun` holds the request.
int32_t AddLun(NasModel& nas, Lun lun, int32_t sizeInGiB) {
    const std::string nameProblem = LunNameProblem(lun.lunName);
    if (!nameProblem.empty()) {
        Refuse(ResultCode::InvalidValue, "Refused: " + nameProblem + ".");
    }
    if (nas.HasLunNamed(lun.lunName)) {
        Refuse(ResultCode::Duplicate, "A LUN named '" + lun.lunName + "' exists already.");
    }
    if (sizeInGiB < 1) {
        Refuse(ResultCode::InvalidValue, "A LUN has a size of 1 GiB or more.");
    }
    if (nas.nextLunIndex > std::numeric_limits<int32_t>::max()) {
        Refuse(ResultCode::LimitReached, "No LUN index is left.");
    }
    // Throws NotFound for an unknown pool. The reference is used further down both to take space
    // and to find the owner.
    Pool& pool = nas.FindPool(lun.poolID);
    // Computed in 64 bits, since 4 GiB is already 4294967296 bytes. The largest int32_t size stays
    // below 2^61, so the product cannot overflow.
    lun.lunCapacity = static_cast<uint64_t>(sizeInGiB) * kBytesPerGiB;
    // The last step that can refuse. It stands before the index is taken and the LUN is stored, so
    // a full pool leaves the counter and the LUN list untouched.
    if (!lun.isThinProvision) {
        TakeSpace(pool, lun.lunCapacity);
    }
    lun.lunIndex = static_cast<int32_t>(nas.nextLunIndex++);
    lun.lunNaa = LunNaa(nas.system.serialNumber, lun.lunIndex);
    // The LUN is owned by the controller of its pool, stored as that controller's position in the
    // list.
    lun.Owner = nas.OwnerNumber(pool.poolOwner);
    nas.luns.push_back(lun);
    return lun.lunIndex;
}

// Compares the text itself, so "0512" or "512 " is refused and the conversion sees just the two
// accepted spellings.
uint64_t SectorSize(const std::string& text) {
    if (text == "512" || text == "4096") {
        return std::stoull(text);
    }
    Refuse(ResultCode::InvalidValue, "The sector size is 512 or 4096 bytes, not '" + text + "'.");
}

xmlrpc_c::value CreateBlockBasedLun(Simulator& simulator, Params& p) {
    Lun lun;
    // Type 0 also keeps this LUN out of the path comparison in CreateFileBasedLun, which looks at
    // LUNs of other types.
    lun.lunType = 0;
    lun.isThinProvision = ThinFlag(p.Int());
    lun.lunName = p.String();
    const int32_t sizeInGiB = p.Int();
    lun.poolID = p.String();
    const std::string sectorText = p.String();
    p.EndWrite();
    lun.blockSize = SectorSize(sectorText);
    const int32_t lunIndex = AddLun(simulator.nas, std::move(lun), sizeInGiB);
    return Ok({{"lunIndex", xmlrpc_c::value_int(lunIndex)}});
}

xmlrpc_c::value CreateFileBasedLun(Simulator& simulator, Params& p) {
    Lun lun;
    lun.lunType = 1;
    lun.isThinProvision = ThinFlag(p.Int());
    lun.lunName = p.String();
    const int32_t sizeInGiB = p.Int();
    lun.lunPath = p.String();
    p.EndWrite();
    NasModel& nas = simulator.nas;
    // Picks the volume with the longest matching path, and refuses a path that lies in no volume.
    const Volume& volume = nas.FindVolumeHolding(lun.lunPath);
    if (lun.lunPath == volume.volPath) {
        Refuse(ResultCode::InvalidValue, "'" + lun.lunPath + "' is a volume, not a file in one.");
    }
    // Two file LUNs must not share a path. Block LUNs are skipped, as they are created without
    // one.
    if (std::any_of(nas.luns.begin(), nas.luns.end(),
                    [&](const Lun& l) { return l.lunType != 0 && l.lunPath == lun.lunPath; })) {
        Refuse(ResultCode::Duplicate, "A LUN file exists already at '" + lun.lunPath + "'.");
    }
    // The client names no pool for a file LUN. It comes from the volume, and resizing or deleting
    // the LUN later settles its space with this same pool.
    lun.poolID = volume.poolID;
    const int32_t lunIndex = AddLun(nas, std::move(lun), sizeInGiB);
    return Ok({{"lunIndex", xmlrpc_c::value_int(lunIndex)}});
}

xmlrpc_c::value GetLunInfo(Simulator& simulator, Params& p) {
    const int32_t lunIndex = p.Int();
    p.EndRead();
    return Ok(LunMembers(simulator.nas.FindLun(lunIndex)));
}

xmlrpc_c::value GetLunList(Simulator& simulator, Params& p) {
    p.EndRead();
    return Ok({{"lunList", StructArray(simulator.nas.luns, &LunMembers)}});
}

// The LUN is named by its index; the name, path, status and flag that the
// client sends along describe it as the client last saw it.
xmlrpc_c::value EditIscsiLunCapacity(Simulator& simulator, Params& p) {
    p.String();
    const double sizeInGiB = p.Double();
    const int32_t lunIndex = p.Int();
    p.String();
    p.Int();
    p.Int();
    const std::string unit = p.String();
    p.EndWrite();
    // Checked before the size is looked at, since the number means nothing in another unit.
    if (unit != "GB") {
        Refuse(ResultCode::InvalidValue, "Sizes are given in \"GB\", not in '" + unit + "'.");
    }
    // Below 2^33 GiB (2^63 bytes) every byte count fits the rounding below.
    if (!(sizeInGiB > 0.0 && sizeInGiB < 8589934592.0)) {
        Refuse(ResultCode::InvalidValue, "The new size must be more than 0 GiB.");
    }
    NasModel& nas = simulator.nas;
    Lun& lun = nas.FindLun(lunIndex);
    // Fractions of a GiB are allowed and rounded to the nearest byte: 1.5 becomes 1610612736, and
    // 0.1 (107374182.4 bytes) becomes 107374182.
    const auto bytes = static_cast<uint64_t>(std::llround(sizeInGiB * kBytesPerGiB));
    // Only the difference moves between a thick LUN and its pool: growing from 10 to 12 GiB takes
    // 2 GiB, shrinking to 8 gives 2 back. A thin LUN holds no space, so just its capacity changes.
    if (!lun.isThinProvision) {
        Pool& pool = nas.FindPool(lun.poolID);
        if (bytes > lun.lunCapacity) {
            // Throws when the pool is too small, before the capacity is stored, so a refused
            // growth changes neither the pool nor the LUN.
            TakeSpace(pool, bytes - lun.lunCapacity);
        } else {
            // Also covers an unchanged size, which returns 0 bytes. The branch guarantees that
            // this unsigned difference does not wrap.
            pool.poolFreesize += lun.lunCapacity - bytes;
        }
    }
    lun.lunCapacity = bytes;
    return Ok();
}

xmlrpc_c::value EditIscsiLunStatus(Simulator& simulator, Params& p) {
    const int32_t lunIndex = p.Int();
    const int32_t lunStatus = p.Int();
    // The flag is read to keep to the parameter order and then dropped; the status number is
    // stored as sent.
    p.Boolean();
    p.EndWrite();
    simulator.nas.FindLun(lunIndex).lunStatus = lunStatus;
    return Ok();
}

// Deleting a LUN also ends its mappings, and a thick one returns its space.
xmlrpc_c::value DeleteIscsiLun(Simulator& simulator, Params& p) {
    const int32_t lunIndex = p.Int();
    p.EndWrite();
    NasModel& nas = simulator.nas;
    // Refers to the element inside the list, so it must not be used once that element is erased.
    const Lun& lun = nas.FindLun(lunIndex);
    if (!lun.isThinProvision) {
        // Done before the erase, because the pool and the size are read from the LUN that is about
        // to go.
        nas.FindPool(lun.poolID).poolFreesize += lun.lunCapacity;
    }
    // The search cannot miss, as FindLun would have thrown above; that matters because erasing the
    // end iterator is undefined. The mappings are kept in the LUN's own target list and disappear
    // with it.
    nas.luns.erase(std::find_if(nas.luns.begin(), nas.luns.end(),
                                [&](const Lun& l) { return l.lunIndex == lunIndex; }));
    return Ok();
}

// The wording shared by the mapping refusals, for example "LUN 3 to target 1".
std::string Mapping(int32_t lunIndex, int32_t targetIndex) {
    return "LUN " + std::to_string(lunIndex) + " to target " + std::to_string(targetIndex);
}

xmlrpc_c::value MapLunToTarget(Simulator& simulator, Params& p) {
    const int32_t lunIndex = p.Int();
    const int32_t targetIndex = p.Int();
    p.EndWrite();
    NasModel& nas = simulator.nas;
    Lun& lun = nas.FindLun(lunIndex);
    // Called for its refusal alone: it throws when the target does not exist, so no mapping to an
    // unknown index is added.
    nas.FindTarget(targetIndex);
    auto& targets = lun.lunTargetList;
    // A LUN may be mapped to several targets, but to each of them once.
    if (std::find(targets.begin(), targets.end(), targetIndex) != targets.end()) {
        Refuse(ResultCode::Duplicate,
               "The mapping of " + Mapping(lunIndex, targetIndex) + " exists already.");
    }
    targets.push_back(targetIndex);
    return Ok();
}

xmlrpc_c::value UnmapLunFromTarget(Simulator& simulator, Params& p) {
    const int32_t lunIndex = p.Int();
    const int32_t targetIndex = p.Int();
    p.EndWrite();
    NasModel& nas = simulator.nas;
    Lun& lun = nas.FindLun(lunIndex);
    // Makes an unknown target a different refusal from a known target that this LUN is not mapped
    // to.
    nas.FindTarget(targetIndex);
    auto& targets = lun.lunTargetList;
    const auto found = std::find(targets.begin(), targets.end(), targetIndex);
    if (found == targets.end()) {
        Refuse(ResultCode::NotFound,
               "There is no mapping of " + Mapping(lunIndex, targetIndex) + ".");
    }
    targets.erase(found);
    return Ok();
}

}  // namespace

// The left-hand names are what clients call and need not match the handlers: "mapLuntoTarget" has
// a small "t", and the two creation methods have longer names than their functions.
void AddLunMethods(MethodTable& table) {
    table.push_back(
        {"zarnRemoteAPI.createBlockBasedLunWithSector", Access::LoggedIn, &CreateBlockBasedLun});
    table.push_back(
        {"zarnRemoteAPI.createFileBasedLunOnTarget", Access::LoggedIn, &CreateFileBasedLun});
    table.push_back({"zarnRemoteAPI.getLunInfo", Access::LoggedIn, &GetLunInfo});
    table.push_back({"zarnRemoteAPI.getLunList", Access::LoggedIn, &GetLunList});
    table.push_back(
        {"zarnRemoteAPI.editIscsiLunCapacity", Access::LoggedIn, &EditIscsiLunCapacity});
    table.push_back({"zarnRemoteAPI.editIscsiLunStatus", Access::LoggedIn, &EditIscsiLunStatus});
    table.push_back({"zarnRemoteAPI.deleteIscsiLun", Access::LoggedIn, &DeleteIscsiLun});
    table.push_back({"zarnRemoteAPI.mapLuntoTarget", Access::LoggedIn, &MapLunToTarget});
    table.push_back({"zarnRemoteAPI.unmapLunFromTarget", Access::LoggedIn, &UnmapLunFromTarget});
}

}  // namespace zarn::simulator
