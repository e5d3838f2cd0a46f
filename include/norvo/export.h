#pragma once

// NORVO_EXPORT marks what leaves libnorvoclient; everything else stays hidden.
#if defined(_WIN32)
#if defined(NORVO_BUILDING)
#define NORVO_EXPORT __declspec(dllexport)
#else
#define NORVO_EXPORT __declspec(dllimport)
#endif
#else
#define NORVO_EXPORT __attribute__((visibility("default")))
#endif
