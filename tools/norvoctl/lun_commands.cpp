// lun create|resize|delete|map|unmap: the client's LUN operations, each
// change read back.

#include "format.h"
#include "show_sections.h"
#include "write_support.h"

namespace zarn::norvoctl {

namespace {

// A LUN as read after a change.
norvo::LunInfo ReadBack(norvo::Norvo& client, uint32_t lunIndex) {
    // Creating, resizing and mapping end with this read, so their reports show what the NAS now
    // holds rather than what was asked for.
    return Attempt("reading LUN " + std::to_string(lunIndex) + " back",
                   [&] { return client.GetLunInfo(lunIndex); });
}

// The table takes pointers, which need to live only for this call, since the result is a finished
// string.
std::string OneLun(const norvo::LunInfo& lun) {
    return LunTable({&lun});
}

// Maps or unmaps; both report the LUN's targets before and after.
Result ChangeMapping(Session& session, const Arguments& args, bool map) {
    const dorvi::Nas& nas = session.Find(args.system);
    const std::string system = SystemName(nas);
    norvo::Norvo& client = session.Client(nas);
    // The LUN and the target are both looked up before the write, so the mapping call gets indexes
    // read from this NAS, not the user's text.
    const norvo::LunInfo before = FindLun(client, args.lun, system);
    const norvo::IscsiInfo iscsi =
        Attempt("reading the iSCSI targets of " + system, [&] { return client.GetIscsiAllInfo(); });
    const norvo::TargetInfo& target = FindTarget(iscsi, args.target, system);
    // The mapping calls are given signed indexes, while ReadBack takes an unsigned one and is
    // therefore passed before.lunIndex itself. An index above 2147483647 would not keep its value
    // in the cast.
    const auto lunIndex = static_cast<int32_t>(before.lunIndex);
    const auto targetIndex = static_cast<int32_t>(target.targetIndex);
    // Shared by the failure text and the report, which put their own verb in front: "mapping A to
    // B" for the attempt, "mapped A to B" for the result, with "from" when unmapping.
    const std::string what = Describe(before) + (map ? " to " : " from ") + Describe(target);
    AttemptWrite((map ? "mapping " : "unmapping ") + what, [&] {
        if (map) {
            client.MapLunToTarget(lunIndex, targetIndex);
        } else {
            client.UnmapLunFromTarget(lunIndex, targetIndex);
        }
    });
    // Only the LUN is read again. Its own target list shows the change, so the iSCSI configuration
    // is not fetched a second time.
    const norvo::LunInfo after = ReadBack(client, before.lunIndex);
    return Changed(system,
                   (map ? "mapped " : "unmapped ") + what + ": its targets " +
                       Join(before.lunTargetList) + " -> " + Join(after.lunTargetList),
                   ToJson(before), ToJson(after), OneLun(after));
}

}  // namespace

Result CreateLun(Session& session, const Arguments& args) {
    const dorvi::Nas& nas = session.Find(args.system);
    const std::string system = SystemName(nas);
    norvo::Norvo& client = session.Client(nas);
    norvo::LunInfo request;
    request.lunName = args.name;
    // The file argument decides both fields: without it the type is 0 and the path is empty, with
    // it the type is 1 and the path is the file. The pool is sent in either case.
    request.lunType = args.file.empty() ? 0 : 1;
    request.lunPath = args.file;
    request.poolID = args.pool;
    request.isThinProvision = args.thin;
    // A size must have been given: value() on an empty optional throws, which here happens before
    // anything is written.
    request.lunCapacity = args.size.value();
    // This goes out with the request only; the report cannot confirm it, because the LUN's JSON
    // leaves it out.
    request.sectorSize = args.sector;
    const uint32_t lunIndex =
        AttemptWrite("creating LUN \"" + args.name + "\" in " + args.pool + " of " + system,
                     [&] { return client.CreateLun(request); });
    // The index returned by the creation is the key for this read. Capacity, thin or thick, and
    // pool in the message come from the record read, so a size the NAS adjusted shows as adjusted.
    const norvo::LunInfo lun = ReadBack(client, lunIndex);
    return Changed(system,
                   "created " + Describe(lun) + ", " + Size(lun.lunCapacity) +
                       (lun.isThinProvision ? " thin" : " thick") + " in " + lun.poolID,
                   nullptr, ToJson(lun), OneLun(lun));
}

Result ResizeLun(Session& session, const Arguments& args) {
    const dorvi::Nas& nas = session.Find(args.system);
    const std::string system = SystemName(nas);
    norvo::Norvo& client = session.Client(nas);
    // A mutable copy, because the edit call takes a whole LUN record: everything but the capacity
    // goes back as it was read.
    norvo::LunInfo lun = FindLun(client, args.lun, system);
    // Must be saved before the next line overwrites the field, as the report needs the old size
    // twice.
    const uint64_t previous = lun.lunCapacity;
    lun.lunCapacity = args.size.value();
    AttemptWrite("resizing " + Describe(lun) + " to " + Size(lun.lunCapacity),
                 [&] { client.EditIscsiLunCapacity(lun); });
    const norvo::LunInfo after = ReadBack(client, lun.lunIndex);
    // By now lun carries the new capacity, so the old one is put back into the JSON. Growing from
    // 100 to 200 bytes, ToJson gives 200 here and the next line restores 100; the key keeps its
    // place because it already exists.
    Json before = ToJson(lun);
    before["lunCapacity"] = previous;
    return Changed(
        system,
        "resized " + Describe(after) + ": " + Size(previous) + " -> " + Size(after.lunCapacity),
        before, ToJson(after), OneLun(after));
}

Result DeleteLun(Session& session, const Arguments& args) {
    RequireYes(args, "deleting LUN " + args.lun + " of " + args.system);
    const dorvi::Nas& nas = session.Find(args.system);
    const std::string system = SystemName(nas);
    norvo::Norvo& client = session.Client(nas);
    // Read before the deletion, since the report has no other source once the LUN is gone.
    const norvo::LunInfo lun = FindLun(client, args.lun, system);
    AttemptWrite("deleting " + Describe(lun),
                 [&] { client.DeleteIscsiLun(static_cast<int32_t>(lun.lunIndex)); });
    // The mirror of a creation: the record stands as the state before, and the state after is
    // null.
    return Changed(system, "deleted " + Describe(lun) + ", " + Size(lun.lunCapacity), ToJson(lun),
                   nullptr, OneLun(lun));
}

Result MapLun(Session& session, const Arguments& args) {
    return ChangeMapping(session, args, true);
}

Result UnmapLun(Session& session, const Arguments& args) {
    return ChangeMapping(session, args, false);
}

}  // namespace zarn::norvoctl
