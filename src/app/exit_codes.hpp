#pragma once
// The program's exit codes that another process of it reads: the guardian counts a lock brought
// back that ends with one of these as a failed start.
namespace mv::app {

// A command line it cannot follow, an unusable key.
inline constexpr int kCannotStart = 2;
// A window it cannot do without could not be opened.
inline constexpr int kWindowFailure = 3;

}  // namespace mv::app
