#include "platform/core/SmallBlocks.h"

#include <atomic>
#include <cstdint>
#include <sys/mman.h>

namespace sq::smallblocks
{
namespace
{
constexpr std::size_t GRAIN = 16;
constexpr std::size_t CLASSES = LARGEST / GRAIN; // class c holds blocks of c * GRAIN bytes
constexpr std::size_t SPAN_SHIFT = 16;
constexpr std::size_t SPAN = std::size_t(1) << SPAN_SHIFT;
// Address space, not memory: pages are mapped in by the kernel as blocks first touch them.
constexpr std::size_t RESERVE = std::size_t(1) << 30;
constexpr std::size_t SPANS = RESERVE / SPAN;

struct FreeBlock
{
    FreeBlock* next;
};

std::atomic<char*> g_base{nullptr};
std::atomic<bool> g_unavailable{false};
std::atomic<std::size_t> g_nextSpan{0};
// The class of each span handed out. A span's entry is written before any block of it exists,
// and a block reaches another thread only through that thread's own synchronisation.
unsigned char g_spanClass[SPANS];

// Per thread, so that the common case takes no lock; a block released on another thread joins
// that thread's list. Zero-initialised thread storage: usable before any constructor has run.
struct ThreadLists
{
    FreeBlock* free[CLASSES + 1];
    char* next[CLASSES + 1];
    char* end[CLASSES + 1];
};
thread_local ThreadLists t_lists;

char* Base() noexcept
{
    if (char* base = g_base.load(std::memory_order_acquire)) return base;
    if (g_unavailable.load(std::memory_order_relaxed)) return nullptr;
    void* map =
        mmap(nullptr, RESERVE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (map == MAP_FAILED)
    {
        g_unavailable.store(true, std::memory_order_relaxed);
        return nullptr;
    }
    char* expected = nullptr;
    if (!g_base.compare_exchange_strong(expected, static_cast<char*>(map), std::memory_order_acq_rel))
    {
        munmap(map, RESERVE); // another thread reserved first
        return expected;
    }
    return static_cast<char*>(map);
}

char* NewSpan(std::size_t c) noexcept
{
    char* base = Base();
    if (!base) return nullptr;
    const std::size_t span = g_nextSpan.fetch_add(1, std::memory_order_relaxed);
    if (span >= SPANS) return nullptr;
    g_spanClass[span] = static_cast<unsigned char>(c);
    return base + span * SPAN;
}

std::size_t SpanOf(const void* block, const char* base) noexcept
{
    return (reinterpret_cast<std::uintptr_t>(block) - reinterpret_cast<std::uintptr_t>(base)) >> SPAN_SHIFT;
}

bool Owns(const void* block, const char* base) noexcept
{
    return base && reinterpret_cast<std::uintptr_t>(block) - reinterpret_cast<std::uintptr_t>(base) < RESERVE;
}
} // namespace

void* Allocate(std::size_t size) noexcept
{
    const std::size_t c = size ? (size + GRAIN - 1) / GRAIN : 1;
    if (c > CLASSES) return nullptr;
    ThreadLists& t = t_lists;
    if (FreeBlock* b = t.free[c])
    {
        t.free[c] = b->next;
        return b;
    }
    const std::size_t bytes = c * GRAIN;
    char* p = t.next[c];
    if (p == t.end[c])
    {
        p = NewSpan(c);
        if (!p) return nullptr;
        t.end[c] = p + SPAN / bytes * bytes;
    }
    t.next[c] = p + bytes;
    return p;
}

bool Release(void* block) noexcept
{
    const char* base = g_base.load(std::memory_order_relaxed);
    if (!Owns(block, base)) return false;
    const std::size_t c = g_spanClass[SpanOf(block, base)];
    ThreadLists& t = t_lists;
    auto* b = static_cast<FreeBlock*>(block);
    b->next = t.free[c];
    t.free[c] = b;
    return true;
}

std::size_t BlockSize(const void* block) noexcept
{
    const char* base = g_base.load(std::memory_order_acquire);
    if (!Owns(block, base)) return 0;
    return g_spanClass[SpanOf(block, base)] * GRAIN;
}
} // namespace sq::smallblocks
