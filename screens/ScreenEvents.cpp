/*
 * Picks the level number to show and books gem payments against the profile, tracing the balance
 * read back afterwards.
 */
#include "screens/ScreenEvents.h"

#include "platform/math/Math.h"
#include "platform/trace/Trace.h"
#include "profile/Profile.h"
#include "screens/IRunHost.h"

#include <nlohmann/json.hpp>

int ShownLevel()
{
    if (IRunHost* run = IRunHost::Current()) return run->LevelNumber();
    Profile* p = Profile::Instance();
    return p ? p->Level() : 1;
}

void PayGems(const char* screen, const char* how, int amount)
{
    Profile* p = Profile::Instance();
    if (!p) return;
    // A negative amount is a charge, as in the shop's unlock; the sum saturates instead of
    // overflowing.
    p->SetCoins(sq::SaturatingAdd(p->Coins(), amount));
    sq::Trace::Get().Emit(
        "gems",
        sq::OrderedJson{{"screen", screen}, {"how", how}, {"amount", amount}, {"balance", p->Coins()}});
}
