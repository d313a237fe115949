// Playing a cached clip must not touch the heap: effects fire on hits every frame. The global
// allocation functions (and SDL's) are replaced by counting ones, and each benchmark reports the
// allocations made inside PlayOneShot as the counter "heapAllocs", which must stay 0.

#include "platform/audio/RecordingAudio.h"
#include "platform/audio/SdlMixerAudio.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace
{
// Per thread, so the audio device's own mixing thread is not counted.
thread_local bool t_counting = false;
thread_local long t_allocs = 0;

void* Allocate(std::size_t size)
{
    if (t_counting) ++t_allocs;
    return std::malloc(size ? size : 1);
}

void* AllocateAligned(std::size_t size, std::align_val_t align)
{
    if (t_counting) ++t_allocs;
    void* p = nullptr;
    std::size_t a =
        static_cast<std::size_t>(align) < sizeof(void*) ? sizeof(void*) : static_cast<std::size_t>(align);
    return posix_memalign(&p, a, size ? size : 1) == 0 ? p : nullptr;
}

void* CountingMalloc(size_t size)
{
    return Allocate(size);
}
void* CountingCalloc(size_t n, size_t size)
{
    if (t_counting) ++t_allocs;
    return std::calloc(n, size);
}
void* CountingRealloc(void* p, size_t size)
{
    if (t_counting) ++t_allocs;
    return std::realloc(p, size);
}

struct CountScope
{
    CountScope() { t_counting = true; }
    ~CountScope() { t_counting = false; }
};

std::string ClipPath(const char* key)
{
    return std::string(SQ_ASSETS_DIR) + "/Sounds/" + key + ".wav";
}

void Report(benchmark::State& state)
{
    state.counters["heapAllocs"] = static_cast<double>(t_allocs);
    if (t_allocs != 0) state.SkipWithError("PlayOneShot allocated on the heap");
}

void BM_RecordingPlayOneShot(benchmark::State& state)
{
    sq::RecordingAudio audio;
    auto clip = audio.LoadClip(ClipPath("gem"));
    if (!clip) return state.SkipWithError("gem.wav did not load");
    t_allocs = 0;
    for (auto _ : state)
    {
        CountScope counting;
        audio.PlayOneShot(clip, 0.45f);
    }
    Report(state);
}
BENCHMARK(BM_RecordingPlayOneShot);

void BM_SdlMixerPlayOneShot(benchmark::State& state)
{
    auto audio = sq::SdlMixerAudio::Open();
    if (!audio) return state.SkipWithError("no audio device, not even the dummy driver");
    auto clip = audio->LoadClip(ClipPath("hit-01"));
    if (!clip) return state.SkipWithError("hit-01.wav did not load");
    t_allocs = 0;
    // Past the channel count every play also cuts the oldest one short.
    for (auto _ : state)
    {
        CountScope counting;
        audio->PlayOneShot(clip, 0.8f);
    }
    Report(state);
}
BENCHMARK(BM_SdlMixerPlayOneShot);
} // namespace

// Kept out of line: inlined, GCC would pair the malloc inside one with the free inside another
// (or with a delete) and report a mismatch, not seeing that both sides are replaced.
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
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t align)
{
    if (void* p = AllocateAligned(size, align)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size, std::align_val_t align)
{
    if (void* p = AllocateAligned(size, align)) return p;
    throw std::bad_alloc();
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
    ::operator delete(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept
{
    ::operator delete[](p);
}
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

namespace
{
// A zero is only worth something if the counter sees allocations at all.
bool CounterWorks()
{
    t_allocs = 0;
    {
        CountScope counting;
        int* p = new int(1);
        benchmark::DoNotOptimize(p);
        delete p;
        SDL_free(SDL_malloc(16));
    }
    bool works = t_allocs == 2;
    t_allocs = 0;
    return works;
}
} // namespace

int main(int argc, char** argv)
{
    // Before SDL allocates anything, so its frees match.
    SDL_SetMemoryFunctions(CountingMalloc, CountingCalloc, CountingRealloc, std::free);
    // No sound card on build machines; a real device can still be chosen from the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!CounterWorks())
    {
        std::fprintf(stderr, "bench_audio: the allocation counter does not see allocations\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
