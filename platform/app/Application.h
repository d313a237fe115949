#pragma once
// Application services and the backends the game reaches through the engine: one place where the
// executable (window or headless) or a test plugs in the implementations of each platform kind.
// Pointers are non-owning; whoever sets them keeps them alive.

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
    static AudioDevice* Audio() { return s_audio; }
    static void SetAudio(AudioDevice* a) { s_audio = a; }
    static SettingsStore* Store() { return s_store; }
    static void SetStore(SettingsStore* s) { s_store = s; }
    static HttpClient* Http() { return s_http; }
    static void SetHttp(HttpClient* h) { s_http = h; }
    static InputState* Input() { return s_input; }
    static void SetInput(InputState* i) { s_input = i; }

    // ---- screen metrics (pixels; the window or the headless size sets them)
    static int ScreenWidth() { return s_screenWidth; }
    static int ScreenHeight() { return s_screenHeight; }
    static void SetScreenSize(int w, int h)
    {
        s_screenWidth = w > 0 ? w : 1;
        s_screenHeight = h > 0 ? h : 1;
    }
    // Dots per inch of the screen; 160 (one pixel per density-independent unit) when unknown.
    static float ScreenDpi() { return s_screenDpi; }
    static void SetScreenDpi(float dpi) { s_screenDpi = dpi > 0.0f ? dpi : 160.0f; }

    // ---- services
    static int TargetFrameRate() { return s_targetFrameRate; }
    static void SetTargetFrameRate(int fps) { s_targetFrameRate = fps; }
    // Real seconds since start-up.
    static double RealtimeSinceStartup();
    static const std::string& Identifier() { return s_identifier; }
    static void SetIdentifier(const std::string& id) { s_identifier = id; }
    // The user data directory (settings store, screenshots, analytics log).
    static const std::filesystem::path& DataDir() { return s_dataDir; }
    static void SetDataDir(const std::filesystem::path& d) { s_dataDir = d; }
    static std::filesystem::path DefaultDataDir();
    // Opens a web address in the user's browser (window) or records it (headless, trace "url").
    // Only http, https and store ("market://") addresses are opened; anything else is refused with
    // one warning. The opener gets the address as one argument, never through a shell.
    static void OpenURL(const std::string& address);
    static constexpr size_t MAX_URL_BYTES = 2048;
    static bool IsOpenableUrl(std::string_view address);
    using UrlOpener = std::function<void(const std::string&)>;
    static void SetUrlOpener(UrlOpener opener) { s_urlOpener = std::move(opener); }
    static bool IsQuitting() { return s_quitting; }
    static void SetQuitting(bool q) { s_quitting = q; }
    static bool IsHeadless() { return s_headless; }
    // Launch options the command line hands to engine systems and the simulated host ("ads").
    static std::string Option(const std::string& key, const std::string& fallback = {})
    {
        auto it = s_options.find(key);
        return it == s_options.end() ? fallback : it->second;
    }
    static void SetOption(const std::string& key, const std::string& value) { s_options[key] = value; }
    static void SetHeadless(bool h) { s_headless = h; }

private:
    static inline AudioDevice* s_audio = nullptr;
    static inline SettingsStore* s_store = nullptr;
    static inline HttpClient* s_http = nullptr;
    static inline InputState* s_input = nullptr;
    static inline int s_targetFrameRate = -1;
    static inline int s_screenWidth = 1280;
    static inline int s_screenHeight = 720;
    static inline float s_screenDpi = 160.0f;
    static inline std::string s_identifier = "com.vastrel.squishlane";
    static inline std::filesystem::path s_dataDir;
    static inline UrlOpener s_urlOpener;
    static inline bool s_quitting = false;
    static inline bool s_headless = true;
    static inline std::map<std::string, std::string> s_options;
};
} // namespace sq
