/*
 * Answers Java-style calls from a table of simulated objects. A call arrives with a handle, is
 * routed by the kind of object behind it and then matched on method name, argument count and
 * argument types, as Java picks an overload; a mismatch or bad value comes back as a failure
 * worded like a Java exception. Vibration goes to the player within the call, while UI tasks,
 * toasts and advert answers are queued and wait for Pump. Pump therefore has to run every frame,
 * or no task runs, no toast appears and no answer is delivered.
 */
#include "platform/host/DesktopHost.h"

#include "platform/host/Rumble.h"
#include "platform/scene/World.h"
#include "platform/trace/Trace.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIPicture.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIText.h"

#include <algorithm>
#include <fmt/format.h>
#include <map>
#include <nlohmann/json.hpp>

namespace sq
{
namespace
{
// The activity's advert methods and what the desktop panel says for each; "ADShowReward" is the
// rewarded advert and is handled apart.
const std::map<std::string, std::string, std::less<>>& AdvertLabels()
{
    // The keys are also the list of plain advert methods CallActivity accepts, so a new entry both
    // enables the method and gives its panel text.
    static const std::map<std::string, std::string, std::less<>> labels = {
        {"ADShowKaiPing", "Launch advert"},
        {"ADShowBanner", "Banner advert"},
        {"ADShowNative", "Native advert"},
        {"ADShowNative_IntervalTime", "Native advert"},
        {"ADShowNative_IntervalNumber", "Native advert"},
        {"ADShowChaPing", "Interstitial advert"},
        {"ADShowQuit", "Quit advert"},
        {"MoreExciting", "More games"},
        {"ADShowMobileType", "Device type"},
        {"YinSiZhengCe", "Privacy policy"},
    };
    return labels;
}
constexpr const char* REWARDED_METHOD = "ADShowReward";
constexpr int DEFAULT_AMPLITUDE = -1; // the device's own strength, as Android names it

// Gives nullptr both for a missing argument and for one of another type, so a single test covers
// both. The type must match exactly: an int32_t is not found as an int64_t, which is why LongArg
// tries the two in turn.
template <class T> const T* Arg(const HostArgs& args, size_t i)
{
    return i < args.size() ? std::get_if<T>(&args[i]) : nullptr;
}
// A Java long accepts an int argument too.
std::optional<int64_t> LongArg(const HostArgs& args, size_t i)
{
    if (const auto* l = Arg<int64_t>(args, i)) return *l;
    if (const auto* n = Arg<int32_t>(args, i)) return *n;
    return std::nullopt;
}

// The names must follow the order of HostValue's alternatives, since index() picks the entry. A
// new alternative needs its name at the same position, or later types are misnamed and the last
// one reads past the array.
const char* TypeName(const HostValue& v)
{
    static const char* names[] = {"void",   "boolean", "int",    "long",    "String",
                                  "long[]", "int[]",   "Object", "Runnable"};
    return names[v.index()];
}

// Lists the argument types as Java would, so the message shows which overload was asked for: an
// int and a string passed to "show" end in "show(int,String)".
HostResult NoSuchMethod(const std::string& owner, const std::string& method, const HostArgs& args)
{
    std::string signature;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (i) signature += ',';
        signature += TypeName(args[i]);
    }
    return HostResult::Failure(fmt::format("NoSuchMethodError: {}.{}({})", owner, method, signature));
}

// Turns -1 into the player's full amplitude and passes other values through; callers check the
// range first.
int Amplitude(int amplitude)
{
    return amplitude == DEFAULT_AMPLITUDE ? VibrationPlayer::FULL_AMPLITUDE : amplitude;
}

// Off, on, off, on...: the old vibrator's timed pattern.
std::vector<VibrationSegment> Pattern(const std::vector<int64_t>& timings)
{
    // Even positions are pauses and odd ones run at full strength: {0, 100, 50, 200} starts at
    // once with 100 ms on, then 50 ms off and 200 ms on.
    std::vector<VibrationSegment> segments;
    for (size_t i = 0; i < timings.size(); ++i)
        segments.push_back({timings[i], i % 2 ? VibrationPlayer::FULL_AMPLITUDE : 0});
    return segments;
}

// Returns the failure text, or nothing when the timings can be played. The repeat value is an
// index into the timings, or -1 for none: with four timings, -1 to 3 pass and 4 is refused. The
// empty check comes first, so an empty list is reported as such whatever the repeat value.
std::optional<std::string> CheckTimings(const std::vector<int64_t>& timings, int32_t repeat)
{
    if (timings.empty()) return "IllegalArgumentException: empty timings";
    if (std::any_of(timings.begin(), timings.end(), [](int64_t t) { return t < 0; }))
        return "IllegalArgumentException: negative timing";
    if (repeat < -1 || repeat >= int32_t(timings.size()))
        return "ArrayIndexOutOfBoundsException: repeat " + std::to_string(repeat);
    return std::nullopt;
}

// Shared by all overlay parts: the pivot is the centre, so a position places the middle of the
// widget, not a corner.
SceneObject* Widget(World& world, SceneObject* parent, const std::string& name, Vector2 anchorMin,
                    Vector2 anchorMax, Vector2 position, Vector2 size)
{
    SceneObject* o = world.CreateObject(name);
    o->transform.SetParent(&parent->transform, false);
    auto* rect = o->AddComponent<UIRect>();
    rect->anchorMin = anchorMin;
    rect->anchorMax = anchorMax;
    rect->pivot = {0.5f, 0.5f};
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
    return o;
}

UIText* Label(World& world, SceneObject* parent, const std::string& name, Vector2 position, Vector2 size,
              int fontSize)
{
    SceneObject* o = Widget(world, parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
    auto* text = o->AddComponent<UIText>();
    text->fontSize = fontSize;
    // Text must not take taps, or the "X" would catch those meant for the close button beneath it.
    text->raycastTarget = false;
    return text;
}

// Records only the first argument, and an empty text when there is none. The optional class name
// marks calls that did not go to the activity. Leaving early while tracing is off saves describing
// the argument.
void EmitHost(const std::string& method, const HostArgs& args, const char* on = nullptr)
{
    Trace& trace = Trace::Get();
    if (!trace.Active()) return;
    OrderedJson e{{"method", method}, {"arg", args.empty() ? "" : HostBridge::Describe(args[0])}};
    if (on) e["on"] = on;
    trace.Emit("host", e);
}
} // namespace

// An unknown text leaves the output untouched, so a default set by the caller survives. The match
// is exact, capitals included.
bool ParseAdAnswerMode(std::string_view text, AdAnswerMode& out)
{
    if (text == "reward")
        out = AdAnswerMode::Reward;
    else if (text == "fail")
        out = AdAnswerMode::Fail;
    else if (text == "silent")
        out = AdAnswerMode::Silent;
    else
        return false;
    return true;
}

// Without the activity option m_activity stays a null handle, and CurrentActivity hands that out.
DesktopHost::DesktopHost(DesktopHostOptions options, Rumble* rumble)
    : m_options(std::move(options)), m_vibration(rumble)
{
    if (m_options.activity) m_activity = Add({Kind::Activity, true, "android.app.Activity"});
}

// There is no overlay to remove when the host was not interactive or was not pumped, as
// UpdateOverlay builds it on the first interactive Pump.
DesktopHost::~DesktopHost()
{
    if (SceneObject* overlay = m_overlay.Get()) overlay->world().Destroy(overlay);
}

// Ids count up from 1 and are not reused, so a handle kept after Release finds nothing instead of
// reaching a newer object.
HostObject DesktopHost::Add(Object object)
{
    HostObject handle{m_nextId++};
    m_objects.emplace(handle.id, std::move(object));
    return handle;
}

// The pointer stays valid while other objects are added, because an unordered_map does not move
// its elements, but not after the object itself is released.
DesktopHost::Object* DesktopHost::Find(HostObject handle)
{
    auto it = m_objects.find(handle.id);
    return it == m_objects.end() ? nullptr : &it->second;
}

// A class gets its object on first request and the same handle from then on. The availability test
// runs before the cache lookup, so lowering the SDK level below 26 hides the effect class again
// even if it was found earlier.
HostObject DesktopHost::FindClass(const std::string& className)
{
    bool known = className == TOAST_CLASS ||
                 (className == VIBRATION_EFFECT_CLASS && m_options.sdkLevel >= 26) ||
                 (className == UTILS_PLUGIN_CLASS && m_options.utilsPlugin);
    if (!known) return {};
    auto it = m_classes.find(className);
    if (it != m_classes.end()) return it->second;
    HostObject cls = Add({Kind::Class, true, className});
    m_classes.emplace(className, cls);
    return cls;
}

// Fails in Java's order: unknown class, then a class that cannot be constructed here, then
// constructor arguments that do not fit. The plug-in object is not permanent, so the caller's
// Release removes it.
HostResult DesktopHost::NewObject(const std::string& className, const HostArgs& args)
{
    if (!FindClass(className)) return HostResult::Failure("ClassNotFoundException: " + className);
    if (className != UTILS_PLUGIN_CLASS) return HostResult::Failure("InstantiationException: " + className);
    if (!args.empty()) return NoSuchMethod(className, "<init>", args);
    EmitHost("<init>", args, UTILS_PLUGIN_CLASS);
    return HostResult::Success(Add({Kind::Plugin, false, className}));
}

// A handle to an ordinary object is refused here, just as a null or released one is.
HostResult DesktopHost::CallStatic(HostObject cls, const std::string& method, const HostArgs& args)
{
    Object* o = Find(cls);
    if (!o || o->kind != Kind::Class) return HostResult::Failure("NullPointerException: not a class");
    if (o->className == VIBRATION_EFFECT_CLASS) return CallEffectClass(method, args);
    if (o->className == TOAST_CLASS) return CallToastClass(method, args);
    return NoSuchMethod(o->className, method, args);
}

HostResult DesktopHost::Call(HostObject target, const std::string& method, const HostArgs& args)
{
    Object* o = Find(target);
    if (!o)
        return HostResult::Failure("NullPointerException: call of " + method +
                                   " on a released or null object");
    switch (o->kind)
    {
    case Kind::Activity:
        return CallActivity(method, args);
    case Kind::Vibrator:
        return CallVibrator(method, args);
    case Kind::Toast:
        if (method == "show" && args.empty())
        {
            Trace::Get().Emit("toast", OrderedJson{{"text", o->text}});
            // The queue holds its own copy of the text, so the toast object may be released right
            // after "show". Showing it twice queues it twice.
            m_toastQueue.push_back(o->text);
            return HostResult::Success();
        }
        return NoSuchMethod(TOAST_CLASS, method, args);
    case Kind::Plugin:
        if (method == "SetActivity" && args.size() == 1 && Arg<HostObject>(args, 0))
        {
            EmitHost(method, args, UTILS_PLUGIN_CLASS);
            return HostResult::Success();
        }
        return NoSuchMethod(UTILS_PLUGIN_CLASS, method, args);
    case Kind::Class:
    case Kind::Effect:
        // Classes take static calls and effects are only passed to "vibrate", so a method called
        // on either does not exist.
        break;
    }
    return NoSuchMethod(o->className, method, args);
}

HostResult DesktopHost::CallActivity(const std::string& method, const HostArgs& args)
{
    // Recorded before the arguments are checked, so a call that ends in NoSuchMethod is in the
    // trace too.
    EmitHost(method, args);
    if (method == REWARDED_METHOD || AdvertLabels().count(method))
    {
        bool rewarded = method == REWARDED_METHOD;
        // The rewarded advert takes exactly one string, its award, and the other adverts take
        // nothing. ShowAdvert reads the string without checking again and relies on this test.
        if ((rewarded && !(args.size() == 1 && Arg<std::string>(args, 0))) || (!rewarded && !args.empty()))
            return NoSuchMethod("Activity", method, args);
        ShowAdvert(method, args);
        return HostResult::Success();
    }
    if (method == "getSystemService" && args.size() == 1 && Arg<std::string>(args, 0))
    {
        if (*Arg<std::string>(args, 0) != "vibrator" || !m_options.vibrator)
            return HostResult::Success(HostObject{}); // Android answers null for a service it lacks
        // Created on the first request and reused, so asking repeatedly does not add objects.
        if (!m_vibrator) m_vibrator = Add({Kind::Vibrator, true, "android.os.Vibrator"});
        return HostResult::Success(m_vibrator);
    }
    if (method == "runOnUiThread" && args.size() == 1 && Arg<HostTask>(args, 0))
    {
        // An empty task is accepted but not queued, so Pump has only callable tasks to run.
        if (*Arg<HostTask>(args, 0)) m_uiTasks.push_back(*Arg<HostTask>(args, 0));
        return HostResult::Success();
    }
    return NoSuchMethod("Activity", method, args);
}

// The queued answer belongs to the advert being pushed aside, not to the new one. A second
// "ADShowReward" before the first has finished thus queues a failure for the first. The label
// lookup cannot miss, because CallActivity has already found the method in the table.
void DesktopHost::ShowAdvert(const std::string& method, const HostArgs& args)
{
    if (method == REWARDED_METHOD)
        QueueAnswer(m_panel.ShowRewarded(*Arg<std::string>(args, 0), m_options.rewardedSeconds));
    else
        QueueAnswer(m_panel.ShowPlain(AdvertLabels().find(method)->second, m_options.plainSeconds));
}

void DesktopHost::QueueAnswer(std::optional<std::string> answer)
{
    if (answer) m_answers.push_back(std::move(*answer));
}

// Tells the three forms of "vibrate" apart by their arguments: a duration, a pattern with a repeat
// index, or an effect object.
HostResult DesktopHost::CallVibrator(const std::string& method, const HostArgs& args)
{
    Trace& trace = Trace::Get();
    if (method == "cancel" && args.empty())
    {
        trace.Emit("haptic", OrderedJson{{"op", "cancel"}});
        m_vibration.Cancel();
        return HostResult::Success();
    }
    if (method == "hasVibrator" && args.empty()) return HostResult::Success(true);
    if (method != "vibrate") return NoSuchMethod("android.os.Vibrator", method, args);

    if (args.size() == 1 && LongArg(args, 0))
    {
        int64_t ms = *LongArg(args, 0);
        trace.Emit("haptic", OrderedJson{{"op", "vibrate"}, {"ms", ms}});
        // A duration of zero or less is still traced and succeeds, but nothing is played.
        if (ms > 0) m_vibration.Play({{ms, VibrationPlayer::FULL_AMPLITUDE}}, -1);
        return HostResult::Success();
    }
    if (args.size() == 2 && Arg<std::vector<int64_t>>(args, 0) && Arg<int32_t>(args, 1))
    {
        const auto& pattern = *Arg<std::vector<int64_t>>(args, 0);
        int32_t repeat = *Arg<int32_t>(args, 1);
        if (auto bad = CheckTimings(pattern, repeat)) return HostResult::Failure(*bad);
        trace.Emit("haptic", OrderedJson{{"op", "vibrate"}, {"pattern", pattern}, {"repeat", repeat}});
        m_vibration.Play(Pattern(pattern), repeat);
        return HostResult::Success();
    }
    if (args.size() == 1 && Arg<HostObject>(args, 0))
    {
        // The handle must still be alive and belong to an effect; a released effect or a toast is
        // refused alike.
        Object* effect = Find(*Arg<HostObject>(args, 0));
        if (!effect || effect->kind != Kind::Effect)
            return HostResult::Failure("NullPointerException: vibrate without an effect");
        OrderedJson e{{"op", "vibrate"}, {"effect", effect->text}};
        // The segments are split into two parallel lists for the trace. The amplitudes are those
        // to be played, so an effect created with -1 shows full amplitude here, while its
        // "createOneShot" event shows -1.
        std::vector<int64_t> timings;
        std::vector<int> amplitudes;
        for (const auto& s : effect->segments)
        {
            timings.push_back(s.ms);
            amplitudes.push_back(s.amplitude);
        }
        e["timings"] = timings;
        e["amplitudes"] = amplitudes;
        e["repeat"] = effect->repeat;
        trace.Emit("haptic", e);
        m_vibration.Play(effect->segments, effect->repeat);
        return HostResult::Success();
    }
    return NoSuchMethod("android.os.Vibrator", method, args);
}

HostResult DesktopHost::CallEffectClass(const std::string& method, const HostArgs& args)
{
    Trace& trace = Trace::Get();
    if (method == "createOneShot" && args.size() == 2 && LongArg(args, 0) && Arg<int32_t>(args, 1))
    {
        int64_t ms = *LongArg(args, 0);
        int32_t amplitude = *Arg<int32_t>(args, 1);
        if (ms <= 0) return HostResult::Failure("IllegalArgumentException: timing must be positive");
        // A single pulse needs a strength of 1 to 255 or -1 for the default; 0 is refused here,
        // though a waveform accepts it as a pause.
        if (amplitude != DEFAULT_AMPLITUDE && (amplitude < 1 || amplitude > 255))
            return HostResult::Failure("IllegalArgumentException: amplitude must be 1 to 255");
        trace.Emit("haptic", OrderedJson{{"op", "createOneShot"}, {"ms", ms}, {"amplitude", amplitude}});
        Object effect{Kind::Effect, false, VIBRATION_EFFECT_CLASS};
        // The object's repeat value stays at its default of -1, so a one-shot does not loop.
        effect.segments = {{ms, Amplitude(amplitude)}};
        effect.text = "oneShot";
        return HostResult::Success(Add(std::move(effect)));
    }
    if (method == "createWaveform" && (args.size() == 2 || args.size() == 3) &&
        Arg<std::vector<int64_t>>(args, 0))
    {
        const auto& timings = *Arg<std::vector<int64_t>>(args, 0);
        const std::vector<int32_t>* amplitudes =
            args.size() == 3 ? Arg<std::vector<int32_t>>(args, 1) : nullptr;
        // The repeat index is the last argument in both forms: position 1 after the timings alone,
        // position 2 when amplitudes stand between.
        const int32_t* repeat = Arg<int32_t>(args, args.size() - 1);
        if (!repeat || (args.size() == 3 && !amplitudes))
            return NoSuchMethod(VIBRATION_EFFECT_CLASS, method, args);
        if (auto bad = CheckTimings(timings, *repeat)) return HostResult::Failure(*bad);
        Object effect{Kind::Effect, false, VIBRATION_EFFECT_CLASS};
        effect.text = "waveform";
        effect.repeat = *repeat;
        OrderedJson e{{"op", "createWaveform"}, {"timings", timings}};
        if (amplitudes)
        {
            // Equal lengths are required because the loop below pairs the lists by index. All
            // checks come before the trace event and Add, so a refused waveform leaves neither an
            // event nor an object.
            if (amplitudes->size() != timings.size())
                return HostResult::Failure(
                    "IllegalArgumentException: timing and amplitude arrays differ in length");
            for (int32_t a : *amplitudes)
                if (a != DEFAULT_AMPLITUDE && (a < 0 || a > 255))
                    return HostResult::Failure("IllegalArgumentException: amplitude must be 0 to 255");
            // Each timing gets its own strength: timings {100, 50} with amplitudes {-1, 128}
            // become 100 ms at full strength and 50 ms at 128.
            for (size_t i = 0; i < timings.size(); ++i)
                effect.segments.push_back({timings[i], Amplitude((*amplitudes)[i])});
            e["amplitudes"] = *amplitudes;
        }
        else
            effect.segments = Pattern(timings);
        e["repeat"] = *repeat;
        trace.Emit("haptic", e);
        return HostResult::Success(Add(std::move(effect)));
    }
    return NoSuchMethod(VIBRATION_EFFECT_CLASS, method, args);
}

HostResult DesktopHost::CallToastClass(const std::string& method, const HostArgs& args)
{
    if (method == "makeText" && args.size() == 3 && Arg<HostObject>(args, 0) && Arg<std::string>(args, 1) &&
        Arg<int32_t>(args, 2))
    {
        // In a host without an activity a null argument would equal m_activity, so the second test
        // is needed to refuse it.
        if (*Arg<HostObject>(args, 0) != m_activity || !m_activity)
            return HostResult::Failure("NullPointerException: makeText needs the activity");
        // Nothing is shown yet; that takes a "show" call on the returned object. The third
        // argument must be an int but its value is not used, since toastSeconds sets the time on
        // screen.
        Object toast{Kind::Toast, false, TOAST_CLASS};
        toast.text = *Arg<std::string>(args, 1);
        return HostResult::Success(Add(std::move(toast)));
    }
    return NoSuchMethod(TOAST_CLASS, method, args);
}

// Permanent objects stay because m_activity, m_vibrator and m_classes keep their handles and hand
// them out again. An unknown or already released handle is ignored.
void DesktopHost::Release(HostObject object)
{
    auto it = m_objects.find(object.id);
    if (it != m_objects.end() && !it->second.permanent) m_objects.erase(it);
}

// The API level is padded to three characters, so level 29 is followed by one space and level 9 by
// two.
std::string DesktopHost::OperatingSystem()
{
    // Worded like an Android description, whose first "-" is the one before the API level.
    return fmt::format("Android OS (simulated) / API-{:<3}(squishlane desktop host)", m_options.sdkLevel);
}

// Goes straight to the player without a vibrator object, so it works even when the vibrator option
// is off.
void DesktopHost::DefaultVibration()
{
    Trace::Get().Emit("haptic", OrderedJson{{"op", "default"}, {"ms", DEFAULT_VIBRATION_MS}});
    m_vibration.Play({{DEFAULT_VIBRATION_MS, VibrationPlayer::FULL_AMPLITUDE}}, -1);
}

// The answer is only queued here, so a click on the close button does not call into the game from
// inside the click; the next Pump delivers it. With a plain advert or none showing, nothing is
// queued.
void DesktopHost::CloseAdvert()
{
    QueueAnswer(m_panel.Close());
}

// Builds one canvas with two panels, advert and toast, both hidden until UpdateOverlay switches
// them on. The root is kept across scene loads, so an advert stays up while the game changes
// level.
void DesktopHost::BuildOverlay(World& world)
{
    SceneObject* root = world.CreateObject(OVERLAY_NAME);
    world.DontDestroyOnLoad(root);
    SceneObject* canvasObject = world.CreateObject("Canvas");
    canvasObject->transform.SetParent(&root->transform, false);
    canvasObject->AddComponent<UICanvas>()->sortOrder = OVERLAY_SORT_ORDER;

    // The advert covers the whole game and takes every tap, as a phone's full-screen advert does.
    SceneObject* advert = Widget(world, canvasObject, "Advert", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    advert->AddComponent<UIPicture>()->color = Color{0.08f, 0.08f, 0.12f, 0.94f};
    m_advertLabel = Label(world, advert, "Label", {0, 160}, {960, 140}, 64);
    m_countdown = Label(world, advert, "Countdown", {0, -60}, {400, 220}, 160);
    // Anchored to the {1, 1} corner with its centre 110 units in; being 140 wide and high, it
    // covers 40 to 180 units from both edges.
    SceneObject* close = Widget(world, advert, "Close", {1, 1}, {1, 1}, {-110, -110}, {140, 140});
    close->AddComponent<UIPicture>()->color = Color{0.3f, 0.3f, 0.35f, 1.0f};
    close->AddComponent<UIButton>()->onClick.AddListener([this] { CloseAdvert(); });
    Label(world, close, "Text", {0, 0}, {140, 140}, 72)->text = "X";
    advert->SetActive(false);

    SceneObject* toast =
        Widget(world, canvasObject, "Toast", {0.5f, 0.15f}, {0.5f, 0.15f}, {0, 0}, {900, 140});
    auto* back = toast->AddComponent<UIPicture>();
    back->color = Color{0.0f, 0.0f, 0.0f, 0.75f};
    back->raycastTarget = false; // the game goes on under a toast
    m_toastText = Label(world, toast, "Text", {0, 0}, {860, 120}, 42);
    toast->SetActive(false);

    // Stored as Refs and tested before each use, since the parts belong to the world and not to
    // the host.
    m_overlay = root;
    m_advertPanel = advert;
    m_toastPanel = toast;
}

// Copies the current state into the widgets on each interactive Pump and builds them again if the
// overlay is gone. Plain adverts get an empty countdown text, so the number of an earlier rewarded
// advert does not linger.
void DesktopHost::UpdateOverlay(World& world)
{
    if (!m_overlay) BuildOverlay(world);
    if (m_advertPanel)
    {
        m_advertPanel->SetActive(m_panel.Visible());
        if (m_advertLabel) m_advertLabel->text = m_panel.Label();
        if (m_countdown)
            m_countdown->text = m_panel.Showing() == AdvertPanel::Kind::Rewarded
                                    ? std::to_string(m_panel.CountdownSeconds())
                                    : std::string();
    }
    if (m_toastPanel)
    {
        m_toastPanel->SetActive(!m_toast.empty());
        if (m_toastText) m_toastText->text = m_toast;
    }
}

// The order matters: tasks run first, so an advert or toast they ask for is handled in this same
// call; the overlay is updated once advert and toast have moved on; answers go out last.
void DesktopHost::Pump(World& world, float unscaledSeconds)
{
    // Tasks handed over during this pump run in the next one, as a real UI thread would.
    std::vector<HostTask> tasks;
    // Swapping empties the member before any task runs, so a task that queues another one does not
    // change the vector being walked.
    tasks.swap(m_uiTasks);
    for (HostTask& task : tasks)
        task();

    if (!m_options.interactive && m_panel.Showing() == AdvertPanel::Kind::Rewarded)
    {
        switch (m_options.answers)
        {
        case AdAnswerMode::Reward:
            QueueAnswer(m_panel.Award());
            break;
        case AdAnswerMode::Fail:
            QueueAnswer(std::string(AdvertPanel::CLOSED_EARLY));
            break;
        case AdAnswerMode::Silent:
            break;
        }
        // The failure text Close returns is dropped on purpose, because the switch above has
        // already decided the answer; queueing it too would answer twice, or break the silence of
        // Silent.
        m_panel.Close();
    }
    else
        QueueAnswer(m_panel.Step(unscaledSeconds));

    // An expired toast makes room for the next one in the same Pump. With 2 seconds per toast and
    // frames of 0.5 seconds, a toast is replaced on the fourth Pump after the one that showed it.
    if (m_toastLeft > 0.0f) m_toastLeft -= std::max(0.0f, unscaledSeconds);
    if (m_toastLeft <= 0.0f)
    {
        m_toast.clear();
        m_toastLeft = 0.0f;
        if (!m_toastQueue.empty())
        {
            m_toast = std::move(m_toastQueue.front());
            m_toastQueue.pop_front();
            m_toastLeft = m_options.toastSeconds;
        }
    }

    m_vibration.Step(unscaledSeconds);
    if (m_options.interactive) UpdateOverlay(world);

    std::vector<std::string> answers;
    // Taken out before delivery, because the receiving method may ask for another advert and so
    // queue a new answer; that one waits for the next Pump. Each event is written before its
    // message is sent, so it precedes whatever the receiver records.
    answers.swap(m_answers);
    for (const std::string& answer : answers)
    {
        Trace::Get().Emit("hostmsg", OrderedJson{{"object", m_options.answerObject},
                                                 {"method", m_options.answerMethod},
                                                 {"arg", answer}});
        world.SendHostMessage(m_options.answerObject, m_options.answerMethod, answer);
    }
}
} // namespace sq
