// Cost of one settings write and read on the SQLite store (WAL, synchronous=NORMAL), with the
// number of C++ heap allocations per operation reported as "allocs".

#include "platform/store/SqliteSettingsStore.h"
#include "tests/support/AllocationCounter.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace
{
// Owns a database in a temporary directory named after the process id, and deletes both when it
// goes out of scope.
class ScratchStore
{
public:
    ScratchStore()
        : m_dir(std::filesystem::temp_directory_path() / ("sq-bench-" + std::to_string(::getpid()))),
          m_store(std::make_unique<sq::SqliteSettingsStore>(m_dir / "settings.db"))
    {
    }
    ~ScratchStore()
    {
        // Members are destroyed only after this body, so without the reset the store would still
        // exist while its directory is deleted.
        m_store.reset();
        std::filesystem::remove_all(m_dir);
    }
    sq::SqliteSettingsStore& Store() { return *m_store; }

private:
    // Must stay declared before m_store, whose initializer reads it: members are initialized in
    // declaration order.
    std::filesystem::path m_dir;
    std::unique_ptr<sq::SqliteSettingsStore> m_store;
};

template <typename Op> void Measure(benchmark::State& state, Op op)
{
    ScratchStore scratch;
    sq::SqliteSettingsStore& store = scratch.Store();
    // Gives BM_GetProfileRecord its value to read: 200 bytes of x, not the JSON record.
    store.SetString("user.dat", std::string(200, 'x'));
    // Read after the store is built and seeded, so those allocations are left out.
    long before = AllocationCount();
    int32_t i = 0;
    for (auto _ : state)
        op(store, i++);
    // kAvgIterations divides by the iteration count: 3000 allocations over 1000 iterations show as
    // 3.
    state.counters["allocs"] =
        benchmark::Counter(double(AllocationCount() - before), benchmark::Counter::kAvgIterations);
}
} // namespace

static void BM_SetInt(benchmark::State& state)
{
    // The counter is the value written, so each write differs from the one before.
    Measure(state, [](sq::SettingsStore& s, int32_t i) { s.SetInt("SoundOn", i); });
}
BENCHMARK(BM_SetInt);

static void BM_SetProfileRecord(benchmark::State& state)
{
    std::string record = R"({"vip":false,"firstOpen":true,"rateShowed":false,"coins":460,"level":3,)"
                         R"("currentSkin":"Default","ownedSkins":[],"skinProgress":0.1666666716337204,)"
                         R"("unlockSkinIndex":0,"keyAmount":1})";
    // SQLite skips rewriting a row whose bytes did not change, so change one digit each time.
    const size_t digit = record.find("460");
    Measure(state,
            [&](sq::SettingsStore& s, int32_t i)
            {
                // Overwrites the 4 of 460 in place: i = 0 gives 060, 1 gives 160, 10 gives 060
                // again. The length stays the same and no new string is built here.
                record[digit] = char('0' + i % 10);
                s.SetString("user.dat", record);
            });
}
BENCHMARK(BM_SetProfileRecord);

static void BM_GetInt(benchmark::State& state)
{
    Measure(state, [](sq::SettingsStore& s, int32_t) { benchmark::DoNotOptimize(s.GetInt("SoundOn", 1)); });
}
BENCHMARK(BM_GetInt);

static void BM_GetProfileRecord(benchmark::State& state)
{
    Measure(state, [](sq::SettingsStore& s, int32_t) { benchmark::DoNotOptimize(s.GetString("user.dat")); });
}
BENCHMARK(BM_GetProfileRecord);

BENCHMARK_MAIN();
