/*
 * Turns haptic kinds into calls on the Android vibrator through the host bridge. Haptic picks a
 * single pulse or a stored pattern; the AndroidVibrate overloads then build a VibrationEffect, or
 * use the older timed calls up to SDK level 25. They share one per-world cache of host objects.
 * Host() has to run before that cache is read, because it is what notices a changed host and
 * refills the cache.
 */
#include "services/AndroidTaptic.h"

#include "platform/core/Log.h"
#include "platform/scene/PerWorld.h"

#include <cctype>
#include <charconv>

using namespace sq;

// Android reads a pattern as alternating waits and pulses, beginning with a wait. Here that is
// wait 0, pulse 20 ms, wait 20 ms, pulse 80 ms, 120 ms in all. The amplitude list needs one entry
// per duration, with 0 for each wait, so the two lists must change together.
const std::vector<int64_t> AndroidTaptic::_successPattern = {0, LightDuration, LightDuration, HeavyDuration};
const std::vector<int> AndroidTaptic::_successPatternAmplitude = {0, LightAmplitude, 0, HeavyAmplitude};
const std::vector<int64_t> AndroidTaptic::_warningPattern = {0, HeavyDuration, LightDuration, MediumDuration};
const std::vector<int> AndroidTaptic::_warningPatternAmplitude = {0, HeavyAmplitude, 0, MediumAmplitude};
const std::vector<int64_t> AndroidTaptic::_failurePattern = {0,
                                                             MediumDuration,
                                                             LightDuration,
                                                             MediumDuration,
                                                             LightDuration,
                                                             HeavyDuration,
                                                             LightDuration,
                                                             LightDuration};
const std::vector<int> AndroidTaptic::_failurePatternAmplitude = {0, MediumAmplitude, 0, MediumAmplitude,
                                                                  0, HeavyAmplitude,  0, LightAmplitude};

AndroidTaptic::Cache& AndroidTaptic::S()
{
    return CurrentState<Cache>();
}

void AndroidTaptic::Prepare()
{
    S();
    static_cast<void>(HostBridge::Current());
    static_cast<void>(HostBridge::Generation());
}

// Leaves the generation alone: clearing the host pointer is enough to make the next Host() call
// with a live host fetch everything again.
void AndroidTaptic::Reset()
{
    S().host = nullptr;
    S().activity = S().vibrator = S().effectClass = S().lastEffect = {};
    S().sdkVersion = -1;
}

// Returns the current host, or null, after bringing the cache into line with it. Comparing the
// generation as well catches a change that leaves the pointer equal.
HostBridge* AndroidTaptic::Host()
{
    HostBridge* host = HostBridge::Current();
    if (host != S().host || HostBridge::Generation() != S().generation)
    {
        // Reset has to come first, since it also clears the host pointer set next. The host is
        // recorded even when it has no activity, so the activity and vibrator are asked for once
        // per host and generation, not on each vibration.
        Reset();
        S().host = host;
        S().generation = HostBridge::Generation();
        if (host)
        {
            S().activity = host->CurrentActivity();
            if (S().activity)
                S().vibrator =
                    host->Call(S().activity, "getSystemService", {std::string("vibrator")}).Object();
        }
    }
    return host;
}

// For "API-26 (x)" the three characters are "26 ", which trim to 26. For "API-9 (x)" they are "9
// (", and the leftover bracket makes the result 0. Callers treat 0 like any level up to 25 and use
// the plain calls.
int AndroidTaptic::ParseSDKVersion(const std::string& operatingSystem)
{
    size_t dash = operatingSystem.find('-');
    if (dash == std::string::npos) return 0;
    std::string_view digits = std::string_view(operatingSystem).substr(dash + 1, 3);
    while (!digits.empty() && std::isspace((unsigned char)digits.front()))
        digits.remove_prefix(1);
    while (!digits.empty() && std::isspace((unsigned char)digits.back()))
        digits.remove_suffix(1);
    int level = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), level);
    if (ec != std::errc() || end != digits.data() + digits.size() || level < 0) return 0;
    return level;
}

int AndroidTaptic::AndroidSDKVersion()
{
    // Host() may reset the cached level, so it runs before the level is tested. -1 means not read
    // yet and stays while there is no host; a parsed 0 is kept, so the warning is not repeated on
    // each vibration.
    HostBridge* host = Host();
    if (S().sdkVersion == -1 && host)
    {
        std::string description = host->OperatingSystem();
        S().sdkVersion = ParseSDKVersion(description);
        if (S().sdkVersion == 0)
            Log::Warning("No SDK level in the operating-system description '" + description + "'");
    }
    return S().sdkVersion < 0 ? 0 : S().sdkVersion;
}

// Uses the cached host without refreshing it, so callers run Host() first. A failed lookup leaves
// the handle empty and is tried again on the next call.
HostObject AndroidTaptic::EffectClass()
{
    if (!S().effectClass && S().host) S().effectClass = S().host->FindClass(VIBRATION_EFFECT_CLASS);
    return S().effectClass;
}

// Needs a non-null cached host. The comparison with the new effect keeps a handle that came back
// unchanged from being released just before it is played.
void AndroidTaptic::VibrateWith(HostObject effect)
{
    // The previous effect is no longer needed by anyone once a new one is built.
    if (S().lastEffect && S().lastEffect != effect) S().host->Release(S().lastEffect);
    S().lastEffect = effect;
    if (effect && S().vibrator) S().host->Call(S().vibrator, "vibrate", {effect});
}

void AndroidTaptic::Haptic(HapticTypes type)
{
    switch (type)
    {
    case HapticTypes::Selection:
    case HapticTypes::LightImpact:
        AndroidVibrate(LightDuration, LightAmplitude);
        break;
    case HapticTypes::MediumImpact:
        AndroidVibrate(MediumDuration, MediumAmplitude);
        break;
    case HapticTypes::HeavyImpact:
        AndroidVibrate(HeavyDuration, HeavyAmplitude);
        break;
    case HapticTypes::Success:
        // A repeat index of -1 tells Android to play the pattern once.
        AndroidVibrate(_successPattern, _successPatternAmplitude, -1);
        break;
    case HapticTypes::Warning:
        AndroidVibrate(_warningPattern, _warningPatternAmplitude, -1);
        break;
    case HapticTypes::Failure:
        AndroidVibrate(_failurePattern, _failurePatternAmplitude, -1);
        break;
    }
}

void AndroidTaptic::Vibrate()
{
    AndroidVibrate(MediumDuration);
}

void AndroidTaptic::AndroidVibrate(int64_t milliseconds, int amplitude)
{
    // Without a vibrator neither the effect nor the plain fallback could play.
    if (!Host() || !S().vibrator) return;
    // The level is tested first, so the effect class is not looked up on systems that predate it.
    // EffectClass() also fills the cached handle used by the call below.
    if (AndroidSDKVersion() <= 25 || !EffectClass())
    {
        AndroidVibrate(milliseconds);
        return;
    }
    // createOneShot takes a long and an int, hence the 64-bit duration and the cast of the
    // amplitude.
    HostResult effect =
        S().host->CallStatic(S().effectClass, "createOneShot", {milliseconds, int32_t(amplitude)});
    if (effect.Object())
        VibrateWith(effect.Object());
    else
    {
        if (!effect.ok) Log::Warning("Vibration effect: " + effect.error);
        AndroidVibrate(milliseconds);
    }
}

void AndroidTaptic::AndroidVibrate(int64_t milliseconds)
{
    if (Host() && S().vibrator) S().host->Call(S().vibrator, "vibrate", {milliseconds});
}

void AndroidTaptic::AndroidVibrate(const std::vector<int64_t>& pattern, const std::vector<int>& amplitudes,
                                   int repeat)
{
    if (!Host()) return;
    if (AndroidSDKVersion() <= 25)
    {
        AndroidVibrate(pattern, repeat);
        return;
    }
    // From level 26 on, a pattern has no plain fallback: without the class or the effect nothing
    // plays, unlike the single pulse above.
    if (!EffectClass() || !S().vibrator) return;
    std::vector<int32_t> strengths(amplitudes.begin(), amplitudes.end());
    HostResult effect =
        S().host->CallStatic(S().effectClass, "createWaveform", {pattern, strengths, int32_t(repeat)});
    if (effect.Object())
        VibrateWith(effect.Object());
    else if (!effect.ok)
        Log::Warning("Vibration effect: " + effect.error);
}

void AndroidTaptic::AndroidVibrate(const std::vector<int64_t>& pattern, int repeat)
{
    if (Host() && S().vibrator) S().host->Call(S().vibrator, "vibrate", {pattern, int32_t(repeat)});
}

void AndroidTaptic::AndroidCancelVibrations()
{
    if (Host() && S().vibrator) S().host->Call(S().vibrator, "cancel", {});
}
