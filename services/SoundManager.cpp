#include "services/SoundManager.h"

#include "platform/app/Application.h"
#include "platform/audio/AudioDevice.h"
#include "platform/resources/Resources.h"
#include "platform/store/SettingsStore.h"
#include "platform/template/ComponentRegistry.h"
#include "profile/UserSettings.h"

using namespace sq;

SQ_REGISTER_COMPONENT(SoundManager)

void SoundManager::Fields(FieldVisitor& v)
{
    v.Field("resourceFolder", resourceFolder);
}

void SoundManager::Awake()
{
    if (!sfxAS) sfxAS = Application::Audio();
}

bool SoundManager::SoundOn()
{
    UserSettings* settings = UserSettings::Instance();
    return !settings || settings->SoundOn();
}

void SoundManager::PlaySFX(std::string_view key, float volume)
{
    if (!SoundOn()) return;
    if (!sfxAS) sfxAS = Application::Audio();
    if (!sfxAS)
    {
        if (!warnedNoDevice) Log::Warning("[SoundManager] no audio device; sound effects are silent");
        warnedNoDevice = true;
        return;
    }

    auto it = dict.find(key);
    if (it == dict.end())
    {
        std::string path = resourceFolder + "/" + std::string(key);
        std::filesystem::path file = world().resources().Resolve(path, ".wav");
        std::shared_ptr<AudioClip> clip = file.empty() ? nullptr : sfxAS->LoadClip(file.string());
        if (!clip)
        {
            Log::Error(path + " not exist");
            return;
        }
        it = dict.emplace(std::string(key), std::move(clip)).first;
    }
    sfxAS->PlayOneShot(it->second, volume);
}
