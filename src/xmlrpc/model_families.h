#pragma once

// The model families that the library lists, and the form of a model name
// from which the family code is read.

namespace zarn::norvo::xmlrpc::model_family {

// A model of this family is listed; its code is also looked for in the
// internal model name of the other two.
inline constexpr char kFirst[] = "ZN";
// Models of these families are listed when their internal model name
// contains kFirst.
inline constexpr char kSecond[] = "ZNA";
inline constexpr char kThird[]  = "ZNE";

// ECMAScript: the family code is the leading run of capital letters, followed
// by a non-capital and at least one more character.
inline constexpr char kModelNamePattern[] = "^([A-Z]+)[^A-Z].+$";

}  // namespace zarn::norvo::xmlrpc::model_family
