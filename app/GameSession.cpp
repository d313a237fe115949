#include "app/GameSession.h"

#include "platform/analytics/JsonLinesAnalyticsSink.h"
#include "platform/app/Application.h"
#include "platform/app/DataDirLock.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/audio/SdlMixerAudio.h"
#include "platform/core/Log.h"
#include "platform/core/LogText.h"
#include "platform/core/Random.h"
#include "platform/host/DesktopHost.h"
#include "platform/host/SdlControllerRumble.h"
#include "platform/input/InputScript.h"
#include "platform/input/InputState.h"
#ifdef SQ_ANDROID
#include "platform/host/jni/JniHost.h"

#include <SDL_system.h>
#else
#include "platform/net/CurlHttpClient.h"
#endif
#include "platform/core/Sanitizers.h"
#include "platform/resources/Resources.h"
#include "platform/scene/World.h"
#include "platform/store/MemorySettingsStore.h"
#include "platform/store/SqliteSettingsStore.h"
#include "platform/template/Template.h"
#include "platform/trace/Trace.h"
#include "platform/ui/UISystem.h"
#include "profile/Profile.h"
#include "profile/ShopManager.h"
#include "services/CountryLookup.h"
#include "services/Utils.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <utility>

using namespace sq;

GameSession::GameSession(const LaunchOptions& options) : m_options(options) {}

GameSession::~GameSession()
{
    Quit();
    // The world goes first: its objects still use the backends as they are torn down, and the
    // application's settings go with it.
    if (m_leaveWorld && !SQ_SANITIZED)
        (void)m_world.release();
    else
        m_world.reset();
}

void GameSession::LeaveWorldToExit()
{
    m_leaveWorld = m_quit;
}

std::string GameSession::StoreFile(const std::string& dataDir)
{
    return (std::filesystem::path(dataDir) / "settings.db").string();
}

long GameSession::FrameCount() const
{
    return static_cast<long>(m_world->time.frameCount);
}

bool GameSession::Start(bool headless, std::string& error)
{
    // The world first: the application's settings and backends below belong to it.
    m_world = std::make_unique<sq::World>();
    // The game carries on past a fault in game code unless asked to stop on it.
    m_world->SetStrict(m_options.strict);
    m_world->MakeCurrent();
    Application::SetHeadless(headless);
    Application::SetFallsBackToFirstLevel(!headless);
    Application::SetOption("ads", m_options.ads);
    Application::SetOption("bot", m_options.bot);
    Application::SetOption("level", m_options.level ? std::to_string(*m_options.level) : "");
    Application::SetOption("levelFile", m_options.levelFile);
    Application::SetOption("debug", m_options.debug ? "1" : "");
    if (!m_options.autoScreenshots.empty())
    {
        Application::SetOption("autoScreenshots", m_options.autoScreenshots);
        Application::SetOption("autoScreenshotFirst", std::to_string(m_options.firstLevel));
        Application::SetOption("autoScreenshotLast", std::to_string(m_options.lastLevel));
    }
    Log::KeepOn(m_options.log);

    std::filesystem::path dataDir =
        m_options.dataDir.empty() ? Application::DefaultDataDir() : std::filesystem::path(m_options.dataDir);
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec)
    {
        error = "cannot create the data directory " + dataDir.string() + ": " + ec.message();
        return false;
    }
    Application::SetDataDir(dataDir);
    Random::InitState(m_options.seed);

    if (m_options.memoryStore)
        m_store = std::make_unique<MemorySettingsStore>();
    else
    {
        // Nothing in the data directory is touched before the lock is ours.
        m_lock = std::make_unique<DataDirLock>();
        if (!LockDataDir(dataDir, *m_lock, error)) return false;
        auto sqlite = std::make_unique<SqliteSettingsStore>(StoreFile(dataDir.string()));
        // Told at the start, so nobody plays on believing the progress is kept.
        if (!sqlite->Durable())
        {
            std::cerr << "squishlane: progress will not be kept after this run: the settings store "
                      << LogText::Clean(sqlite->File().string()) << " cannot be written ("
                      << LogText::Clean(sqlite->Problem()) << ")\n";
            m_storeNotice = "Progress cannot be saved on this device right now";
        }
        m_store = std::move(sqlite);
    }
    Application::SetStore(m_store.get());
    // A notice is a toast for the player and a line on standard error, which stays written when the
    // debug log has been switched off.
    Application::SetNotifier(
        [](const std::string& text)
        {
            vastrel::Utils::Toast(text);
            std::cerr << "squishlane: " << LogText::Clean(text) << "\n";
        });
#ifndef SQ_ANDROID
    m_http = std::make_unique<CurlHttpClient>();
    Application::SetHttp(m_http.get());
#endif
    // The country lookup's service address is a deployment setting, empty (no request) by default.
    if (const char* address = std::getenv("SQUISHLANE_GEOLOCATION_URL"))
        Application::SetOption("geolocation", address);
    CountryLookup::SetServiceAddress(Application::Option("geolocation"));
    // The store's host and the privacy page are deployment settings too; the screens check them.
    if (const char* host = std::getenv("SQUISHLANE_STORE_HOST")) Application::SetOption("storeHost", host);
    if (const char* page = std::getenv("SQUISHLANE_PRIVACY_URL"))
        Application::SetOption("privacyPolicy", page);

#ifdef SQ_ANDROID
    // The activity that loaded the game answers the host calls itself.
    JavaVM* vm = nullptr;
    static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv())->GetJavaVM(&vm);
    auto phone = std::make_unique<JniHost>(vm, static_cast<jobject>(SDL_AndroidGetActivity()));
    Application::SetUrlOpener([host = phone.get()](const std::string& address)
                              { host->OpenAddress(address); });
    m_host = std::move(phone);
#else
    // The simulated host activity: a person answers the adverts in a window, --ads does headless.
    DesktopHostOptions host;
    host.interactive = !headless;
    ParseAdAnswerMode(m_options.ads, host.answers);
    host.answerObject = Application::Option("hostObject", "AdvertisingSystem");
    if (!headless) m_rumble = std::make_unique<SdlControllerRumble>();
    m_host = std::make_unique<DesktopHost>(host, m_rumble.get());
#endif
    HostBridge::SetCurrent(m_host.get());
    m_analytics = std::make_unique<JsonLinesAnalyticsSink>(dataDir / JsonLinesAnalyticsSink::FILE_NAME);
    AnalyticsSink::SetCurrent(m_analytics.get());

    if (!headless) m_audio = SdlMixerAudio::Open();
    if (!m_audio) m_audio = std::make_unique<RecordingAudio>();
    Application::SetAudio(m_audio.get());

    m_input = std::make_unique<InputState>();
    m_input->SetScreenSize(m_options.width, m_options.height);
    Application::SetInput(m_input.get());
    Application::SetScreenSize(m_options.width, m_options.height);

    if (!m_options.script.empty())
    {
        m_script = std::make_unique<InputScript>();
        if (!m_script->LoadFile(m_options.script))
        {
            error = m_script->Error();
            return false;
        }
    }

    UseSceneFiles(*m_world);
    UISystem::Of(*m_world).SetInput(m_input.get());
    if (m_script)
        m_script->SetClickHandler([this](const std::string& control) { UISystem::Click(*m_world, control); });
    if (m_script)
    {
        m_script->SetReadyCheck([this](const std::string& control)
                                { return UISystem::Ready(*m_world, control); });
        m_script->SetClock([this] { return m_world->time.time; });
    }
    if (m_script)
        m_script->SetHostHandler(
            [this](const std::string& method, const std::string& arg)
            {
                // The host speaks to the advertising facade's object by name, as the phone's bridge does.
                m_world->SendHostMessage(Application::Option("hostObject", "AdvertisingSystem"), method, arg);
            });

    // The boot scene holds what lives for the whole process; the gameplay scene is a run.
    if (m_world->resources().Exists("Scenes/Main", ".json"))
        m_world->LoadScene("Main", LoadSceneMode::Single);
    m_world->LoadScene("Gameplay",
                       m_world->resources().Exists("Scenes/Main", ".json") ? LoadSceneMode::Additive
                                                                           : LoadSceneMode::Single,
                       [this](bool ok)
                       {
                           if (!ok) Log::Error("The gameplay scene could not be loaded");
                           // Loaded from the start, so that every way of quitting saves the profile.
                           Profile::Instance();
                           if (!m_storeNotice.empty()) Application::Notify(std::exchange(m_storeNotice, {}));
                       });
    m_started = true;
    return true;
}

bool GameSession::LockDataDir(const std::filesystem::path& dir, DataDirLock& lock, std::string& error)
{
    std::string detail;
    switch (lock.Take(dir, detail))
    {
    case DataDirLock::Result::Taken:
        return true;
    case DataDirLock::Result::Held:
        error = "the data directory " + dir.string() + " is in use by another game (" + detail +
                "); close it first, or give another --data-dir";
        return false;
    case DataDirLock::Result::Unavailable:
        Log::Warning("cannot lock the data directory (" + detail + "); another game could write to it too");
        return true;
    }
    return true;
}

std::vector<std::string> GameSession::UnsavedRecords() const
{
    std::vector<std::string> keys;
    if (!m_world) return keys;
    if (const Profile* p = m_world->FindObjectOfType<Profile>(); p && p->Unsaved())
        keys.push_back(Profile::SAVE_NAME);
    if (const ShopManager* s = m_world->FindObjectOfType<ShopManager>(); s && s->Unsaved())
        keys.push_back(ShopManager::SAVE_NAME);
    return keys;
}

void GameSession::Frame(float seconds)
{
    if (m_script) m_script->Feed(FrameCount() + 1, *m_input);
    m_http->Pump();
    m_host->Pump(*m_world, seconds);
    m_world->Frame(seconds);
}

void GameSession::Pause(bool paused)
{
    if (m_world) m_world->BroadcastPause(paused);
    if (paused && m_store) m_store->Save();
}

void GameSession::Quit()
{
    if (m_quit || !m_started) return;
    m_quit = true;
    Application::SetQuitting(true);
    m_world->BroadcastQuit();
    if (m_store) m_store->Save();
}
