#pragma once

// Everything public of libdorviutil.

#include <dorvi/client_registry.h>
#include <dorvi/cmpi_utility.h>
#include <dorvi/exception.h>
#include <dorvi/export.h>
#include <dorvi/iscsi_utility.h>
#include <dorvi/move_only_class.h>
#include <dorvi/nas.h>
#include <dorvi/status_utility.h>
#include <dorvi/version.h>
#include <dorvi/windows_utility.h>
