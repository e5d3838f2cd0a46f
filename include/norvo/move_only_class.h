#pragma once

#include <norvo/export.h>

namespace zarn::norvo {

// Base of every record: records are built once by a decoder and then moved,
// never copied. The virtual destructor gives each record run-time type
// information that crosses the library boundary.
struct NORVO_EXPORT MoveOnlyClass {
    MoveOnlyClass() = default;
    virtual ~MoveOnlyClass() = default;
    MoveOnlyClass(MoveOnlyClass&&) = default;
    MoveOnlyClass& operator=(MoveOnlyClass&&) = default;
    MoveOnlyClass(const MoveOnlyClass&) = delete;
    MoveOnlyClass& operator=(const MoveOnlyClass&) = delete;
};

}  // namespace zarn::norvo
