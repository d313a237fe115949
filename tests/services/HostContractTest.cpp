// The desktop host keeps the host contract (the JNI host runs the same table in tests/jni).

#include "tests/support/HostContract.h"

using namespace sq;

namespace
{
class DesktopHarness : public hostcontract::Harness
{
public:
    explicit DesktopHarness(AdAnswerMode mode) : m_host(Options(mode)) {}
    HostBridge& Host() override { return m_host; }
    // Tasks handed over in one pump run in the next; answers go out at the end of a pump.
    void Settle(World& world) override
    {
        m_host.Pump(world, 1.0f / 60.0f);
        m_host.Pump(world, 1.0f / 60.0f);
    }

private:
    static DesktopHostOptions Options(AdAnswerMode mode)
    {
        DesktopHostOptions o;
        o.answers = mode;
        return o;
    }
    DesktopHost m_host;
};

class DesktopHostContract : public ::testing::TestWithParam<hostcontract::Case>
{
};
} // namespace

TEST_P(DesktopHostContract, Holds)
{
    hostcontract::Run(GetParam(), [](AdAnswerMode mode) { return std::make_unique<DesktopHarness>(mode); });
}

INSTANTIATE_TEST_SUITE_P(Cases, DesktopHostContract, ::testing::ValuesIn(hostcontract::Cases()),
                         hostcontract::Name);
