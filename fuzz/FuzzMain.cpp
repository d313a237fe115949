// One libFuzzer program per target; the build names the target (SQ_FUZZ_TARGET).
#include "fuzz/FuzzTargets.h"
#include "platform/core/Log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
fuzz::Target Chosen()
{
    for (const fuzz::NamedTarget& t : fuzz::TARGETS)
        if (std::strcmp(t.name, SQ_FUZZ_TARGET) == 0) return t.run;
    std::fprintf(stderr, "fuzz: no target %s\n", SQ_FUZZ_TARGET);
    std::abort();
}
} // namespace

// Fuzzing writes many log lines a second; nobody reads them.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    sq::Log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fuzz::Target target = Chosen();
    return target(data, size);
}
