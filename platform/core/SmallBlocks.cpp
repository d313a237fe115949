#include "platform/core/SmallBlocks.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <sys/mman.h>

namespace sq::smallblocks
{
namespace
{
// Classes 1 to 64 hold c * 16 bytes; above 1 KiB four classes share each doubling (1280, 1536,
// 1792, 2048, 2560, ...), so a block wastes at most a fifth of itself.
constexpr std::size_t GRAIN = 16;
constexpr std::size_t FINE = 1024;
constexpr std::size_t FINE_CLASSES = FINE / GRAIN;
constexpr std::size_t STEPS = 4;
constexpr std::size_t CLASSES = FINE_CLASSES + STEPS * (std::bit_width(LARGEST / FINE) - 1);
static_assert(LARGEST % FINE == 0 && std::has_single_bit(LARGEST / FINE) && CLASSES < 256);
constexpr std::size_t SPAN_SHIFT = 15;
constexpr std::size_t SPAN = std::size_t(1) << SPAN_SHIFT;
// Address space, not memory: pages are mapped in by the kernel as blocks first touch them, a
// huge page at a time where the kernel grants them (one fault in place of 512: the faults of
// small pages were a fifth of a first frame's time).
constexpr std::size_t RESERVE = std::size_t(1) << 30;
constexpr std::size_t HUGE_PAGE = std::size_t(2) << 20;
constexpr std::size_t SPANS = RESERVE / SPAN;

// The class of a size from 1 to FINE, a multiple of GRAIN each; BytesOf(c) is c * GRAIN for them.
constexpr std::size_t FineClassOf(std::size_t size)
{
    return (size + GRAIN - 1) / GRAIN;
}

constexpr std::size_t ClassOf(std::size_t size)
{
    if (size <= FINE) return size ? FineClassOf(size) : 1;
    const std::size_t doubling = std::bit_width((size - 1) / FINE) - 1;
    const std::size_t low = FINE << doubling;
    return FINE_CLASSES + STEPS * doubling + (size - low - 1) / (low / STEPS) + 1;
}

constexpr std::size_t BytesOf(std::size_t c)
{
    if (c <= FINE_CLASSES) return c * GRAIN;
    const std::size_t doubling = (c - FINE_CLASSES - 1) / STEPS;
    const std::size_t step = (c - FINE_CLASSES - 1) % STEPS + 1;
    const std::size_t low = FINE << doubling;
    return low + step * (low / STEPS);
}
static_assert(ClassOf(1025) == FINE_CLASSES + 1 && BytesOf(FINE_CLASSES + 1) == 1280);
static_assert(ClassOf(LARGEST) == CLASSES && BytesOf(CLASSES) == LARGEST);

// A class's blocks come a run of spans at a time, at least four blocks to a run.
constexpr std::size_t RunOf(std::size_t bytes)
{
    return bytes * 4 <= SPAN ? 1 : bytes * 4 / SPAN;
}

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

// One thread owns the blocks: the first to ask, the main thread while the program's statics are
// built. Its lists take no lock. Other threads ask the C heap; a block they release goes on a
// shared stack per class that the owner takes whole when its own list runs dry, so that blocks
// freed on a writer thread come back instead of piling up on a list nobody allocates from.
struct OwnerLists
{
    FreeBlock* free[CLASSES + 1];
    char* next[CLASSES + 1];
    char* end[CLASSES + 1];
};
OwnerLists g_lists;
std::atomic<FreeBlock*> g_released[CLASSES + 1];
std::atomic<bool> g_ownerClaimed{false};
enum class Role : unsigned char
{
    Unknown, // zero: thread storage is usable before any constructor has run
    Owner,
    Other,
};
thread_local Role t_role;

[[gnu::noinline]] bool ClaimRole() noexcept
{
    bool expected = false;
    t_role = g_ownerClaimed.compare_exchange_strong(expected, true, std::memory_order_acq_rel) ? Role::Owner
                                                                                               : Role::Other;
    return t_role == Role::Owner;
}

bool IsOwner() noexcept
{
    const Role role = t_role;
    if (role == Role::Unknown) [[unlikely]]
        return ClaimRole();
    return role == Role::Owner;
}

char* Base() noexcept
{
    if (char* base = g_base.load(std::memory_order_acquire)) return base;
    if (g_unavailable.load(std::memory_order_relaxed)) return nullptr;
    void* map = mmap(nullptr, RESERVE + HUGE_PAGE, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (map == MAP_FAILED)
    {
        g_unavailable.store(true, std::memory_order_relaxed);
        return nullptr;
    }
    const auto at = reinterpret_cast<std::uintptr_t>(map);
    char* aligned = reinterpret_cast<char*>((at + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1));
    madvise(aligned, RESERVE, MADV_HUGEPAGE); // a refusal leaves small pages, which work as well
    char* expected = nullptr;
    if (!g_base.compare_exchange_strong(expected, aligned, std::memory_order_acq_rel))
    {
        munmap(map, RESERVE + HUGE_PAGE); // another thread reserved first
        return expected;
    }
    return aligned;
}

// Out of line, so that the common path saves no registers.
[[gnu::noinline]] char* NewRun(OwnerLists& t, std::size_t c, std::size_t bytes) noexcept
{
    char* base = Base();
    if (!base) return nullptr;
    const std::size_t spans = RunOf(bytes);
    const std::size_t first = g_nextSpan.fetch_add(spans, std::memory_order_relaxed);
    if (first + spans > SPANS) return nullptr;
    for (std::size_t s = first; s < first + spans; ++s)
        g_spanClass[s] = static_cast<unsigned char>(c);
    char* p = base + first * SPAN;
    t.end[c] = p + spans * SPAN / bytes * bytes;
    return p;
}

std::size_t SpanOf(const void* block, const char* base) noexcept
{
    return (reinterpret_cast<std::uintptr_t>(block) - reinterpret_cast<std::uintptr_t>(base)) >> SPAN_SHIFT;
}

bool Owns(const void* block, const char* base) noexcept
{
    return base && reinterpret_cast<std::uintptr_t>(block) - reinterpret_cast<std::uintptr_t>(base) < RESERVE;
}

// A class's next block: its free list, then what other threads gave back, then the rest of its run.
inline void* Take(std::size_t c, std::size_t bytes) noexcept
{
    OwnerLists& t = g_lists;
    if (FreeBlock* b = t.free[c])
    {
        t.free[c] = b->next;
        return b;
    }
    if (g_released[c].load(std::memory_order_relaxed))
        if (FreeBlock* b = g_released[c].exchange(nullptr, std::memory_order_acquire))
        {
            t.free[c] = b->next;
            return b;
        }
    char* p = t.next[c];
    if (p == t.end[c])
    {
        p = NewRun(t, c, bytes);
        if (!p) return nullptr;
    }
    t.next[c] = p + bytes;
    return p;
}

[[gnu::noinline]] void* AllocateSlow(std::size_t size) noexcept
{
    if (size > LARGEST || !IsOwner()) return nullptr;
    const std::size_t c = ClassOf(size);
    return Take(c, BytesOf(c));
}
} // namespace

// Loading asks for tens of thousands of small blocks: the common case (the owner, a size of the
// fine classes, a block on the list or left in the run) makes no call and saves no register.
void* Allocate(std::size_t size) noexcept
{
    if (size - 1 < FINE && t_role == Role::Owner) [[likely]]
    {
        const std::size_t c = FineClassOf(size);
        OwnerLists& t = g_lists;
        if (FreeBlock* b = t.free[c])
        {
            t.free[c] = b->next;
            return b;
        }
        char* p = t.next[c];
        if (p != t.end[c] && !g_released[c].load(std::memory_order_relaxed))
        {
            t.next[c] = p + c * GRAIN;
            return p;
        }
    }
    return AllocateSlow(size);
}

bool Release(void* block) noexcept
{
    const char* base = g_base.load(std::memory_order_relaxed);
    if (!Owns(block, base)) return false;
    const std::size_t c = g_spanClass[SpanOf(block, base)];
    auto* b = static_cast<FreeBlock*>(block);
    if (IsOwner())
    {
        b->next = g_lists.free[c];
        g_lists.free[c] = b;
        return true;
    }
    // Pushes only; the owner takes the whole stack at once, so a popped block never comes back
    // under a pusher's feet.
    b->next = g_released[c].load(std::memory_order_relaxed);
    while (!g_released[c].compare_exchange_weak(b->next, b, std::memory_order_release,
                                                std::memory_order_relaxed))
    {
    }
    return true;
}

std::size_t BlockSize(const void* block) noexcept
{
    const char* base = g_base.load(std::memory_order_acquire);
    if (!Owns(block, base)) return 0;
    return BytesOf(g_spanClass[SpanOf(block, base)]);
}
} // namespace sq::smallblocks
