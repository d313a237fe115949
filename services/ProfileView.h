#pragma once
// The little the services read about the player: the profile's VIP flag and level, and the user's
// vibration setting. Read from the stored records ("user.dat", "VibrateOn") until the profile
// component is part of this build; callers do not change when it is.

class ProfileView
{
public:
    static bool VIP();
    static int Level();
    static bool VibrateOn();
};
