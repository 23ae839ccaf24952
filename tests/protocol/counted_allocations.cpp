/*
 * Replaces the program's global new and delete with malloc and free, and counts calls to new
 * between CountAllocations(true) and CountAllocations(false). Flag and counter are thread-local,
 * so each thread has to switch counting on for itself.
 */
#include "counted_allocations.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool counting = false;
thread_local size_t counted = 0;

void* Allocate(std::size_t size) {
  if (counting) ++counted;
  // malloc(0) may return null, which would be mistaken for failure, so at least one byte is
  // requested.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void CountAllocations(bool on) {
  counting = on;
  // Switching off keeps the count for reading afterwards.
  if (on) counted = 0;
}

size_t CountedAllocations() { return counted; }

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (counting) ++counted;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (counting) ++counted;
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
