#pragma once

// The CMPI data types, return codes and type codes that this layer and its
// users need, with the numbers of the CMPI standard.

#include <cstdint>

// Every class of the layer keeps default visibility, so that its type
// information (above all CmpiStatus, thrown by value) is one type across
// libraries built with hidden visibility. Windows modules tell types apart by
// their names, so the layer needs no mark there.
#if defined(__GNUC__) && !defined(_WIN32)
#define CMPI_LAYER_VISIBLE __attribute__((visibility("default")))
#else
#define CMPI_LAYER_VISIBLE
#endif

typedef uint32_t CMPICount;
typedef uint32_t CMPIUint32;
typedef int32_t CMPISint32;
typedef unsigned short CMPIType;

// CMPI return codes (the CIM status codes).
enum CMPIrc {
    CMPI_RC_OK = 0,
    CMPI_RC_ERR_FAILED = 1,
    CMPI_RC_ERR_INVALID_PARAMETER = 4,
    CMPI_RC_ERR_NOT_FOUND = 6,
    CMPI_RC_ERR_NOT_SUPPORTED = 7,
    CMPI_RC_ERR_NO_SUCH_PROPERTY = 12,
    CMPI_RC_ERR_TYPE_MISMATCH = 13,
};

// CMPI type codes of the values the layer holds.
constexpr CMPIType CMPI_null = 0;
constexpr CMPIType CMPI_uint32 = (8 << 1) + 2;
constexpr CMPIType CMPI_sint32 = (8 << 2) + 2;
constexpr CMPIType CMPI_string = (16 << 8) + 6;
constexpr CMPIType CMPI_ARRAY = 1 << 13;
constexpr CMPIType CMPI_uint32A = CMPI_ARRAY | CMPI_uint32;
constexpr CMPIType CMPI_sint32A = CMPI_ARRAY | CMPI_sint32;
constexpr CMPIType CMPI_stringA = CMPI_ARRAY | CMPI_string;
