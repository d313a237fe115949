#pragma once
// The little the services read about the player: the profile's VIP flag and level, and the user's
// vibration setting, with safe answers while the services are shutting down.

class ProfileView
{
public:
    static bool VIP();
    static int Level();
    static bool VibrateOn();
};
