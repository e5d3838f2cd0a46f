#pragma once

// DORVI_EXPORT marks what leaves libdorviutil; everything else stays hidden.
#if defined(_WIN32)
#if defined(DORVI_BUILDING)
#define DORVI_EXPORT __declspec(dllexport)
#else
#define DORVI_EXPORT __declspec(dllimport)
#endif
#else
#define DORVI_EXPORT __attribute__((visibility("default")))
#endif
