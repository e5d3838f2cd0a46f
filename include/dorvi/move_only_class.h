#pragma once

#include <dorvi/export.h>

namespace zarn::dorvi {

// Base of the support library's records: movable, never copied.
struct DORVI_EXPORT MoveOnlyClass {
    MoveOnlyClass() = default;
    virtual ~MoveOnlyClass() = default;
    MoveOnlyClass(MoveOnlyClass&&) = default;
    MoveOnlyClass& operator=(MoveOnlyClass&&) = default;
    MoveOnlyClass(const MoveOnlyClass&) = delete;
    MoveOnlyClass& operator=(const MoveOnlyClass&) = delete;
};

}  // namespace zarn::dorvi
