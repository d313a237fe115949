/*
 * Lets haptic requests through when both the world's own switch and the user's vibration setting
 * are on. Permitted requests go to AndroidTaptic, except Default, which asks the host bridge
 * directly.
 */
#include "services/Taptic.h"

#include "platform/host/HostBridge.h"
#include "services/AndroidTaptic.h"
#include "services/ProfileView.h"

bool Taptic::Allowed()
{
    return tapticOn && ProfileView::VibrateOn();
}

void Taptic::Selection()
{
    if (Allowed()) AndroidTaptic::Haptic(HapticTypes::Selection);
}
void Taptic::Light()
{
    if (Allowed()) AndroidTaptic::Haptic(HapticTypes::LightImpact);
}
void Taptic::Medium()
{
    if (Allowed()) AndroidTaptic::Haptic(HapticTypes::MediumImpact);
}
void Taptic::Heavy()
{
    if (Allowed()) AndroidTaptic::Haptic(HapticTypes::HeavyImpact);
}
void Taptic::Success()
{
    if (Allowed()) AndroidTaptic::Haptic(HapticTypes::Success);
}
void Taptic::Warning()
{
    if (Allowed()) AndroidTaptic::Haptic(HapticTypes::Warning);
}
void Taptic::Failure()
{
    if (Allowed()) AndroidTaptic::Haptic(HapticTypes::Failure);
}
void Taptic::Vibrate()
{
    if (Allowed()) AndroidTaptic::Vibrate();
}
// Uses the host's own vibration, so neither the SDK level nor the cached vibrator matters; without
// a host it does nothing.
void Taptic::Default()
{
    if (!Allowed()) return;
    if (sq::HostBridge* host = sq::HostBridge::Current()) host->DefaultVibration();
}

// Does not ask Allowed(), so the state is ready even if haptics are switched on later.
void Taptic::Prepare()
{
    // Reading the switch makes the world's copy of it.
    static_cast<void>(static_cast<bool>(tapticOn));
    AndroidTaptic::Prepare();
}
