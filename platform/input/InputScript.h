#pragma once
// Replays recorded input in headless runs (`run --headless --script FILE`).
//
// The file is a JSON array of actions; each is applied at the start of frame "f" (the run loop's
// frame counter, the same "f" as in the trace), in file order among actions of the same frame:
//
//   {"f":10,"pointer":"down","x":0.5,"y":0.3}   primary pointer down at normalised x, y
//   {"f":11,"pointer":"move","x":0.6,"y":0.3}   pointer moves (held or not)
//   {"f":20,"pointer":"up","x":0.6,"y":0.3}     pointer up; x and y may be left out (stays put)
//   {"f":12,"key":"left","state":"down"}        key down or up; keys: "left", "right", "space"
//   {"f":30,"click":"Home/StartButton"}         a click on the named UI control
//   {"f":40,"host":"ReceiveRewardFromAndroid","arg":"Reward"}   a host answer; "arg" may be left out
//   {"f":50,"wait":"Result/gemButton","timeout":30}   hold the later actions until that control is
//                                               shown and interactable; "timeout" in seconds of game
//                                               time (default 30), after which the script has failed
//
// Coordinates are normalised 0..1, origin bottom-left, y up. "f" is an integer >= 0. Every entry
// has exactly one of "pointer", "key", "click", "host"; a field its action does not use is an
// error, so a typo cannot silently drop an action. Clicks and host answers go to handlers the owner
// registers, because the UI and the host bridge live above the engine's input.
//
// A bad file is one error naming the file, the entry index (0-based) and the field; nothing of it
// is kept.

#include "platform/input/InputSource.h"
#include "platform/input/InputState.h"
#include "platform/math/Math.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sq
{
struct ScriptAction
{
    enum class Kind
    {
        PointerDown,
        PointerMove,
        PointerUp,
        KeyDown,
        KeyUp,
        Click,
        Host,
        Wait,
    };
    long frame = 0;
    Kind kind = Kind::PointerMove;
    Vector2 position{0.0f, 0.0f}; // normalised; pointer actions
    bool hasPosition = false;     // false only for a "pointer":"up" without x and y
    Key key{};                    // key actions
    std::string name;             // the control of a click, the method of a host answer
    std::string arg;              // the argument of a host answer
    double timeoutSeconds = 30.0; // wait actions
};

class InputScript : public InputSource
{
public:
    static constexpr std::size_t MAX_FILE_BYTES = 4 * 1024 * 1024;
    static constexpr int MAX_DEPTH = 64;

    using ClickHandler = std::function<void(const std::string& control)>;
    using HostHandler = std::function<void(const std::string& method, const std::string& arg)>;
    // Whether the named control is shown and interactable now.
    using ReadyCheck = std::function<bool(const std::string& control)>;
    // Seconds of game time; waits measure their timeout with it.
    using Clock = std::function<double()>;
    static constexpr double DEFAULT_WAIT_SECONDS = 30.0;

    // Replaces the script. On failure logs the error, keeps no actions and returns false.
    bool LoadFile(const std::string& path);
    // As LoadFile, from memory; `sourceName` stands for the file in error texts.
    bool LoadText(std::string_view text, std::string_view sourceName);
    const std::string& Error() const { return m_error; }

    void SetClickHandler(ClickHandler handler) { m_onClick = std::move(handler); }
    void SetHostHandler(HostHandler handler) { m_onHost = std::move(handler); }
    void SetReadyCheck(ReadyCheck check) { m_ready = std::move(check); }
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    // Applies every action not yet applied whose frame is <= `frame`, so a skipped frame number
    // delays actions rather than losing them. A wait that is not yet met holds the rest.
    void Feed(long frame, InputState& input) override;

    const std::vector<ScriptAction>& Actions() const { return m_actions; }
    bool Finished() const { return m_next >= m_actions.size(); }
    // A wait ran out of time: the script holds for good and this says which control it waited for.
    bool TimedOut() const { return !m_timeout.empty(); }
    const std::string& TimeoutMessage() const { return m_timeout; }
    // Frame of the last action, -1 for an empty script.
    long LastFrame() const { return m_actions.empty() ? -1 : m_actions.back().frame; }
    void Rewind()
    {
        m_next = 0;
        m_waitSince = -1.0;
        m_timeout.clear();
    }

private:
    bool Fail(std::string message);
    void Apply(const ScriptAction& action, InputState& input);

    std::vector<ScriptAction> m_actions;
    std::size_t m_next = 0;
    std::string m_error;
    ClickHandler m_onClick;
    HostHandler m_onHost;
    ReadyCheck m_ready;
    Clock m_clock;
    double m_waitSince = -1.0; // game time the wait in hand began, -1 when none
    std::string m_timeout;
};
} // namespace sq
