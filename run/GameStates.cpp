/*
 * Connects the state machine to the run's controller: entering a state stores the Gameplay
 * pointer, and Execute then drives the level or the steering through it. Init builds the run, Play
 * advances it, and Win and Lose carry out the ending once on entry. Both endings finish by filling
 * the shared RunReport from the controller, the character and the profile.
 */
#include "run/GameStates.h"

#include "core/GameConstanst.h"
#include "elements/BonusCoinElement.h"
#include "level/FogTransition.h"
#include "platform/math/Math.h"
#include "player/Blob.h"
#include "player/Character.h"
#include "profile/Profile.h"
#include "run/Gameplay.h"
#include "run/RunReport.h"
#include "screens/SceneMaster.h"
#include "services/Analytics.h"
#include "services/SoundManager.h"
#include "services/Taptic.h"

void GameStateBase::Enter(sq::Component* data)
{
    // The cast gives null for any other component, which is why the states test game before using
    // it.
    game = dynamic_cast<Gameplay*>(data);
}

void InitState::Enter(sq::Component* data)
{
    GameStateBase::Enter(data);
    if (game) game->Init();
}

void InitState::Execute()
{
    // Steering is live on the Home screen, before the run starts.
    if (game && game->GetCharacter()) game->GetCharacter()->DoSwpie();
}

void PlayState::Execute()
{
    if (!game) return;
    game->DoFrame();
    // Finished is asked after DoFrame, so a landing begun within this frame already stops the
    // steering.
    if (!game->Finished() && game->GetCharacter()) game->GetCharacter()->DoSwpie();
}

namespace
{
void Report(Gameplay& game, const char* outcome)
{
    RunReport& r = RunReport::Current();
    r.outcome = outcome;
    r.earnedGem = game.EarnedGem;
    Character* c = game.GetCharacter();
    r.size = c && c->GetBlob() ? c->GetBlob()->Size() : 0.0f;
    r.xCount = BonusCoinElement::XCount;
    if (Profile* p = Profile::Instance())
    {
        r.keys = p->KeyAmount();
        // Relies on Gameplay::Init having stored keysAtStart for this run.
        r.keysCollected = r.keys - r.keysAtStart;
        r.coins = p->Coins();
    }
    // A negative start time means play never began, and seconds is then left as it was.
    if (r.playStartSeconds >= 0.0)
        r.seconds = static_cast<float>(game.world().time.time - r.playStartSeconds);
    r.finished = true;
}
} // namespace

void WinState::Enter(sq::Component* data)
{
    GameStateBase::Enter(data);
    if (!game) return;
    Taptic::Success();
    Profile* profile = Profile::Instance();
    int level = profile ? profile->Level() : 1;
    // Logged with the level read before the raise: winning level 5 logs "win_5" and sets the
    // profile to 6.
    if (Analytics* a = Analytics::Instance()) a->LogEvent("win_" + std::to_string(level));
    if (profile) profile->SetLevel(sq::SaturatingAdd(level, 1));
    FogTransition::Start(*game, 6.0f, GameConstanst::FogStartDistanceFar, GameConstanst::FogEndDistanceFar);
    if (SceneMaster* sm = SceneMaster::Instance()) sm->OpenScene(SceneID::Result);
    Report(*game, "win");
}

void LoseState::Enter(sq::Component* data)
{
    GameStateBase::Enter(data);
    if (!game) return;
    Profile* profile = Profile::Instance();
    if (Analytics* a = Analytics::Instance())
        a->LogEvent("lose_" + std::to_string(profile ? profile->Level() : 1));
    if (SceneMaster* sm = SceneMaster::Instance()) sm->OpenScene(SceneID::Result);
    if (SoundManager* s = SoundManager::Instance()) s->PlaySFX("DM-CGS-44", 1.0f);
    Taptic::Failure();
    Report(*game, "lose");
}
