#include "freed_blocks.hpp"

#include <cstdlib>
#include <cstring>
#include <new>

namespace mv::testing {
namespace {

// Each block carries its size in front, so the delete that takes no size still knows it.
constexpr std::size_t kHeader = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
constexpr std::size_t kRun = 8;
constexpr std::size_t kMaxSecret = 512;

// Plain statics: delete must neither allocate nor depend on anything constructed.
bool watching = false;
unsigned char secret[kMaxSecret];
std::size_t secretSize = 0;
std::size_t freed = 0;
std::size_t holding = 0;

bool HoldsAPiece(const unsigned char* block, std::size_t size) {
  const std::size_t run = secretSize < kRun ? secretSize : kRun;
  if (run == 0 || size < run) return false;
  for (std::size_t at = 0; at + run <= size; ++at) {
    for (std::size_t from = 0; from + run <= secretSize; ++from) {
      if (std::memcmp(block + at, secret + from, run) == 0) return true;
    }
  }
  return false;
}

void* Allocate(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  return static_cast<unsigned char*>(block) + kHeader;
}

void* AllocateOrThrow(std::size_t size) {
  void* p = Allocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void Free(void* p) {
  if (p == nullptr) return;
  unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
  if (watching) {
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    ++freed;
    if (HoldsAPiece(static_cast<unsigned char*>(p), size)) ++holding;
  }
  std::free(block);
}

}  // namespace

FreedBlockWatch::FreedBlockWatch(std::string_view text) {
  secretSize = text.size() < kMaxSecret ? text.size() : kMaxSecret;
  std::memcpy(secret, text.data(), secretSize);
  freed = 0;
  holding = 0;
  watching = true;
}

FreedBlockWatch::~FreedBlockWatch() {
  watching = false;
  std::memset(secret, 0, sizeof secret);
  secretSize = 0;
}

std::size_t FreedBlockWatch::Freed() const { return freed; }
std::size_t FreedBlockWatch::Holding() const { return holding; }

}  // namespace mv::testing

// Every form the sanitizers' runtime replaces too, so no block crosses between two allocators.
void* operator new(std::size_t size) { return mv::testing::AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return mv::testing::AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return mv::testing::Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return mv::testing::Allocate(size);
}
void operator delete(void* p) noexcept { mv::testing::Free(p); }
void operator delete[](void* p) noexcept { mv::testing::Free(p); }
void operator delete(void* p, std::size_t) noexcept { mv::testing::Free(p); }
void operator delete[](void* p, std::size_t) noexcept { mv::testing::Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { mv::testing::Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { mv::testing::Free(p); }
