#include "core/alloc68.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace sc68 {
namespace {

void* runtimeAlloc(unsigned int size) { return std::malloc(size); }
void runtimeFree(void* block) { std::free(block); }

AllocHandler allocHandler = runtimeAlloc;
FreeHandler freeHandler = runtimeFree;

}  // namespace

void setMemoryHandlers(AllocHandler alloc, FreeHandler release)
{
    allocHandler = alloc ? alloc : runtimeAlloc;
    freeHandler = release ? release : runtimeFree;
}

void* alloc68(std::size_t size)
{
    if (size == 0 || size > UINT32_MAX)
        return nullptr;
    return allocHandler(static_cast<unsigned int>(size));
}

void* calloc68(std::size_t size)
{
    void* block = alloc68(size);
    if (block)
        std::memset(block, 0, size);
    return block;
}

void free68(void* block)
{
    if (block)
        freeHandler(block);
}

}  // namespace sc68
