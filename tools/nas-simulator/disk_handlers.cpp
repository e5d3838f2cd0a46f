// getDiskHealth: diskId -> { Id, Summary }
// getDriveInfo:  diskId -> { modelFamily, model, serial }

#include <xmlrpc-c/base.hpp>

#include "handlers.h"
#include "replies.h"

namespace zarn::simulator {

namespace {

using xmlrpc_c::value_int;
using xmlrpc_c::value_string;

xmlrpc_c::value GetDiskHealth(Simulator& simulator, Params& p) {
    const std::string diskId = p.String();
    p.EndRead();
    // An unknown diskId throws a NotFound refusal here, so the reply below has a real disk to
    // describe.
    const Disk& disk = simulator.nas.FindDisk(diskId);
    return Ok({{"Id", value_string(disk.hdNo)}, {"Summary", value_int(disk.healthSummary)}});
}

xmlrpc_c::value GetDriveInfo(Simulator& simulator, Params& p) {
    const std::string diskId = p.String();
    // Parameters are taken in the order the client sends them, and EndRead comes after the last
    // one, before the model is searched.
    p.EndRead();
    const Disk& disk = simulator.nas.FindDisk(diskId);
    return Ok({{"modelFamily", value_string(disk.modelFamily)},
               {"model", value_string(disk.model)},
               {"serial", value_string(disk.serial)}});
}

}  // namespace

// The handlers are local to this namespace block, so other code reaches them through these table
// entries.
void AddDiskMethods(MethodTable& table) {
    table.push_back({"zarnRemoteAPI.getDiskHealth", Access::LoggedIn, &GetDiskHealth});
    table.push_back({"zarnRemoteAPI.getDriveInfo", Access::LoggedIn, &GetDriveInfo});
}

}  // namespace zarn::simulator
