#pragma once
// The game program's memory for blocks up to 64 KiB (nearly all of what loading a level asks
// for: tree nodes, strings, components, file texts). Blocks of one size class are cut from spans
// of one reserved address range and go back on a free list per class, so a block costs a few
// instructions where the C heap's search and bookkeeping cost over a hundred. They serve one
// thread, the first to ask (the main thread); other threads get nullptr and use the C heap. The memory is
// kept for the process; the range is only touched as blocks are used. app/HeapOperators.cpp
// routes the game's global operator new through it (not under the sanitizers, which bring their
// own allocator); tests and tools keep the C heap.

#include <cstddef>

namespace sq::smallblocks
{
constexpr std::size_t LARGEST = 65536;

// A block of at least `size` bytes aligned to 16, or nullptr when the size is larger than
// LARGEST, the caller is not the owning thread or the range is used up (or could not be
// reserved): the caller asks the C heap.
void* Allocate(std::size_t size) noexcept;
// Takes back a block Allocate gave, on any thread; false for a pointer it did not give.
bool Release(void* block) noexcept;
// The usable size of a block Allocate gave, 0 for any other pointer.
std::size_t BlockSize(const void* block) noexcept;
} // namespace sq::smallblocks
