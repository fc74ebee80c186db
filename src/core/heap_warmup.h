#pragma once

#include <cstddef>

namespace orvex {

// A run's heap grows to a few hundred kilobytes within milliseconds, and scripts start the
// program once per value. On a virtual machine the first touch of each new heap page is a
// costly trap into the host: this grows the heap by `bytes` at once and maps its pages in with
// one system call. Only a hint: where the system or the allocator does not take it, the run goes
// on as before. For programs, not for the library's callers: it sets how their heap grows.
void warm_up_heap(std::size_t bytes);

}  // namespace orvex
