#pragma once
// The simulated host activity of the desktop build and of headless runs. It serves the host
// calls a phone build makes and records each one in the trace:
//   activity methods   "host" events (method, arg); advert methods show an AdvertPanel, and a
//                      rewarded advert is answered through the world's host-message channel
//   vibrator, effects  "haptic" events (op, ...); played on a controller rumble when one is given
//   toasts             "toast" events (text) when shown; one at a time, for a short while each
//   the utility plug-in class, which only takes the activity.
// With `interactive` a person watches or closes the adverts: the host keeps an overlay canvas
// ("DesktopHostOverlay") over the game with the advert panel, its countdown and close button, and
// the toast. Otherwise `answers` decides at the next Pump and nothing is drawn. Main thread only:
// tasks given to "runOnUiThread" run in Pump.

#include "platform/host/AdvertPanel.h"
#include "platform/host/HostBridge.h"
#include "platform/host/VibrationPlayer.h"
#include "platform/scene/Ref.h"

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sq
{
class Rumble;
class SceneObject;
class UIText;
class World;

// How the simulated viewer of a headless run treats a rewarded advert.
enum class AdAnswerMode
{
    Reward, // watches it to the end: the answer is the award
    Fail,   // closes it at once: the answer is a failure text
    Silent  // the host never answers
};
// "reward", "fail" or "silent"; false for anything else.
bool ParseAdAnswerMode(std::string_view text, AdAnswerMode& out);

struct DesktopHostOptions
{
    bool interactive = false;
    AdAnswerMode answers = AdAnswerMode::Reward;
    // Where the answer to a rewarded advert goes: a scene object by name and its method.
    std::string answerObject = "AdvertisingSystem";
    std::string answerMethod = "ReceiveRewardFromAndroid";
    int sdkLevel = 29;
    bool activity = true;    // false: a host with no activity (every call fails)
    bool vibrator = true;    // false: "getSystemService" answers none for "vibrator"
    bool utilsPlugin = true; // false: the utility plug-in class is missing
    float rewardedSeconds = 3.0f;
    float plainSeconds = 1.5f;
    float toastSeconds = 2.0f;
};

class DesktopHost : public HostBridge
{
public:
    static constexpr const char* UTILS_PLUGIN_CLASS = "com.pemrol27.utilslibrary.Utils";
    static constexpr const char* VIBRATION_EFFECT_CLASS = "android.os.VibrationEffect";
    static constexpr const char* TOAST_CLASS = "android.widget.Toast";
    static constexpr int DEFAULT_VIBRATION_MS = 400;
    static constexpr const char* OVERLAY_NAME = "DesktopHostOverlay";
    // Above every screen of the game.
    static constexpr int OVERLAY_SORT_ORDER = 1000;

    explicit DesktopHost(DesktopHostOptions options = {}, Rumble* rumble = nullptr);
    // Takes its overlay out of the world, whose close button would otherwise call a gone host.
    ~DesktopHost() override;
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    HostObject CurrentActivity() override { return m_activity; }
    HostObject FindClass(const std::string& className) override;
    HostResult NewObject(const std::string& className, const HostArgs& args) override;
    HostResult CallStatic(HostObject cls, const std::string& method, const HostArgs& args) override;
    HostResult Call(HostObject target, const std::string& method, const HostArgs& args) override;
    void Release(HostObject object) override;
    std::string OperatingSystem() override;
    void DefaultVibration() override;

    // Called once per frame between frames with the real seconds elapsed: runs the UI-thread
    // tasks, advances the advert, toasts and vibration, and delivers answers to `world`.
    void Pump(World& world, float unscaledSeconds) override;
    // The viewer closes the advert panel.
    void CloseAdvert();

    void SetSdkLevel(int level) { m_options.sdkLevel = level; }
    const DesktopHostOptions& Options() const { return m_options; }
    const AdvertPanel& Advert() const { return m_panel; }
    // The toast on screen; empty when none.
    const std::string& ToastText() const { return m_toast; }
    // Host objects alive, the permanent ones included.
    size_t ObjectCount() const { return m_objects.size(); }
    // Answers waiting for the next Pump.
    const std::vector<std::string>& PendingAnswers() const { return m_answers; }

private:
    enum class Kind
    {
        Activity,
        Vibrator,
        Class,
        Effect,
        Toast,
        Plugin
    };
    struct Object
    {
        Object(Kind k, bool p, std::string c) : kind(k), permanent(p), className(std::move(c)) {}
        Kind kind;
        bool permanent;
        std::string className;
        std::vector<VibrationSegment> segments; // effects
        int repeat = -1;
        std::string text; // toasts
    };

    HostObject Add(Object object);
    Object* Find(HostObject handle);
    HostResult CallActivity(const std::string& method, const HostArgs& args);
    HostResult CallVibrator(const std::string& method, const HostArgs& args);
    HostResult CallEffectClass(const std::string& method, const HostArgs& args);
    HostResult CallToastClass(const std::string& method, const HostArgs& args);
    void ShowAdvert(const std::string& method, const HostArgs& args);
    // Keeps an advert's answer, when it has one, for the next Pump to deliver.
    void QueueAnswer(std::optional<std::string> answer);
    void BuildOverlay(World& world);
    void UpdateOverlay(World& world);

    DesktopHostOptions m_options;
    VibrationPlayer m_vibration;
    AdvertPanel m_panel;
    std::unordered_map<uint64_t, Object> m_objects;
    std::unordered_map<std::string, HostObject> m_classes;
    uint64_t m_nextId = 1;
    HostObject m_activity;
    HostObject m_vibrator;
    std::vector<HostTask> m_uiTasks;
    std::vector<std::string> m_answers;
    std::deque<std::string> m_toastQueue;
    std::string m_toast;
    float m_toastLeft = 0.0f;

    Ref<SceneObject> m_overlay;
    Ref<SceneObject> m_advertPanel;
    Ref<UIText> m_advertLabel;
    Ref<UIText> m_countdown;
    Ref<SceneObject> m_toastPanel;
    Ref<UIText> m_toastText;
};
} // namespace sq
