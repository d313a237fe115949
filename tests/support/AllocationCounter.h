#pragma once
// Counts heap allocations by replacing the global allocation functions. Include it in exactly one
// source file of a benchmark or test program; read AllocationCount() around the code under test.
// The whole ordinary family is replaced, so every pointer meets the free() that matches it.

#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long> g_allocationCount{0};
// Called with the size of every allocation while set; a benchmark uses it to find who allocates.
inline void (*g_allocationHook)(std::size_t) = nullptr;

inline long AllocationCount()
{
    return g_allocationCount.load(std::memory_order_relaxed);
}

// Kept out of line: inlined, GCC would pair the malloc inside one with the free inside another
// (or with a delete) and report a mismatch, not seeing that both sides are replaced.
[[gnu::noinline]] void* operator new(std::size_t n)
{
    g_allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (g_allocationHook) g_allocationHook(n);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t n)
{
    return operator new(n);
}
[[gnu::noinline]] void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    g_allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (g_allocationHook) g_allocationHook(n);
    return std::malloc(n ? n : 1);
}
[[gnu::noinline]] void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept
{
    return operator new(n, tag);
}
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
