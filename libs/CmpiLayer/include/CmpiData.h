#pragma once

#include <memory>
#include <vector>

#include "CmpiStatus.h"
#include "CmpiString.h"
#include "cmpidt.h"

class CmpiArray;

// One CMPI value: null, a string (possibly a null string), an unsigned or
// signed 32-bit number, or an array. Conversions to a type the value does
// not hold throw CmpiStatus(CMPI_RC_ERR_TYPE_MISMATCH).
class CMPI_LAYER_VISIBLE CmpiData {
  public:
    // The null value.
    CmpiData() = default;
    // A string value; a null pointer gives a null string.
    CmpiData(const char* chars) : type_(CMPI_string), string_(chars) {}
    CmpiData(const CmpiString& text) : type_(CMPI_string), string_(text) {}
    CmpiData(CMPIUint32 number) : type_(CMPI_uint32), uint32_(number) {}
    CmpiData(CMPISint32 number) : type_(CMPI_sint32), sint32_(number) {}
    // Shares the array's elements, as a handle of an object manager does.
    CmpiData(const CmpiArray& array);

    // True for the null value and for the value of a missing argument.
    bool isNullValue() const { return type_ == CMPI_null; }

    // Throws CmpiStatus(CMPI_RC_ERR_TYPE_MISMATCH) unless the value is a string.
    operator CmpiString() const {
        Expect(CMPI_string);
        return string_;
    }
    // Throws CmpiStatus(CMPI_RC_ERR_TYPE_MISMATCH) unless the value is a CMPIUint32.
    operator CMPIUint32() const {
        Expect(CMPI_uint32);
        return uint32_;
    }
    // Throws CmpiStatus(CMPI_RC_ERR_TYPE_MISMATCH) unless the value is a CMPISint32.
    operator CMPISint32() const {
        Expect(CMPI_sint32);
        return sint32_;
    }
    // Throws CmpiStatus(CMPI_RC_ERR_TYPE_MISMATCH) unless the value is an array.
    operator CmpiArray() const;

  private:
    friend class CmpiArray;
    friend class CmpiArrayIdx;

    void Expect(CMPIType type) const {
        if (type_ != type) {
            throw CmpiStatus(CMPI_RC_ERR_TYPE_MISMATCH);
        }
    }

    CMPIType type_ = CMPI_null;
    CmpiString string_;
    CMPIUint32 uint32_ = 0;
    CMPISint32 sint32_ = 0;
    std::shared_ptr<std::vector<CmpiData>> elements_;
};

// The array members of CmpiData need the whole CmpiArray.
#include "CmpiArray.h"
