#include "platform/core/Recycled.h"

#include "platform/core/Sanitizers.h"

#include <new>

#define SQ_RECYCLE (!SQ_ADDRESS_SANITIZER)

namespace sq::recycled
{
namespace
{
constexpr std::size_t GRAIN = 16;
constexpr std::size_t CLASSES = 64; // blocks up to 1 KiB; larger ones are rare and go to the heap

struct FreeBlock
{
    FreeBlock* next;
};
// Per thread, so that no lock is needed; a block freed on another thread joins that thread's list.
thread_local FreeBlock* t_free[CLASSES] = {};

std::size_t ClassOf(std::size_t size)
{
    return (size + GRAIN - 1) / GRAIN;
}
} // namespace

void* Allocate(std::size_t size)
{
    const std::size_t c = ClassOf(size);
    if (!SQ_RECYCLE || c >= CLASSES) return ::operator new(size);
    if (FreeBlock* b = t_free[c])
    {
        t_free[c] = b->next;
        return b;
    }
    return ::operator new(c* GRAIN);
}

void Release(void* block, std::size_t size) noexcept
{
    if (!block) return;
    const std::size_t c = ClassOf(size);
    if (!SQ_RECYCLE || c >= CLASSES)
    {
        ::operator delete(block);
        return;
    }
    auto* b = static_cast<FreeBlock*>(block);
    b->next = t_free[c];
    t_free[c] = b;
}
} // namespace sq::recycled
