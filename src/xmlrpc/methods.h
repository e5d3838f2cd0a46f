#pragma once

// The method names the client sends, as constants (method::kGetPoolInfo),
// and all of them in one list; both are made from the rows of
// method_list.h, the one place a method is added.

namespace zarn::norvo::xmlrpc::method {

#define NORVO_METHOD(constant, name) inline constexpr char constant[] = name;
#include "xmlrpc/method_list.h"
#undef NORVO_METHOD

// Every method above, in the same order.
inline constexpr const char* kAll[] = {
#define NORVO_METHOD(constant, name) constant,
#include "xmlrpc/method_list.h"
#undef NORVO_METHOD
};

}  // namespace zarn::norvo::xmlrpc::method
