#pragma once
// The Android back end of the haptics: the host activity's vibrator, with amplitude-controlled
// one-shot and waveform effects from SDK level 26 (Android 8.0) on and plain timed vibrations
// before. Reached through the host bridge; without a host, an activity or a vibrator nothing
// vibrates and nothing fails.

#include "platform/host/HostBridge.h"
#include "services/HapticTypes.h"

#include <cstdint>
#include <vector>

class AndroidTaptic
{
public:
    static constexpr int64_t LightDuration = 20;
    static constexpr int64_t MediumDuration = 40;
    static constexpr int64_t HeavyDuration = 80;
    static constexpr int LightAmplitude = 40;
    static constexpr int MediumAmplitude = 120;
    static constexpr int HeavyAmplitude = 255;
    static constexpr const char* VIBRATION_EFFECT_CLASS = "android.os.VibrationEffect";

    static const std::vector<int64_t> _successPattern;
    static const std::vector<int> _successPatternAmplitude;
    static const std::vector<int64_t> _warningPattern;
    static const std::vector<int> _warningPatternAmplitude;
    static const std::vector<int64_t> _failurePattern;
    static const std::vector<int> _failurePatternAmplitude;

    static void Haptic(HapticTypes type);
    static void Vibrate();
    static void AndroidVibrate(int64_t milliseconds, int amplitude);
    static void AndroidVibrate(int64_t milliseconds);
    static void AndroidVibrate(const std::vector<int64_t>& pattern, const std::vector<int>& amplitudes,
                               int repeat);
    static void AndroidVibrate(const std::vector<int64_t>& pattern, int repeat);
    static void AndroidCancelVibrations();
    // Makes the world's vibration state ahead (without asking the host for anything), so that the
    // first vibration, on a hit, allocates nothing.
    static void Prepare();
    // Read once from the operating-system description; 0 when it names no level.
    static int AndroidSDKVersion();
    // The level in a description: the three characters after its first "-"; 0 when they are no number.
    static int ParseSDKVersion(const std::string& operatingSystem);

    // Forgets the host objects and the level (a new host in tests).
    static void Reset();

private:
    static sq::HostBridge* Host();
    static sq::HostObject EffectClass();
    static void VibrateWith(sq::HostObject effect);

    // The host objects and the level, held by the world: a new world asks its host afresh.
    struct Cache
    {
        sq::HostBridge* host = nullptr;
        uint64_t generation = 0;
        sq::HostObject activity;
        sq::HostObject vibrator;
        sq::HostObject effectClass;
        sq::HostObject lastEffect;
        int sdkVersion = -1;
    };
    static Cache& S();
};
