#include "base/wipe.hpp"

namespace mv::base {

void Wipe(std::span<std::uint8_t> secret) {
  volatile std::uint8_t* p = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
}

void Wipe(std::string& secret) {
  Wipe(std::span(reinterpret_cast<std::uint8_t*>(secret.data()), secret.size()));
  secret.clear();
}

}  // namespace mv::base
