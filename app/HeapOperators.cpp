// The game program's global operator new and delete: small blocks from sq::smallblocks, the rest
// from the C heap. Aligned forms keep the runtime's own (the C heap's aligned_alloc and free).
// Under the sanitizers their allocator stays in charge, so that misuse of memory is still caught.
// Kept out of line, as the allocation counter of the tests is: inlined, GCC would pair the
// malloc inside one with the free inside another and report a mismatch.

#include "platform/core/Sanitizers.h"
#include "platform/core/SmallBlocks.h"

#include <cstdlib>
#include <new>

#define SQ_SMALL_BLOCKS (!SQ_SANITIZED)

#if SQ_SMALL_BLOCKS
namespace
{
void* Allocate(std::size_t size) noexcept
{
    if (void* p = sq::smallblocks::Allocate(size)) return p;
    return std::malloc(size ? size : 1);
}

void Release(void* p) noexcept
{
    if (p && !sq::smallblocks::Release(p)) std::free(p);
}
} // namespace

[[gnu::noinline]] void* operator new(std::size_t size)
{
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size)
{
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    Release(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept
{
    Release(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    Release(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept
{
    Release(p);
}
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept
{
    Release(p);
}
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    Release(p);
}
#endif
