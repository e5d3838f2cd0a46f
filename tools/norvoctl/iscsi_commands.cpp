// acl add|delete, target create: the client's target operations, each change
// read back.

#include <dorvi/iscsi_utility.h>

#include "format.h"
#include "show_sections.h"
#include "write_support.h"

namespace zarn::norvoctl {

namespace {

// ChangeAcl calls this once before and once after its write, so both states it reports are real
// reads; the text tells the user which step failed.
norvo::IscsiInfo ReadIscsi(norvo::Norvo& client, const std::string& system) {
    return Attempt("reading the iSCSI targets of " + system,
                   [&] { return client.GetIscsiAllInfo(); });
}

// Lets the initiator in or deletes its entry; both report the access list
// before and after.
Result ChangeAcl(Session& session, const Arguments& args, bool add) {
    // Both lookups finish before the write, so a NAS or target that cannot be found stops the
    // command with nothing changed.
    const dorvi::Nas& nas = session.Find(args.system);
    const std::string system = SystemName(nas);
    norvo::Norvo& client = session.Client(nas);
    const norvo::IscsiInfo before = ReadIscsi(client, system);
    const norvo::TargetInfo& target = FindTarget(before, args.target, system);
    // The service is given the target's name, as a provider gives it.
    const std::string name = target.targetName;
    std::string change;
    if (add) {
        // An alias given on the command line wins; otherwise the helper derives one from the IQN,
        // and the report shows whichever was sent.
        const std::string alias =
            args.alias.empty() ? dorvi::util::GetInitiatorIqnAlias(args.iqn) : args.alias;
        change = "let " + args.iqn + " (alias " + alias + ") into " + Describe(target);
        AttemptWrite("letting " + args.iqn + " into " + Describe(target),
                     [&] { client.AddTargetInitByIqnWithAlias(name, args.iqn, alias); });
    } else {
        change = "deleted " + args.iqn + " from the access list of " + Describe(target);
        AttemptWrite("deleting " + args.iqn + " from the access list of " + Describe(target),
                     [&] { client.DeleteIscsiAcl(name, args.iqn); });
    }
    const norvo::IscsiInfo after = ReadIscsi(client, system);
    // Looked up by the index from the first read, not by args.target again, so that both halves of
    // the report concern the same target; index 3 is searched as "3".
    const norvo::TargetInfo& changed =
        FindTarget(after, std::to_string(target.targetIndex), system);
    // The counts are the sizes of the two lists as read, not the old size plus or minus one: a
    // write that leaves two entries as they were reports 2 -> 2.
    return Changed(system,
                   change + ": access-list entries " + std::to_string(target.targetAclList.size()) +
                       " -> " + std::to_string(changed.targetAclList.size()),
                   ToJson(target), ToJson(changed), TargetTable({&changed}));
}

}  // namespace

Result AddAcl(Session& session, const Arguments& args) {
    return ChangeAcl(session, args, true);
}

Result DeleteAcl(Session& session, const Arguments& args) {
    // The confirmation comes before the session is used, ahead of any inventory lookup or login.
    RequireYes(args, "deleting " + args.iqn + " from the access list of target " + args.target +
                         " of " + args.system);
    return ChangeAcl(session, args, false);
}

Result CreateTarget(Session& session, const Arguments& args) {
    const dorvi::Nas& nas = session.Find(args.system);
    const std::string system = SystemName(nas);
    norvo::Norvo& client = session.Client(nas);
    // When ParseController yields no value, the target is requested with NoController.
    const norvo::ControllerId owner =
        ParseController(args.owner).value_or(norvo::ControllerId::NoController);
    const norvo::TargetInfo target = AttemptWrite(
        "creating target \"" + args.name + "\" owned by " + ControllerName(owner) + " on " + system,
        [&] { return client.CreateTarget(args.name, owner, args.flag); });
    // The state before is null because there was no target yet; the state after is the record that
    // CreateTarget itself returns, with no further read.
    return Changed(system, "created " + Describe(target) + ", owner " + ControllerName(owner),
                   nullptr, ToJson(target), TargetTable({&target}));
}

}  // namespace zarn::norvoctl
