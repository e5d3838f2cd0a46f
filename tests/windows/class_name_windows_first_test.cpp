// A provider that includes <windows.h> before the support library's headers:
// GetClassName is then the macro of <windows.h>, and cmpi::GetClassName still
// reaches the library's function. Another file of this program includes
// <windows.h> after them.

#include <windows.h>

#include <dorvi/cmpi_utility.h>

#include <CmpiObjectPath.h>

#include <string>

#include <gtest/gtest.h>

#ifndef GetClassName
#error "the macro of <windows.h> is kept for the provider's own Windows calls"
#endif

namespace zarn::dorvi {

// Defined in class_name_windows_after_test.cpp.
std::string ClassNameWithWindowsHeaderAfter(const CmpiObjectPath& path);

namespace {

TEST(ClassNameUnderWindowsHeaderTest, WindowsHeaderFirst) {
    EXPECT_EQ(cmpi::GetClassName(CmpiObjectPath("root/zarn", "ZARN_StorageVolume")),
              "ZARN_StorageVolume");
    EXPECT_EQ(cmpi::GetClassName(CmpiObjectPath("root/zarn", nullptr)), "");
}

TEST(ClassNameUnderWindowsHeaderTest, WindowsHeaderAfter) {
    EXPECT_EQ(ClassNameWithWindowsHeaderAfter(CmpiObjectPath("root/zarn", "ZARN_Pool")),
              "ZARN_Pool");
}

}  // namespace
}  // namespace zarn::dorvi
