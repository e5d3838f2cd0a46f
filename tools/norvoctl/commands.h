// The commands of norvoctl. Each takes the session and the command line's
// values and returns its result, both as text and as one JSON document;
// failures are thrown as Failure.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "failure.h"
#include "records_json.h"
#include "session.h"

namespace zarn::norvoctl {

// What the command line gave; each command reads the fields it declares.
struct Arguments {
    bool json = false;
    std::vector<std::string> systems;  // check
    std::string system;
    std::string what;    // show
    std::string lun;     // index or name
    std::string target;  // index or name
    std::string name;    // of a new LUN or target
    std::string pool;
    std::optional<uint64_t> size;  // bytes, as --size gave them
    std::string file;              // path of a file-based LUN
    uint32_t sector = 512;
    bool thin = false;
    std::string iqn;
    std::string alias;
    std::string owner = "SCA";
    bool flag = false;
    std::string spec;
    std::vector<std::string> disks;
    bool yes = false;
};

struct Result {
    Json document = Json::object();
    std::string text;
    ExitCode exitCode = kDone;
};

using Command = Result (*)(Session&, const Arguments&);

// --- Inventory ---

Result ListNas(Session& session, const Arguments& args);
Result CheckNas(Session& session, const Arguments& args);

// --- Reads ---

// The WHAT values of show, `all` last.
const std::vector<std::string>& ShowTopics();
Result Show(Session& session, const Arguments& args);

// --- Writes ---

Result CreateLun(Session& session, const Arguments& args);
Result ResizeLun(Session& session, const Arguments& args);
Result DeleteLun(Session& session, const Arguments& args);
Result MapLun(Session& session, const Arguments& args);
Result UnmapLun(Session& session, const Arguments& args);
Result AddAcl(Session& session, const Arguments& args);
Result DeleteAcl(Session& session, const Arguments& args);
Result CreateTarget(Session& session, const Arguments& args);
Result CreatePool(Session& session, const Arguments& args);
Result RemovePool(Session& session, const Arguments& args);

}  // namespace zarn::norvoctl
