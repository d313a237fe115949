/*
 * Loads a JSON list of timed input actions and plays it into InputState frame by frame. LoadFile
 * reads the bytes and passes them to LoadText, which checks size and syntax, has ParseAction turn
 * each entry into a ScriptAction and sorts the result by frame. Feed then walks that list with the
 * cursor m_next and hands due actions to Apply, which drives the pointer and keys or calls the
 * registered handlers. A wait action stops the cursor until its control is ready or its time runs
 * out. Parsers report a problem as text, empty meaning success, and Fail turns it into the
 * script's error.
 */
#include "platform/input/InputScript.h"

#include "platform/core/Log.h"
#include "platform/core/SafeFile.h"
#include "platform/json/StrictJson.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fmt/format.h>
#include <limits>
#include <nlohmann/json.hpp>

namespace sq
{
namespace
{
using Json = nlohmann::json;

// Thrown from the parser callback to abandon the parse; a type of its own keeps the depth limit
// apart from the JSON library's errors.
struct TooDeep
{
};

std::string Quote(const std::string& s)
{
    return StrictJson::Quote(s);
}

std::string Describe(const Json& v)
{
    return StrictJson::Describe(v);
}

template <typename T> std::string FieldProblem(std::string_view field, const StrictJson::Result<T>& r)
{
    return fmt::format("field \"{}\": {}", field, r.Message());
}

using Parser = std::string (*)(const Json& entry, const Json& value, ScriptAction& out);

// "x" and "y", normalised 0..1; a pointer up may leave both out and stay where it was.
std::string ParsePointer(const Json& entry, const Json& value, ScriptAction& out)
{
    // Indexed by the position Choice returns, so the order must match the word list below: "up" is
    // index 2, PointerUp.
    static constexpr ScriptAction::Kind KINDS[] = {
        ScriptAction::Kind::PointerDown, ScriptAction::Kind::PointerMove, ScriptAction::Kind::PointerUp};
    auto which = StrictJson::Choice(value, {"down", "move", "up"});
    if (!which) return FieldProblem("pointer", which);
    out.kind = KINDS[which.value];
    const Json* coords[2] = {StrictJson::Member(entry, "x"), StrictJson::Member(entry, "y")};
    // Only an up lacking both coordinates counts as staying put. With "x" alone it falls through
    // to the loop, which reports "y" as missing.
    if (out.kind == ScriptAction::Kind::PointerUp && !coords[0] && !coords[1])
    {
        out.hasPosition = false;
        return {};
    }
    float xy[2] = {0.0f, 0.0f};
    const char* names[2] = {"x", "y"};
    for (int i = 0; i < 2; ++i)
    {
        if (!coords[i]) return fmt::format("field \"{}\": missing (normalised 0..1)", names[i]);
        auto d = StrictJson::Number(*coords[i], 0.0, 1.0);
        if (!d) return FieldProblem(names[i], d);
        xy[i] = static_cast<float>(d.value);
    }
    out.position = {xy[0], xy[1]};
    out.hasPosition = true;
    return {};
}

std::string ParseKey(const Json& entry, const Json& value, ScriptAction& out)
{
    // KEYS and STATES are parallel to the word lists given to Choice: "space" is index 2,
    // Key::Space. A new key needs its place in both.
    static constexpr Key KEYS[] = {Key::Left, Key::Right, Key::Space, Key::F3};
    static constexpr ScriptAction::Kind STATES[] = {ScriptAction::Kind::KeyDown, ScriptAction::Kind::KeyUp};
    auto key = StrictJson::Choice(value, {"left", "right", "space", "f3"});
    if (!key) return FieldProblem("key", key);
    out.key = KEYS[key.value];
    const Json* state = StrictJson::Member(entry, "state");
    if (!state) return "field \"state\": missing (\"down\" or \"up\")";
    auto s = StrictJson::Choice(*state, {"down", "up"});
    if (!s) return FieldProblem("state", s);
    out.kind = STATES[s.value];
    return {};
}

std::string ParseClick(const Json&, const Json& value, ScriptAction& out)
{
    auto name = StrictJson::String(value, false);
    if (!name) return FieldProblem("click", name);
    out.kind = ScriptAction::Kind::Click;
    out.name = name.value;
    return {};
}

std::string ParseHost(const Json& entry, const Json& value, ScriptAction& out)
{
    auto method = StrictJson::String(value, false);
    if (!method) return FieldProblem("host", method);
    out.kind = ScriptAction::Kind::Host;
    out.name = method.value;
    if (const Json* arg = StrictJson::Member(entry, "arg"))
    {
        auto text = StrictJson::String(*arg);
        if (!text) return FieldProblem("arg", text);
        out.arg = text.value;
    }
    return {};
}

std::string ParseWait(const Json& entry, const Json& value, ScriptAction& out)
{
    auto name = StrictJson::String(value, false);
    if (!name) return FieldProblem("wait", name);
    out.kind = ScriptAction::Kind::Wait;
    out.name = name.value;
    // Set first, so that an entry without "timeout" keeps the default.
    out.timeoutSeconds = InputScript::DEFAULT_WAIT_SECONDS;
    if (const Json* timeout = StrictJson::Member(entry, "timeout"))
    {
        // A day of game time is more than any script means; past it is a typo.
        auto seconds = StrictJson::Number(*timeout, 0.0, 86400.0);
        if (!seconds) return FieldProblem("timeout", seconds);
        out.timeoutSeconds = seconds.value;
    }
    return {};
}

// One entry per action: the field that names it, the other fields it may carry, its parser.
struct ActionForm
{
    const char* name;
    const char* extraFields[2]; // unused slots are null
    Parser parse;
};
constexpr ActionForm ACTIONS[] = {
    {"pointer", {"x", "y"}, ParsePointer},     {"key", {"state", nullptr}, ParseKey},
    {"click", {nullptr, nullptr}, ParseClick}, {"host", {"arg", nullptr}, ParseHost},
    {"wait", {"timeout", nullptr}, ParseWait},
};

// "f" and the action's own field belong to every form. The null test comes first because a
// std::string must not be compared with a null pointer.
bool IsAllowed(const ActionForm& action, const std::string& field)
{
    if (field == "f" || field == action.name) return true;
    for (const char* extra : action.extraFields)
        if (extra && field == extra) return true;
    return false;
}

// Validates one entry. Returns the problem ("field \"x\": ..."), empty when the entry is good.
std::string ParseAction(const Json& entry, ScriptAction& out)
{
    if (!entry.is_object()) return "must be an object, got " + Describe(entry);

    const Json* f = StrictJson::Member(entry, "f");
    if (!f) return "field \"f\": missing (the frame number)";
    // Bounded by the range of long, which is narrower on some platforms, so the cast below loses
    // nothing.
    auto frame = StrictJson::Int(*f, 0, std::numeric_limits<long>::max());
    if (!frame) return FieldProblem("f", frame);
    out.frame = static_cast<long>(frame.value);

    const ActionForm* action = nullptr;
    // The search goes on after a match in order to catch a second action. An entry with both
    // "pointer" and "key" is refused, naming "key" as the one that cannot be combined.
    for (const ActionForm& form : ACTIONS)
    {
        if (!entry.contains(form.name)) continue;
        if (action)
            return fmt::format("field \"{}\": cannot be combined with \"{}\" in one entry", form.name,
                               action->name);
        action = &form;
    }
    if (!action)
    {
        // Naming the stray field points at the typo: {"f":3,"clik":"Home"} reports "clik". An
        // entry holding nothing but "f" gets the general message after the loop.
        for (auto it = entry.begin(); it != entry.end(); ++it)
            if (it.key() != "f")
                return fmt::format(
                    "field \"{}\": unknown action (expected \"pointer\", \"key\", \"click\", \"host\" or "
                    "\"wait\")",
                    it.key());
        return "no action (expected one of the fields \"pointer\", \"key\", \"click\", \"host\", \"wait\")";
    }
    // Checked before parsing, since the parsers look up only the fields they know. A misspelt
    // "timout" would otherwise leave a wait on its default without notice.
    for (auto it = entry.begin(); it != entry.end(); ++it)
        if (!IsAllowed(*action, it.key()))
            return fmt::format("field \"{}\": unknown in a \"{}\" action", it.key(), action->name);
    return action->parse(entry, entry.at(action->name), out);
}
} // namespace

// Drops whatever script was loaded before, so Finished() is then true and LastFrame() is -1. The
// constant false lets callers write return Fail(...).
bool InputScript::Fail(std::string message)
{
    m_actions.clear();
    m_next = 0;
    m_error = std::move(message);
    Log::Error(m_error);
    return false;
}

bool InputScript::LoadFile(const std::string& path)
{
    // One more byte than the cap, so that a longer script is refused by LoadText's own rule.
    std::string error;
    std::optional<std::string> text = SafeFile::Read(path, MAX_FILE_BYTES + 1, error);
    if (!text) return Fail(fmt::format("{}: cannot read the input script ({})", path, error));
    return LoadText(*text, path);
}

bool InputScript::LoadText(std::string_view text, std::string_view sourceName)
{
    if (text.size() > MAX_FILE_BYTES)
        return Fail(fmt::format("{}: input script larger than {} bytes", sourceName, MAX_FILE_BYTES));
    // The parser would stop at a NUL after a number and accept the text before it.
    if (auto nul = text.find('\0'); nul != std::string_view::npos)
        return Fail(fmt::format("{}: not valid JSON: NUL byte at offset {}", sourceName, nul));

    Json doc;
    try
    {
        doc = Json::parse(text.begin(), text.end(),
                          [](int depth, Json::parse_event_t, Json&)
                          {
                              if (depth > MAX_DEPTH) throw TooDeep{};
                              return true;
                          });
    }
    catch (const TooDeep&)
    {
        return Fail(fmt::format("{}: not valid JSON: nested deeper than {} levels", sourceName, MAX_DEPTH));
    }
    catch (const Json::exception& e)
    {
        return Fail(fmt::format("{}: not valid JSON: {}", sourceName, e.what()));
    }

    if (!doc.is_array())
        return Fail(fmt::format("{}: an input script must be a JSON array of actions, got {}", sourceName,
                                Describe(doc)));

    // Entries collect in a local list, which replaces the script only once the last one has
    // passed.
    std::vector<ScriptAction> actions;
    actions.reserve(doc.size());
    for (std::size_t i = 0; i < doc.size(); ++i)
    {
        ScriptAction action;
        std::string problem = ParseAction(doc[i], action);
        if (!problem.empty()) return Fail(fmt::format("{}: entry {}: {}", sourceName, i, problem));
        actions.push_back(std::move(action));
    }
    // Feed stops at the first action that is not yet due, so the list must be in frame order.
    // Stability keeps a down and an up of the same frame in the order they were written.
    std::stable_sort(actions.begin(), actions.end(),
                     [](const ScriptAction& a, const ScriptAction& b) { return a.frame < b.frame; });
    m_actions = std::move(actions);
    m_next = 0;
    m_waitSince = -1.0;
    m_timeout.clear();
    m_error.clear();
    return true;
}

void InputScript::Feed(long frame, InputState& input)
{
    // The members are read afresh on each pass because a handler may change them. After a long
    // wait the held actions catch up: if a wait from frame 50 is met at frame 200, actions for
    // frames 60 and 70 run in this same call.
    while (m_next < m_actions.size() && m_actions[m_next].frame <= frame && m_timeout.empty())
    {
        if (m_actions[m_next].kind == ScriptAction::Kind::Wait)
        {
            const ScriptAction& wait = m_actions[m_next];
            // Without a clock, time is taken as 60 frames a second, so frame 90 is 1.5 s.
            const double now = m_clock ? m_clock() : static_cast<double>(frame) / 60.0;
            // Time counts from when the wait is first reached, not from its entry's frame: reached
            // at 2.0 s with a timeout of 30, it fails at the first Feed from 32.0 s on. A negative
            // value means no wait is running, so the clock must not return one.
            if (m_waitSince < 0.0) m_waitSince = now;
            // Asked before the timeout is tested, so a control that becomes ready right at the
            // deadline still passes. The check must leave the script alone, because `wait` refers
            // into m_actions while it runs.
            if (m_ready && m_ready(wait.name))
            {
                m_waitSince = -1.0;
                ++m_next;
                continue;
            }
            // With no ready check the wait can never be met, so it fails at once. A timeout of 0
            // gives the control a single chance.
            if (!m_ready || now - m_waitSince >= wait.timeoutSeconds)
            {
                m_timeout = m_ready
                                ? fmt::format("input script: waited {} s for {} (entry at frame {}); it was "
                                              "never shown and interactable",
                                              wait.timeoutSeconds, Quote(wait.name), wait.frame)
                                : fmt::format("input script: wait for {} at frame {} has nothing to ask",
                                              Quote(wait.name), wait.frame);
                Log::Error(m_timeout);
            }
            // m_next stays on the wait, so the next Feed asks again; after a timeout, Finished()
            // remains false until a rewind or a new load.
            return;
        }
        // A handler may reload or rewind this script: work on a copy and advance first.
        ScriptAction action = m_actions[m_next++];
        Apply(action, input);
    }
}

// Positions become pixels here rather than at load, so they follow the current screen size: (0.5,
// 0.3) on 1280x720 is (640, 216).
void InputScript::Apply(const ScriptAction& action, InputState& input)
{
    switch (action.kind)
    {
    case ScriptAction::Kind::PointerDown:
        input.OnPointerDown(input.PixelsFromNormalized(action.position));
        break;
    case ScriptAction::Kind::PointerMove:
        input.OnPointerMove(input.PixelsFromNormalized(action.position));
        break;
    case ScriptAction::Kind::PointerUp:
        if (action.hasPosition)
            input.OnPointerUp(input.PixelsFromNormalized(action.position));
        else
            input.OnPointerUp();
        break;
    case ScriptAction::Kind::KeyDown:
        input.OnKeyDown(action.key);
        break;
    case ScriptAction::Kind::KeyUp:
        input.OnKeyUp(action.key);
        break;
    case ScriptAction::Kind::Click:
        // A missing receiver costs a warning, not the script: the cursor has already moved on and
        // later actions still run.
        if (m_onClick)
            m_onClick(action.name);
        else
            Log::Warning(fmt::format("input script: click on {} at frame {} has no receiver",
                                     Quote(action.name), action.frame));
        break;
    case ScriptAction::Kind::Wait:
        break; // handled in Feed
    case ScriptAction::Kind::Host:
        if (m_onHost)
            m_onHost(action.name, action.arg);
        else
            Log::Warning(fmt::format("input script: host answer {} at frame {} has no receiver",
                                     Quote(action.name), action.frame));
        break;
    }
}
} // namespace sq
