// show SYSTEM WHAT: one section, or all of them in this order.

#include "commands.h"
#include "show_sections.h"

namespace zarn::norvoctl {

namespace {

// One row per section. The word in what is the command-line argument and also the section's key in
// the JSON document, so changing it changes both.
struct Topic {
    const char* what;
    const char* title;  // in "reading <title> of ..." and above the tables
    Section (*show)(norvo::Norvo&);
};

// The order of the rows is the order of the output and of the words in ShowTopics; a new row
// reaches both without further code.
constexpr Topic kTopics[] = {
    {"system", "the system identity", ShowSystem},
    {"device", "the device (disks and RAID groups)", ShowDevice},
    {"limits", "the model limits", ShowLimits},
    {"network", "the network ports", ShowNetwork},
    {"bindings", "the service bindings", ShowBindings},
    {"pools", "the pools", ShowPools},
    {"raid", "the RAID groups", ShowRaid},
    {"volumes", "the volumes", ShowVolumes},
    {"luns", "the LUNs", ShowLuns},
    {"disks", "the disks with their drive and health", ShowDisks},
    {"enclosure", "the enclosure (pools and their RAID groups)", ShowEnclosure},
    {"targets", "the iSCSI targets", ShowTargets},
    {"initiators", "the iSCSI initiators", ShowInitiators},
};

}  // namespace

const std::vector<std::string>& ShowTopics() {
    // Built on the first call and kept, so the returned reference stays valid. "all" is appended
    // because it has no row of its own.
    static const std::vector<std::string> topics = [] {
        std::vector<std::string> names;
        for (const Topic& topic : kTopics) {
            names.push_back(topic.what);
        }
        names.push_back("all");
        return names;
    }();
    return topics;
}

Result Show(Session& session, const Arguments& args) {
    const dorvi::Nas& nas = session.Find(args.system);
    const std::string system = SystemName(nas);
    norvo::Norvo& client = session.Client(nas);
    Result result;
    result.document["systemName"] = system;
    for (const Topic& topic : kTopics) {
        // A word that matches no row skips them all and leaves only "systemName" in the document.
        if (args.what != "all" && args.what != topic.what) {
            continue;
        }
        // Made a std::string because two plain character pointers cannot be joined with +.
        const std::string title = topic.title;
        // A section that fails ends the whole command: the exception discards the sections already
        // gathered, since the result is returned only at the end.
        const Section section =
            Attempt("reading " + title + " of " + system, [&] { return topic.show(client); });
        result.document[topic.what] = section.value;
        // The blank line goes between sections, so the first one gets none.
        result.text +=
            (result.text.empty() ? "" : "\n") + system + ": " + title + "\n" + section.text;
    }
    return result;
}

}  // namespace zarn::norvoctl
