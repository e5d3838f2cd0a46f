#pragma once

// Everything public of libnorvoclient.

#include <norvo/disk.h>
#include <norvo/exception.h>
#include <norvo/export.h>
#include <norvo/factory.h>
#include <norvo/iscsi.h>
#include <norvo/logging.h>
#include <norvo/lun.h>
#include <norvo/move_only_class.h>
#include <norvo/norvo_interface.h>
#include <norvo/pool.h>
#include <norvo/system.h>
#include <norvo/version.h>
