#pragma once
// Short sound effects by clip name. Each clip is loaded from the resource folder on first use and
// cached; all effects play one-shot on the one audio device, so overlapping plays mix.

#include "core/Singleton.h"
#include "platform/audio/AudioClip.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace sq
{
class AudioDevice;
}

class SoundManager : public Singleton<SoundManager>
{
public:
    static constexpr const char* TYPE = "SoundManager";

    // The source every effect plays on; the application's device unless set.
    sq::AudioDevice* sfxAS = nullptr;
    std::string resourceFolder = "Sounds";

    void Fields(sq::FieldVisitor& v) override;
    void Awake() override;

    // Plays clip `key` once at `volume` (0..1). Nothing while the sound setting is off; a missing
    // clip is logged and retried on the next call. A cached clip plays without allocating.
    void PlaySFX(std::string_view key, float volume);

    const std::map<std::string, std::shared_ptr<sq::AudioClip>, std::less<>>& Dict() const { return dict; }

private:
    static bool SoundOn();

    std::map<std::string, std::shared_ptr<sq::AudioClip>, std::less<>> dict;
    bool warnedNoDevice = false;
};
