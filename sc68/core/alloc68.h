// Memory for the music library. Every allocation of the library goes through
// these, so that the application's handlers (api68_setup) are honoured.
//
// Each instance has handlers of its own: the api layer names them with a
// MemoryFrom on the calling thread for the length of each call, so that the
// modules below allocate from the right ones without knowing of instances.
// Outside any MemoryFrom the process's handlers serve (the C runtime's unless
// setMemoryHandlers changed them).
#pragma once
#include <cstddef>

namespace sc68 {

using AllocHandler = void* (*)(unsigned int size);
using FreeHandler = void (*)(void* block);

struct MemoryHandlers {
    AllocHandler alloc;   // null: the C runtime's malloc
    FreeHandler release;  // null: the C runtime's free
};

// Install the process's handlers; a null handler means the C runtime's.
void setMemoryHandlers(AllocHandler alloc, FreeHandler release);

// While it lives, alloc68 and free68 on this thread use `handlers`.
class MemoryFrom {
public:
    explicit MemoryFrom(const MemoryHandlers& handlers);
    ~MemoryFrom();
    MemoryFrom(const MemoryFrom&) = delete;
    MemoryFrom& operator=(const MemoryFrom&) = delete;

private:
    const MemoryHandlers* previous_;
};

// Allocation fails (returns null) for zero sizes and for sizes that do not
// fit the handler's 32-bit count.
void* alloc68(std::size_t size);
void* calloc68(std::size_t size);  // zero-filled
void free68(void* block);          // null is fine

}  // namespace sc68
