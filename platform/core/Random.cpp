#include "platform/core/Random.h"

#include "platform/scene/PerWorld.h"
#include "platform/scene/World.h"

namespace sq
{
namespace
{
constexpr uint64_t DEFAULT_SEED = 0x5EEDu;

// Each world draws from its own source, so a new world (a new run, a new test) starts from the
// default seed whatever an earlier one drew.
struct RandomState
{
    uint64_t seed = DEFAULT_SEED;
    std::mt19937_64 engine{DEFAULT_SEED};
};

RandomState& State()
{
    if (World* world = World::Current()) return world->State<RandomState>();
    return NoWorldScratch<RandomState>("the random source was reached with no world current");
}
} // namespace

std::mt19937_64& Random::Engine()
{
    return State().engine;
}

void Random::InitState(uint64_t seed)
{
    RandomState& s = State();
    s.seed = seed;
    s.engine.seed(seed);
}

uint64_t Random::Seed()
{
    return State().seed;
}

// Draws are built from raw 64-bit outputs, not library distributions, so a seed gives the same
// sequence on every standard library.
static double Unit()
{
    return static_cast<double>(Random::RangeInclusive(0, (1 << 30) - 1)) / ((1 << 30) - 1);
}

int Random::RangeInclusive(int lo, int hi)
{
    if (hi <= lo) return lo;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    // Rejection sampling keeps every value equally likely.
    uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t r;
    do
        r = Engine()();
    while (r >= limit);
    return static_cast<int>(lo + static_cast<int64_t>(r % span));
}

int Random::Range(int lo, int hiExclusive)
{
    return hiExclusive <= lo ? lo : RangeInclusive(lo, hiExclusive - 1);
}

float Random::Range(float lo, float hi)
{
    return lo + static_cast<float>(Unit()) * (hi - lo);
}

float Random::Value()
{
    return static_cast<float>(Unit());
}

Vector2 Random::InsideUnitCircle()
{
    for (;;)
    {
        Vector2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (p.x * p.x + p.y * p.y <= 1.0f) return p;
    }
}

Vector3 Random::InsideUnitSphere()
{
    for (;;)
    {
        Vector3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (Dot(p, p) <= 1.0f) return p;
    }
}

Quaternion Random::Rotation()
{
    // Uniform over rotations (Shoemake).
    float u1 = Value(), u2 = Value() * 6.2831853f, u3 = Value() * 6.2831853f;
    float a = std::sqrt(1.0f - u1), b = std::sqrt(u1);
    return glm::normalize(Quaternion(b * std::cos(u3), a * std::sin(u2), a * std::cos(u2), b * std::sin(u3)));
}
} // namespace sq
