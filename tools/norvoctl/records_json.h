// The records of both libraries as JSON: one converter per record, its keys
// named as the record's fields, numbers as numbers, controllers as "SCA",
// "SCB" or "none". The values that the status helpers derive from a record
// are added under "OperationalStatus". Passwords have no converter.

#pragma once

#include <nlohmann/json.hpp>

#include <dorvi/nas.h>
#include <norvo/disk.h>
#include <norvo/iscsi.h>
#include <norvo/lun.h>
#include <norvo/pool.h>
#include <norvo/system.h>

namespace zarn::norvoctl {

using Json = nlohmann::ordered_json;

// --- Inventory ---

// The NAS with its system name and connection, without the stored password.
Json ToJson(const dorvi::Nas& nas);

// --- Disks, pools, volumes ---

Json ToJson(const norvo::DiskInfo& disk);
Json ToJson(const norvo::DiskHealth& health);
Json ToJson(const norvo::DriveInfo& drive);
Json ToJson(const norvo::RaidInfo& raid);
Json ToJson(const norvo::PoolInfo& pool);
Json ToJson(const norvo::VolumeInfo& volume);
Json ToJson(const norvo::Enclosure& enclosure);
Json ToJson(const norvo::DeviceInfo& device);

// --- LUNs and iSCSI ---

// Without sectorSize, which no reply carries.
Json ToJson(const norvo::LunInfo& lun);
Json ToJson(const norvo::IscsiPortalInfo& portal);
// With "targetIqns", the IQN pair of the iSCSI helper.
Json ToJson(const norvo::TargetInfo& target);

// --- Network and system ---

Json ToJson(const norvo::NetworkInterface& port);
Json ToJson(const norvo::ServiceBindingInfo& binding);
Json ToJson(const norvo::SystemInfo& system);
Json ToJson(const norvo::ModelLimit& limit);

// Each record of `records` converted, in order.
template <class Records>
Json ToJsonList(const Records& records) {
    Json list = Json::array();
    for (const auto& record : records) {
        list.push_back(ToJson(record));
    }
    return list;
}

}  // namespace zarn::norvoctl
