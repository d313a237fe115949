#pragma once
// Application services and the backends the game reaches through the engine: one place where the
// executable (window or headless) or a test plugs in the implementations of each platform kind.
// Pointers are non-owning; whoever sets them keeps them alive. The values belong to the current
// world (a world must be current to set them) and go with it.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace sq
{
class AudioDevice;
class SettingsStore;
class HttpClient;
class InputState;

class Application
{
public:
    // ---- backends
    static AudioDevice* Audio() { return Read().audio; }
    static void SetAudio(AudioDevice* a) { Write().audio = a; }
    static SettingsStore* Store() { return Read().store; }
    static void SetStore(SettingsStore* s) { Write().store = s; }
    static HttpClient* Http() { return Read().http; }
    static void SetHttp(HttpClient* h) { Write().http = h; }
    static InputState* Input() { return Read().input; }
    static void SetInput(InputState* i) { Write().input = i; }

    // ---- screen metrics (pixels; the window or the headless size sets them)
    static int ScreenWidth() { return Read().screenWidth; }
    static int ScreenHeight() { return Read().screenHeight; }
    static void SetScreenSize(int w, int h)
    {
        State& s = Write();
        s.screenWidth = w > 0 ? w : 1;
        s.screenHeight = h > 0 ? h : 1;
    }
    // Dots per inch of the screen; 160 (one pixel per density-independent unit) when unknown.
    static float ScreenDpi() { return Read().screenDpi; }
    static void SetScreenDpi(float dpi) { Write().screenDpi = dpi > 0.0f ? dpi : 160.0f; }

    // ---- services
    static int TargetFrameRate() { return Read().targetFrameRate; }
    static void SetTargetFrameRate(int fps) { Write().targetFrameRate = fps; }
    // Real seconds since start-up.
    static double RealtimeSinceStartup();
    static const std::string& Identifier() { return Read().identifier; }
    static void SetIdentifier(const std::string& id) { Write().identifier = id; }
    // The user data directory (settings store, screenshots, analytics log).
    static const std::filesystem::path& DataDir() { return Read().dataDir; }
    static void SetDataDir(const std::filesystem::path& d) { Write().dataDir = d; }
    static std::filesystem::path DefaultDataDir();
    // Opens a web address in the user's browser (window) or records it (headless, trace "url").
    // Only http, https and store ("market://") addresses are opened; anything else is refused with
    // one warning. The opener gets the address as one argument, never through a shell.
    static void OpenURL(const std::string& address);
    static constexpr size_t MAX_URL_BYTES = 2048;
    static bool IsOpenableUrl(std::string_view address);
    using UrlOpener = std::function<void(const std::string&)>;
    static void SetUrlOpener(UrlOpener opener) { Write().urlOpener = std::move(opener); }
    // A short notice for the player about something they must know (progress not saved): the
    // executable shows it as a toast; without a notifier only the caller's log line tells.
    using Notifier = std::function<void(const std::string&)>;
    static void SetNotifier(Notifier notifier) { Write().notifier = std::move(notifier); }
    static void Notify(const std::string& text)
    {
        if (const Notifier& n = Read().notifier) n(text);
    }
    // Saves what the window shows, once the current frame is drawn, as a PNG at `path` (relative
    // paths lie in the data directory). Without a renderer (headless) it is one warning.
    static void CaptureScreenshot(const std::string& path);
    using ScreenshotTaker = std::function<void(const std::filesystem::path&)>;
    static void SetScreenshotTaker(ScreenshotTaker taker) { Write().screenshotTaker = std::move(taker); }
    // The game asks to close (a tool routine that is done); the runner's loop ends.
    static void RequestQuit() { Write().quitRequested = true; }
    static bool QuitRequested() { return Read().quitRequested; }
    static bool IsQuitting() { return Read().quitting; }
    static void SetQuitting(bool q) { Write().quitting = q; }
    static bool IsHeadless() { return Read().headless; }
    static void SetHeadless(bool h) { Write().headless = h; }
    // Whether a run whose level cannot be built falls back to catalogue level 1 (a window, where
    // a person is playing) or ends with an error (headless, where a tool wants to know).
    static bool FallsBackToFirstLevel() { return Read().fallBackToFirstLevel; }
    static void SetFallsBackToFirstLevel(bool f) { Write().fallBackToFirstLevel = f; }
    // Launch options the command line hands to engine systems and the simulated host ("ads").
    static std::string Option(const std::string& key, const std::string& fallback = {})
    {
        const auto& options = Read().options;
        auto it = options.find(key);
        return it == options.end() ? fallback : it->second;
    }
    static void SetOption(const std::string& key, const std::string& value) { Write().options[key] = value; }

    // What the application holds: one per world, so each world (a run of the executable, a test)
    // starts from these defaults and nothing it plugs in outlives it.
    struct State
    {
        AudioDevice* audio = nullptr;
        SettingsStore* store = nullptr;
        HttpClient* http = nullptr;
        InputState* input = nullptr;
        int targetFrameRate = -1;
        int screenWidth = 1280;
        int screenHeight = 720;
        float screenDpi = 160.0f;
        std::string identifier = "com.vastrel.squishlane";
        std::filesystem::path dataDir;
        UrlOpener urlOpener;
        Notifier notifier;
        ScreenshotTaker screenshotTaker;
        bool warnedNoScreenshots = false;
        bool quitRequested = false;
        bool quitting = false;
        bool headless = true;
        bool fallBackToFirstLevel = false;
        std::map<std::string, std::string> options;
    };

private:
    // The current world's state; the defaults when no world is current.
    static const State& Read();
    // The current world's state to change; without a world a programmer's error, and the change
    // is lost (release builds).
    static State& Write();
};
} // namespace sq
