#pragma once
// The core tests' own operator new and delete look at every heap block before it goes back, so a
// test can ask whether a freed block still held a piece of a secret that should have been wiped.
#include <cstddef>
#include <string_view>

namespace mv::testing {

class FreedBlockWatch {
 public:
  // Watches for any run of 8 bytes of the secret (all of it when shorter) in the blocks freed
  // while the watch lives. One watch at a time; the secret's bytes are copied.
  explicit FreedBlockWatch(std::string_view secret);
  ~FreedBlockWatch();
  FreedBlockWatch(const FreedBlockWatch&) = delete;
  FreedBlockWatch& operator=(const FreedBlockWatch&) = delete;

  // Blocks freed so far, and how many of them held a piece of the secret.
  std::size_t Freed() const;
  std::size_t Holding() const;
};

}  // namespace mv::testing
