// Memory for the music library. Every allocation of the library goes through
// these, so that the application's handlers (api68_setup) are honoured.
#pragma once
#include <cstddef>

namespace sc68 {

using AllocHandler = void* (*)(unsigned int size);
using FreeHandler = void (*)(void* block);

// Install the application's handlers; a null handler means the C runtime's.
void setMemoryHandlers(AllocHandler alloc, FreeHandler release);

// Allocation fails (returns null) for zero sizes and for sizes that do not
// fit the handler's 32-bit count.
void* alloc68(std::size_t size);
void* calloc68(std::size_t size);  // zero-filled
void free68(void* block);          // null is fine

}  // namespace sc68
