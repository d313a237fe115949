#pragma once
// The bridge to the host that runs the game (an Android activity on a phone, the simulated host on
// the desktop). It speaks the host's own vocabulary: classes looked up by full name, objects,
// methods called by name with plain arguments. Nothing here knows what the game asks for; a call
// that the host cannot serve fails with an error text and never throws.
// Main thread only; the host hands work to its own UI thread through the tasks it is given.

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace sq
{
class World;

// A host-side object (activity, service, class, effect). The zero handle is "none".
struct HostObject
{
    uint64_t id = 0;

    explicit operator bool() const { return id != 0; }
    bool operator==(const HostObject&) const = default;
};

// A task handed to the host to run on its UI thread.
using HostTask = std::function<void()>;
using HostValue = std::variant<std::monostate, bool, int32_t, int64_t, std::string, std::vector<int64_t>,
                               std::vector<int32_t>, HostObject, HostTask>;
using HostArgs = std::vector<HostValue>;

struct HostResult
{
    bool ok = false;   // false: no such object or method, bad arguments, or the host raised an error
    HostValue value;   // the method's result; monostate for none
    std::string error; // the host's description of the failure; empty when ok

    HostObject Object() const
    {
        const HostObject* o = std::get_if<HostObject>(&value);
        return o ? *o : HostObject{};
    }
    static HostResult Success(HostValue v = {}) { return {true, std::move(v), {}}; }
    static HostResult Failure(std::string why) { return {false, {}, std::move(why)}; }
};

class HostBridge
{
public:
    virtual ~HostBridge() = default;

    // Called to reach the activity that hosts the game; none when there is no host activity.
    virtual HostObject CurrentActivity() = 0;
    // Called to look up a class by its full name ("android.os.VibrationEffect"); none when missing.
    virtual HostObject FindClass(const std::string& className) = 0;
    // Called to create an instance of a class; fails when the class or the constructor is missing.
    virtual HostResult NewObject(const std::string& className, const HostArgs& args) = 0;
    // Called for a static method of a class obtained from FindClass.
    virtual HostResult CallStatic(HostObject cls, const std::string& method, const HostArgs& args) = 0;
    // Called for a method of an object.
    virtual HostResult Call(HostObject target, const std::string& method, const HostArgs& args) = 0;
    // Called when the game drops an object it obtained; the host may free it. Unknown handles are ignored.
    virtual void Release(HostObject object) = 0;
    // Called to read the operating-system description as the platform words it, e.g.
    // "Android OS 10 / API-29 (QKQ1.190910.002)".
    virtual std::string OperatingSystem() = 0;
    // Called for the engine's own default vibration (no duration or strength chosen by the game).
    virtual void DefaultVibration() = 0;
    // Called once per frame on the game thread, between frames, with the real seconds elapsed:
    // the host delivers its answers to `world`'s host-message channel here and nowhere else.
    virtual void Pump(World& world, float unscaledSeconds) = 0;

    // The host in use in the current world; none until the executable or a test sets one.
    // Non-owning.
    static HostBridge* Current();
    static void SetCurrent(HostBridge* bridge);
    // Changes with every SetCurrent: handles cached from an earlier host are then stale, even when
    // a new host happens to live at the old one's address.
    static uint64_t Generation();

    // A short readable form of an argument, for logs and the trace.
    static std::string Describe(const HostValue& value);
};
} // namespace sq
