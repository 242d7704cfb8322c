#include "base/wipe.hpp"

#include <utility>

namespace mv::base {

void Wipe(std::span<std::uint8_t> secret) {
  volatile std::uint8_t* p = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
}

namespace {

template <typename Text>
void WipeText(Text& secret) {
  // Growing within the capacity never moves the block.
  secret.resize(secret.capacity());
  Wipe(std::span(reinterpret_cast<std::uint8_t*>(secret.data()),
                 secret.size() * sizeof(typename Text::value_type)));
  secret.clear();
}

}  // namespace

void Wipe(std::string& secret) { WipeText(secret); }
void Wipe(std::wstring& secret) { WipeText(secret); }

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
