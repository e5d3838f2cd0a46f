#pragma once

#include <string>

#include "cmpidt.h"

// A CMPI string value. It may have no characters at all (a null string),
// which is not the same as the empty string.
class CMPI_LAYER_VISIBLE CmpiString {
  public:
    // A null string: charPtr() gives a null pointer.
    CmpiString() = default;
    // A copy of the characters; a null pointer gives a null string.
    CmpiString(const char* chars)
        : isNull_(chars == nullptr), text_(chars != nullptr ? chars : "") {}

    // The NUL-terminated characters, or a null pointer for a null string.
    // Valid while this object lives unchanged.
    const char* charPtr() const { return isNull_ ? nullptr : text_.c_str(); }

  private:
    bool isNull_ = true;
    std::string text_;
};
