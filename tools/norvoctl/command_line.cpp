/*
 * Declares norvoctl's commands to a CLI11 parser, which turns a command line into a filled
 * Arguments and a pointer to the function that carries the command out. No command runs here: a
 * callback on each runnable subcommand stores its function in `command`, and calling it is left to
 * the caller. Options write straight into the caller's Arguments, so that object and the Command
 * must outlive the parse. After a wrong command line, the names the parser got to can be read back
 * for a hint.
 */
#include "command_line.h"

#include <string>

#include <dorvi/version.h>
#include <norvo/version.h>

#include "format.h"

namespace zarn::norvoctl {

namespace {

constexpr char kSystemHelp[] =
    "the NAS: its CIM system name (ZARN:<serial>), serial number or MasterIP";
// The codes repeat the values of ExitCode in failure.h, so a change to either has to be made in
// both.
constexpr char kFooter[] =
    "Exit codes: 0 done; 1 the operation or a check failed; 2 wrong command line (or a\n"
    "deletion without --yes); 3 no usable registry setting, data folder or inventory.\n"
    "The data folder comes from the registry file named by ZARN_REGISTRY_FILE\n"
    "(default /etc/zarn/registry.reg); the management service is expected on\n"
    "127.0.0.1:11169.";

// The tool's own version is that of its build; the libraries' are asked of
// the libraries loaded, which a package update may have replaced apart from
// the tool.
std::string VersionText() {
    // The parser calls this when it meets --version, so other runs do not ask the libraries. The
    // leading std::string makes each + join text instead of working on character pointers.
    return std::string("norvoctl ") + NORVOCTL_VERSION + "\nlibnorvoclient " +
           norvo::LibraryVersion() + " (SOVERSION " + std::to_string(norvo::LibrarySoversion()) +
           ")\nlibdorviutil " + dorvi::util::LibraryVersion() + " (SOVERSION " +
           std::to_string(dorvi::util::LibrarySoversion()) + ")";
}

// CLI11 runs the callback once the whole line has parsed and its requirements hold, so a parse
// that throws leaves `chosen` as the caller set it. `command` is captured by value because the
// parameter is gone by then; `chosen` refers to the caller's variable.
CLI::App* Subcommand(CLI::App& parent, const char* name, const char* description, Command& chosen,
                     Command command) {
    CLI::App* sub = parent.add_subcommand(name, description);
    sub->callback([&chosen, command] { chosen = command; });
    return sub;
}

void AddSystem(CLI::App& sub, Arguments& args) {
    sub.add_option("SYSTEM", args.system, kSystemHelp)->required();
}

// --size is read once, into the number of bytes the command sends: a text
// that is no size stops the command line, so a command never sees a size the
// user did not give.
void AddSize(CLI::App& sub, Arguments& args, const char* description) {
    sub.add_option_function<std::string>(
           "--size",
           [&args](const std::string& text) {
               args.size = ParseSize(text);
               // For "--size 10GB" ParseSize returns nothing, and the error names the option and
               // the text. For "--size 1.5TiB" args.size becomes 1649267441664.
               if (!args.size) {
                   throw CLI::ValidationError("--size",
                                              "not a size: " + text + " (e.g. 10, 10GiB, 2TiB)");
               }
           },
           description)
        ->type_name("TEXT:SIZE")
        ->required();
}

void AddLunCommands(CLI::App& app, Arguments& args, Command& command) {
    CLI::App* lun = app.add_subcommand("lun", "create, resize, delete, map and unmap iSCSI LUNs");
    // `lun` has no callback of its own. Without this demand for exactly one subcommand, "norvoctl
    // lun" would parse and leave no command chosen.
    lun->require_subcommand(1);

    CLI::App* create = Subcommand(*lun, "create", "create a LUN (CreateLun)", command, CreateLun);
    AddSystem(*create, args);
    create->add_option("NAME", args.name, "the LUN's name, unique, at most 128 bytes")->required();
    create->add_option("--pool", args.pool, "the pool that holds it")->required();
    AddSize(*create, args, "its size: GiB, or a number with GiB or TiB after it");
    create->add_flag("--thin", args.thin, "thin provisioning (default thick)");
    // The default shown in the help is read from args.sector at this moment, so args must still
    // hold its initial values when the parser is built.
    create->add_option("--sector", args.sector, "sector size of a block-based LUN")
        ->capture_default_str()
        ->check(CLI::IsMember({512, 4096}));
    create->add_option("--file", args.file,
                       "make a file-based LUN at this path in the pool's volume");

    CLI::App* resize =
        Subcommand(*lun, "resize", "resize a LUN (EditIscsiLunCapacity)", command, ResizeLun);
    AddSystem(*resize, args);
    resize->add_option("LUN", args.lun, "the LUN's index or name")->required();
    AddSize(*resize, args, "the new size: GiB, or with GiB or TiB after it");

    CLI::App* remove =
        Subcommand(*lun, "delete", "delete a LUN (DeleteIscsiLun)", command, DeleteLun);
    AddSystem(*remove, args);
    remove->add_option("LUN", args.lun, "the LUN's index or name")->required();
    // Optional to the parser: without it the line still parses and selects DeleteLun, with
    // args.yes false. The footer gives the exit code of that case, 2.
    remove->add_flag("--yes", args.yes, "really delete it");

    for (const auto& [name, description, run] :
         {std::tuple{"map", "map a LUN to a target (MapLunToTarget)", &MapLun},
          std::tuple{"unmap", "unmap a LUN from a target (UnmapLunFromTarget)", &UnmapLun}}) {
        CLI::App* sub = Subcommand(*lun, name, description, command, run);
        AddSystem(*sub, args);
        sub->add_option("LUN", args.lun, "the LUN's index or name")->required();
        sub->add_option("TARGET", args.target, "the target's index or name")->required();
    }
}

void AddIscsiCommands(CLI::App& app, Arguments& args, Command& command) {
    CLI::App* acl =
        app.add_subcommand("acl", "add and delete access-list entries of iSCSI targets");
    acl->require_subcommand(1);
    CLI::App* add =
        Subcommand(*acl, "add", "let an initiator into a target (AddTargetInitByIqnWithAlias)",
                   command, AddAcl);
    CLI::App* remove = Subcommand(
        *acl, "delete", "delete an initiator from a target's access list (DeleteIscsiAcl)", command,
        DeleteAcl);
    // Positional arguments are filled in the order of their declaration, so this loop fixes
    // SYSTEM, TARGET, IQN for both commands.
    for (CLI::App* sub : {add, remove}) {
        AddSystem(*sub, args);
        sub->add_option("TARGET", args.target, "the target's index or name")->required();
        sub->add_option("IQN", args.iqn, "the initiator's IQN")->required();
    }
    add->add_option("--alias", args.alias,
                    "the initiator's alias (default: its IQN after the last colon)");
    remove->add_flag("--yes", args.yes, "really delete it");

    CLI::App* target = app.add_subcommand("target", "create iSCSI targets");
    target->require_subcommand(1);
    CLI::App* create =
        Subcommand(*target, "create", "create a target (CreateTarget)", command, CreateTarget);
    AddSystem(*create, args);
    create->add_option("NAME", args.name, "the target's name")->required();
    // These are the texts ParseController understands, so the two lists must change together. The
    // match is case-sensitive: "sca" is refused.
    create->add_option("--owner", args.owner, "the controller that owns it")
        ->capture_default_str()
        ->check(CLI::IsMember({"SCA", "SCB", "none"}));
    create->add_flag("--flag", args.flag,
                     "send the target flag 1 instead of 0 (its meaning is the service's)");
}

void AddPoolCommands(CLI::App& app, Arguments& args, Command& command) {
    CLI::App* pool = app.add_subcommand("pool", "create and remove storage pools");
    pool->require_subcommand(1);
    CLI::App* create =
        Subcommand(*pool, "create", "create a pool (CreatePool)", command, CreatePool);
    AddSystem(*create, args);
    create->add_option("--spec", args.spec, "the pool's RAID layout (poolSpec), e.g. raid5")
        ->required();
    // The delimiter splits one value: "--disks 1,2,5" puts the three texts "1", "2" and "5" into
    // args.disks.
    create->add_option("--disks", args.disks, "its member disks (hdNo), separated by commas")
        ->required()
        ->delimiter(',');
    CLI::App* remove =
        Subcommand(*pool, "remove", "remove a pool (RemovePool)", command, RemovePool);
    AddSystem(*remove, args);
    remove->add_option("POOL", args.pool, "the pool's poolID")->required();
    remove->add_flag("--yes", args.yes, "really remove it");
}

}  // namespace

void BuildCommandLine(CLI::App& app, Arguments& args, Command& command) {
    app.description("What the storage libraries see of the NAS units of the inventory.");
    app.footer(kFooter);
    app.require_subcommand(1);
    // Subcommands created from here on pass --json up to this level.
    app.fallthrough();
    // CLI11 ends the parse with an exception of its own when it processes this flag, before it
    // checks for a subcommand, so "norvoctl --version" is enough by itself.
    app.set_version_flag("--version", VersionText,
                         "print the versions of norvoctl and of the libraries it loaded");
    app.add_flag("--json", args.json, "one JSON document on stdout; errors as JSON on stderr");

    Subcommand(app, "nas", "list the NAS units of the inventory, one a row", command, ListNas);

    CLI::App* check = Subcommand(app, "check",
                                 "log in to each NAS and make one cheap read; exit 0 only when all "
                                 "are OK",
                                 command, CheckNas);
    // Not required: without a name args.systems stays empty, which CheckNas takes as the whole
    // inventory.
    check->add_option("SYSTEM", args.systems, std::string(kSystemHelp) + " (default: every NAS)");

    CLI::App* show = Subcommand(app, "show", "show what a NAS reports, as tables", command, Show);
    AddSystem(*show, args);
    // ShowTopics() feeds both the help and the check, so a topic added there is listed and
    // accepted without a change here.
    show->add_option("WHAT", args.what, "what to show: " + Join(ShowTopics()))
        ->required()
        ->check(CLI::IsMember(ShowTopics()));

    AddLunCommands(app, args, command);
    AddIscsiCommands(app, args, command);
    AddPoolCommands(app, args, command);
}

// Walks down from the top, one level a turn. get_subcommands() gives the subcommands met in the
// parse, not those declared, so "norvoctl lun create" yields all three names, while "norvoctl lun
// bogus" stops at "norvoctl lun". The first word is the name the caller gave the app.
std::string ParsedCommand(const CLI::App& app) {
    std::string path = app.get_name();
    const CLI::App* level = &app;
    while (level != nullptr) {
        const CLI::App* next = nullptr;
        for (const CLI::App* sub : level->get_subcommands()) {
            next = sub;
            path += " " + sub->get_name();
        }
        level = next;
    }
    return path;
}

}  // namespace zarn::norvoctl
