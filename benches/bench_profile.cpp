// Saving the profile record: serialise "user.dat" and commit it to the SQLite settings store.

#include "core/Singleton.h"
#include "platform/app/Application.h"
#include "platform/scene/World.h"
#include "platform/store/SqliteSettingsStore.h"
#include "profile/Profile.h"

#include <benchmark/benchmark.h>
#include <filesystem>

// Times a coin change plus SaveData against a store on disk; creating and removing the directory
// stay outside the timed loop.
static void BM_ProfileSave(benchmark::State& state)
{
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / "sq_bench_profile";
    // Each call starts without a database left by an interrupted run; a missing directory is no
    // error here.
    fs::remove_all(dir);
    {
        // Declared before the world, so it outlives it; the inner block ends both before the
        // directory is deleted.
        sq::SqliteSettingsStore store(dir / "settings.db");
        sq::World world;
        world.MakeCurrent();
        sq::Application::SetStore(&store);
        world.CreateScene("Bench");
        Profile* profile = Profile::Instance();
        int32_t coins = 0;
        for (auto _ : state)
        {
            // Counts 1, 2, 3 and so on, so successive saves carry different data.
            profile->SetCoins(++coins);
            profile->SaveData();
        }
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_ProfileSave)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Times Write alone on a filled-in record, with no world or store involved.
static void BM_ProfileSerialise(benchmark::State& state)
{
    UserData d;
    d.ownedSkins = {"Default", "Frog", "Robot", "Ninja"};
    d.skinProgress = 0.8333333f;
    for (auto _ : state)
        benchmark::DoNotOptimize(d.Write());
}
BENCHMARK(BM_ProfileSerialise)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
