// show device, pools, raid, volumes, luns, disks, enclosure: the block storage
// of the NAS, with the CIM OperationalStatus that a provider reports.

#include <dorvi/status_utility.h>
#include <norvo/disk.h>
#include <norvo/lun.h>
#include <norvo/pool.h>
#include <norvo/system.h>

#include "format.h"
#include "show_sections.h"

namespace zarn::norvoctl {

namespace {

using dorvi::util::GetOperationalStatus;

// Fills a cell whose text is empty, so a pool without an owner shows "-" rather than a gap. Other
// text passes through unchanged.
std::string Or(const std::string& text, const char* instead) {
    return text.empty() ? instead : text;
}

// A level-1 group of a single disk is reported as level -3.
std::string RaidLevel(int32_t level) {
    return level == -3 ? "1 (one disk)" : std::to_string(level);
}

// The pool that holds each RAID group, by raidId.
std::string PoolOfRaid(const norvo::Enclosure& enclosure, uint32_t raidId) {
    // Walks the pools in order and returns the first one that lists the id: with raidId 2 among
    // the groups of the second pool, the result is that pool's poolID. A group that no pool lists
    // falls through to "-".
    for (const norvo::PoolInfo& pool : enclosure.poolList) {
        for (const norvo::RaidInfo& raid : pool.poolRaidInfo) {
            if (raid.raidId == raidId) {
                return pool.poolID;
            }
        }
    }
    return "-";
}

// With `enclosure`, the pool of each group in a last column.
std::string RaidTable(const std::vector<norvo::RaidInfo>& groups, const norvo::Enclosure* enclosure,
                      const std::string& indent = "  ") {
    std::vector<std::string> header{"RAID", "LEVEL", "DISKS", "SPARES"};
    // The header and the rows below test the same pointer, so a row has as many cells as the
    // header. Change both tests together.
    if (enclosure != nullptr) {
        header.push_back("POOL");
    }
    Table table(header);
    for (const norvo::RaidInfo& raid : groups) {
        std::vector<std::string> row{std::to_string(raid.raidId), RaidLevel(raid.raidLevel),
                                     Join(raid.pdList), Join(raid.spareHdList)};
        if (enclosure != nullptr) {
            row.push_back(PoolOfRaid(*enclosure, raid.raidId));
        }
        table.Add(row);
    }
    return table.Text(indent);
}

std::string DiskTable(const std::vector<norvo::DiskInfo>& disks) {
    Table table({"DISK", "TYPE", "SIZE", "RPM", "REVISION", "HDSTATUS", "OPERATIONAL STATUS", "SSD",
                 "SPARE", "FREE FOR A POOL"});
    for (const norvo::DiskInfo& disk : disks) {
        // The status fills two cells: HDSTATUS is the number as reported, OPERATIONAL STATUS the
        // text derived from it. Cells match the header by position alone, so a new column needs
        // its title and its value at the same place.
        table.Add({disk.hdNo, disk.pdType, Size(disk.capacityBytes), std::to_string(disk.hdRpm),
                   disk.hdRevision, std::to_string(static_cast<int32_t>(disk.hdStatus)),
                   OperationalStatusText(GetOperationalStatus(disk.hdStatus)), YesNo(disk.hdIfssd),
                   YesNo(disk.hdGlobalSpare), YesNo(disk.isCreatable)});
    }
    return table.Text();
}

}  // namespace

std::string LunTable(const std::vector<const norvo::LunInfo*>& luns) {
    Table table({"LUN", "NAME", "TYPE", "POOL", "PATH", "SIZE", "PROVISIONING", "BLOCK", "TARGETS",
                 "LUNSTATUS", "OPERATIONAL STATUS"});
    for (const norvo::LunInfo* each : luns) {
        const norvo::LunInfo& lun = *each;
        // lunType 0 prints as block and any other value as file. The last cell derives from the
        // whole record rather than from lunStatus alone, as PoolTable does with its pool.
        table.Add({std::to_string(lun.lunIndex), lun.lunName, lun.lunType == 0 ? "block" : "file",
                   Or(lun.poolID, "-"), Or(lun.lunPath, "-"), Size(lun.lunCapacity),
                   lun.isThinProvision ? "thin" : "thick", std::to_string(lun.blockSize),
                   Join(lun.lunTargetList), std::to_string(lun.lunStatus),
                   OperationalStatusText(GetOperationalStatus(lun))});
    }
    return table.Text();
}

std::string PoolTable(const std::vector<const norvo::PoolInfo*>& pools) {
    Table table({"POOL", "NAME", "OWNER", "CAPACITY", "FREE", "POOLSTATUS", "OPERATIONAL STATUS",
                 "RAID", "UUID"});
    for (const norvo::PoolInfo* pool : pools) {
        // The RAID column holds only the raidIds of the pool's groups, the same numbers that
        // RaidTable prints in its first column, so the two tables can be read together.
        std::vector<uint32_t> groups;
        for (const norvo::RaidInfo& raid : pool->poolRaidInfo) {
            groups.push_back(raid.raidId);
        }
        table.Add({pool->poolID, Or(pool->poolName, "-"), Or(pool->poolOwner, "-"),
                   Size(pool->poolCapacity), Size(pool->poolFreesize),
                   std::to_string(pool->poolStatus),
                   OperationalStatusText(GetOperationalStatus(*pool)), Join(groups),
                   Or(pool->poolUuid, "-")});
    }
    return table.Text();
}

Section ShowDevice(norvo::Norvo& client) {
    const norvo::DeviceInfo device = client.GetDeviceInfo();
    // The groups come without a POOL column, since PoolOfRaid needs an Enclosure and this section
    // queries only the DeviceInfo.
    return {ToJson(device),
            DiskTable(device.diskList) + "\n" + RaidTable(device.raidList, nullptr)};
}

Section ShowPools(norvo::Norvo& client) {
    // The table works on pointers into poolList, so the enclosure has to stay in a local until the
    // text is built.
    const norvo::Enclosure enclosure = client.GetEnclosure();
    return {ToJsonList(enclosure.poolList), PoolTable(Pointers(enclosure.poolList))};
}

Section ShowRaid(norvo::Norvo& client) {
    const norvo::Enclosure enclosure = client.GetEnclosure();
    // The enclosure goes along with its own raidList because PoolOfRaid finds the pool of a group
    // through poolList.
    return {ToJsonList(enclosure.raidList), RaidTable(enclosure.raidList, &enclosure)};
}

Section ShowVolumes(norvo::Norvo& client) {
    // One query feeds both forms, so the JSON and the table describe the same moment and the same
    // volumes.
    const std::vector<norvo::VolumeInfo> volumes = client.GetVolsInfo();
    Table table({"VOLUME", "POOL"});
    for (const norvo::VolumeInfo& volume : volumes) {
        table.Add({volume.volPath, volume.poolID});
    }
    return {ToJsonList(volumes), table.Text()};
}

Section ShowLuns(norvo::Norvo& client) {
    const std::vector<norvo::LunInfo> luns = client.GetLunList();
    return {ToJsonList(luns), LunTable(Pointers(luns))};
}

// Each disk of the device with what the drive and health queries add.
Section ShowDisks(norvo::Norvo& client) {
    const norvo::DeviceInfo device = client.GetDeviceInfo();
    // An explicit array, so a device with no disks gives [] in the JSON and not null.
    Json json = Json::array();
    Table table({"DISK", "TYPE", "SIZE", "OPERATIONAL STATUS", "HEALTH", "MODEL FAMILY", "MODEL",
                 "SERIAL"});
    for (const norvo::DiskInfo& disk : device.diskList) {
        // Two more queries per disk: with GetDeviceInfo, 12 disks cost 25 client calls. Nothing
        // here catches a failure, so an exception from one disk's query ends the whole section.
        const norvo::DriveInfo drive = client.GetDriveInfo(disk.hdNo);
        const norvo::DiskHealth health = client.GetDiskHealth(disk.hdNo);
        Json entry = ToJson(disk);
        // The extra records go under keys of their own, so their fields cannot overwrite fields of
        // the disk.
        entry["driveInfo"] = ToJson(drive);
        entry["diskHealth"] = ToJson(health);
        json.push_back(entry);
        table.Add({disk.hdNo, disk.pdType, Size(disk.capacityBytes),
                   OperationalStatusText(GetOperationalStatus(disk.hdStatus)),
                   std::to_string(health.Summary), drive.modelFamily, drive.model, drive.serial});
    }
    return {json, table.Text()};
}

Section ShowEnclosure(norvo::Norvo& client) {
    const norvo::Enclosure enclosure = client.GetEnclosure();
    std::string text;
    for (const norvo::PoolInfo& pool : enclosure.poolList) {
        // A heading line for the pool, then its groups indented two spaces further. The POOL
        // column is left out because the heading already names the pool.
        text += "  pool " + pool.poolID + " " + Or(pool.poolName, "") + ", " +
                Size(pool.poolCapacity) + ", " + OperationalStatusText(GetOperationalStatus(pool)) +
                "\n" + RaidTable(pool.poolRaidInfo, nullptr, "    ");
    }
    // The closing table takes the groups from raidList, this time with POOL, so a group that no
    // pool holds shows up here with "-".
    return {ToJson(enclosure),
            text + "  RAID groups\n" + RaidTable(enclosure.raidList, &enclosure, "    ")};
}

}  // namespace zarn::norvoctl
