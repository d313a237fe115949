// Main-thread cost of the services: queueing one analytics event for the JSON-lines writer,
// reading a geolocation answer, one haptic through the simulated host, one host pump.

#include "platform/analytics/JsonLinesAnalyticsSink.h"
#include "platform/app/Application.h"
#include "platform/core/Log.h"
#include "platform/host/DesktopHost.h"
#include "platform/scene/World.h"
#include "platform/store/MemorySettingsStore.h"
#include "services/AndroidTaptic.h"
#include "services/CountryLookup.h"
#include "services/Taptic.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

using namespace sq;

// The sink is built before the loop and its directory deleted after it, so neither counts towards
// the time per event.
static void AnalyticsRecord(benchmark::State& state)
{
    // The process id keeps two runs at once from sharing, and deleting, the same directory.
    auto path = std::filesystem::temp_directory_path() / ("sq-bench-analytics-" + std::to_string(::getpid()));
    {
        // The inner block ends the sink's life before remove_all deletes the directory it writes
        // into.
        JsonLinesAnalyticsSink sink(path / JsonLinesAnalyticsSink::FILE_NAME);
        for (auto _ : state)
        {
            sink.Record("level_12_start", {{"placement", "coin_in_shop"}});
            // Keep the queue from filling, off the clock.
            if (state.iterations() % 1024 == 0)
            {
                state.PauseTiming();
                sink.Flush();
                state.ResumeTiming();
            }
        }
        // The timer stops when the loop ends, so this last flush is not measured.
        sink.Flush();
    }
    std::filesystem::remove_all(path);
}
BENCHMARK(AnalyticsRecord);

static void ReadGeolocationAnswer(benchmark::State& state)
{
    const std::string body =
        R"({"status":"success","country":"Pakistan","countryCode":"PK","region":"PB",)"
        R"("regionName":"Punjab","city":"Lahore","zip":"54000","lat":31.558,"lon":74.3507,)"
        R"("timezone":"Asia/Karachi","isp":"Example","org":"","as":"AS0","query":"203.0.113.9"})";
    Log::SetEnabled(false); // as after the advert facade starts
    for (auto _ : state)
        benchmark::DoNotOptimize(CountryLookup::ReadCountryCode(body));
    // The switch is static and outlasts this function, so logging goes back on for benchmarks run
    // later in the same process.
    Log::SetEnabled(true);
}
BENCHMARK(ReadGeolocationAnswer);

static void HapticThroughTheHost(benchmark::State& state)
{
    MemorySettingsStore store;
    DesktopHost host;
    World world;
    world.MakeCurrent();
    // Success takes no arguments, so the world, store and host are installed as the current ones
    // first, outside the timed loop.
    Application::SetStore(&store);
    HostBridge::SetCurrent(&host);
    for (auto _ : state)
        Taptic::Success();
}
BENCHMARK(HapticThroughTheHost);

static void HostPump(benchmark::State& state)
{
    World world;
    world.MakeCurrent();
    // The pump gets a newly created scene with nothing added to it here, and a fixed step of 1/60
    // s, about 16.7 ms, however long a pass really takes.
    world.CreateScene("Gameplay");
    DesktopHost host;
    for (auto _ : state)
        host.Pump(world, 1.0f / 60.0f);
}
BENCHMARK(HostPump);

BENCHMARK_MAIN();
