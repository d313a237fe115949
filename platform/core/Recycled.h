#pragma once
// Memory for small objects that come and go with every hit: the life blocks of handles and the
// frames of timed routines. Freed blocks wait on a free list per size class and are handed out
// again, so once the first hits have filled the lists such frames allocate nothing. The memory is
// kept for the process. Under AddressSanitizer every block comes from the heap instead, so that a
// use after free is still caught.

#include <cstddef>

namespace sq::recycled
{
void* Allocate(std::size_t size);
void Release(void* block, std::size_t size) noexcept;
} // namespace sq::recycled
