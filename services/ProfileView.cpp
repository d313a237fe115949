/*
 * Reads the profile and settings singletons, answering not VIP, level 1 and vibration on when the
 * instance is missing.
 */
#include "services/ProfileView.h"

#include "profile/Profile.h"
#include "profile/UserSettings.h"

bool ProfileView::VIP()
{
    Profile* p = Profile::Instance();
    return p && p->VIP();
}

int ProfileView::Level()
{
    Profile* p = Profile::Instance();
    return p ? p->Level() : 1;
}

bool ProfileView::VibrateOn()
{
    UserSettings* s = UserSettings::Instance();
    return !s || s->VibrateOn();
}
