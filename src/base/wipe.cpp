#include "base/wipe.hpp"

#include <utility>

namespace mv::base {

void Wipe(std::span<std::uint8_t> secret) {
  volatile std::uint8_t* p = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
}

void Wipe(std::string& secret) {
  // Growing within the capacity never moves the block.
  secret.resize(secret.capacity());
  Wipe(std::span(reinterpret_cast<std::uint8_t*>(secret.data()), secret.size()));
  secret.clear();
}

void ResizeWiped(std::string& secret, std::size_t size) {
  if (size <= secret.capacity()) {
    secret.resize(size);
    return;
  }
  std::string larger;
  larger.reserve(size);
  larger.assign(secret);
  larger.resize(size);
  Wipe(secret);
  secret.swap(larger);
}

}  // namespace mv::base
