/*
 * Awake initialises whichever services exist, analytics before ads, and raises Initialized only
 * after those calls, even when neither service is there.
 */
#include "run/GameManager.h"

#include "platform/app/Application.h"
#include "platform/scene/World.h"
#include "platform/template/ComponentRegistry.h"
#include "services/Ads.h"
#include "services/Analytics.h"

SQ_REGISTER_COMPONENT(GameManager)

void GameManager::Awake()
{
    sq::Application::SetTargetFrameRate(60);
    world().DontDestroyOnLoad(Object());
    if (Analytics* a = Analytics::Instance()) a->Init();
    if (Ads* ads = Ads::Instance()) ads->Init();
    Initialized = true;
}
