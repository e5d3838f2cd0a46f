#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "CmpiData.h"
#include "CmpiStatus.h"
#include "CmpiString.h"
#include "cmpidt.h"

// One element of a CmpiArray, addressed by index. The index is checked when
// the element is read or written: out of range, either throws
// CmpiStatus(CMPI_RC_ERR_NO_SUCH_PROPERTY).
class CMPI_LAYER_VISIBLE CmpiArrayIdx {
  public:
    CmpiArrayIdx(std::shared_ptr<std::vector<CmpiData>> elements, CMPIType type, int index)
        : elements_(std::move(elements)), type_(type), index_(index) {}

    // Stores the value. Throws CmpiStatus(CMPI_RC_ERR_TYPE_MISMATCH) when it
    // is neither null nor of the array's element type.
    CmpiArrayIdx& operator=(const CmpiData& data) {
        CmpiData& element = Element();
        if (!data.isNullValue() && data.type_ != type_) {
            throw CmpiStatus(CMPI_RC_ERR_TYPE_MISMATCH);
        }
        element = data;
        return *this;
    }

    // The element as a string; an element of a string array that was never
    // set is a null string. Throws CmpiStatus(CMPI_RC_ERR_TYPE_MISMATCH) for
    // an array of another type.
    operator CmpiString() const {
        const CmpiData& element = Element();
        if (type_ == CMPI_string && element.isNullValue()) {
            return CmpiString();
        }
        return element;
    }

  private:
    CmpiData& Element() const {
        if (index_ < 0 || static_cast<std::size_t>(index_) >= elements_->size()) {
            throw CmpiStatus(CMPI_RC_ERR_NO_SUCH_PROPERTY);
        }
        return (*elements_)[static_cast<std::size_t>(index_)];
    }

    std::shared_ptr<std::vector<CmpiData>> elements_;
    CMPIType type_;
    int index_;
};

// A CMPI array of max elements of one type, all null at first. Copies share
// their elements, as handles of an object manager do.
class CMPI_LAYER_VISIBLE CmpiArray {
  public:
    // type is the element type (CMPI_string, not CMPI_stringA).
    CmpiArray(CMPICount max, CMPIType type)
        : elements_(std::make_shared<std::vector<CmpiData>>(max)), type_(type) {}

    CMPICount size() const { return static_cast<CMPICount>(elements_->size()); }
    // The element at index; see CmpiArrayIdx for the range check.
    CmpiArrayIdx operator[](int index) const { return CmpiArrayIdx(elements_, type_, index); }

  private:
    friend class CmpiData;

    std::shared_ptr<std::vector<CmpiData>> elements_;
    CMPIType type_;
};

inline CmpiData::CmpiData(const CmpiArray& array)
    : type_(static_cast<CMPIType>(CMPI_ARRAY | array.type_)), elements_(array.elements_) {}

inline CmpiData::operator CmpiArray() const {
    if ((type_ & CMPI_ARRAY) == 0) {
        throw CmpiStatus(CMPI_RC_ERR_TYPE_MISMATCH);
    }
    CmpiArray array(0, static_cast<CMPIType>(type_ & ~CMPI_ARRAY));
    array.elements_ = elements_;
    return array;
}
