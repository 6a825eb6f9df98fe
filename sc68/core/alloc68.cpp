#include "core/alloc68.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace sc68 {
namespace {

void* runtimeAlloc(unsigned int size) { return std::malloc(size); }
void runtimeFree(void* block) { std::free(block); }

MemoryHandlers processHandlers{runtimeAlloc, runtimeFree};
thread_local const MemoryHandlers* currentHandlers = nullptr;

const MemoryHandlers& current() { return currentHandlers ? *currentHandlers : processHandlers; }

}  // namespace

void setMemoryHandlers(AllocHandler alloc, FreeHandler release)
{
    processHandlers.alloc = alloc ? alloc : runtimeAlloc;
    processHandlers.release = release ? release : runtimeFree;
}

MemoryFrom::MemoryFrom(const MemoryHandlers& handlers) : previous_(currentHandlers) { currentHandlers = &handlers; }

MemoryFrom::~MemoryFrom() { currentHandlers = previous_; }

void* alloc68(std::size_t size)
{
    if (size == 0 || size > UINT32_MAX)
        return nullptr;
    const MemoryHandlers& handlers = current();
    return (handlers.alloc ? handlers.alloc : runtimeAlloc)(static_cast<unsigned int>(size));
}

void* calloc68(std::size_t size)
{
    if (size == 0 || size > UINT32_MAX)
        return nullptr;
    // The runtime's own: a large block comes as fresh pages, zero already,
    // and only those then used are ever touched.
    const MemoryHandlers& handlers = current();
    if (!handlers.alloc || handlers.alloc == runtimeAlloc)
        return std::calloc(1, size);
    void* block = handlers.alloc(static_cast<unsigned int>(size));
    if (block)
        std::memset(block, 0, size);
    return block;
}

void free68(void* block)
{
    if (!block)
        return;
    const MemoryHandlers& handlers = current();
    (handlers.release ? handlers.release : runtimeFree)(block);
}

}  // namespace sc68
