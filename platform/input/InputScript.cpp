#include "platform/input/InputScript.h"

#include "platform/core/Log.h"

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

struct TooDeep
{
};

const char* const ACTION_FIELDS[] = {"pointer", "key", "click", "host"};

// Error texts quote what the file said; a huge string must not become a huge log line.
std::string Quote(const std::string& s)
{
    constexpr std::size_t MAX_SHOWN = 40;
    std::string shown = s.size() > MAX_SHOWN ? s.substr(0, MAX_SHOWN) + "..." : s;
    return "\"" + shown + "\"";
}

std::string Describe(const Json& v)
{
    if (v.is_string()) return "the string " + Quote(v.get<std::string>());
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    if (v.is_null()) return "null";
    if (v.is_number()) return "the number " + v.dump();
    return v.is_array() ? "an array" : "an object";
}

bool IsAllowed(const std::string& action, const std::string& field)
{
    if (field == "f" || field == action) return true;
    if (action == "pointer") return field == "x" || field == "y";
    if (action == "key") return field == "state";
    if (action == "host") return field == "arg";
    return false;
}

// Validates one entry. Returns the problem ("field \"x\": ..."), empty when the entry is good.
std::string ParseAction(const Json& entry, ScriptAction& out)
{
    if (!entry.is_object()) return "must be an object, got " + Describe(entry);

    auto f = entry.find("f");
    if (f == entry.end()) return "field \"f\": missing (the frame number)";
    if (!f->is_number_integer()) return "field \"f\": must be an integer frame number, got " + Describe(*f);
    if (f->is_number_unsigned()
            ? f->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<long>::max())
            : f->get<std::int64_t>() < 0)
        return "field \"f\": must be between 0 and " + std::to_string(std::numeric_limits<long>::max()) +
               ", got " + f->dump();
    out.frame = f->is_number_unsigned() ? static_cast<long>(f->get<std::uint64_t>())
                                        : static_cast<long>(f->get<std::int64_t>());

    const char* action = nullptr;
    for (const char* name : ACTION_FIELDS)
    {
        if (!entry.contains(name)) continue;
        if (action)
            return fmt::format("field \"{}\": cannot be combined with \"{}\" in one entry", name, action);
        action = name;
    }
    if (!action)
    {
        for (auto it = entry.begin(); it != entry.end(); ++it)
            if (it.key() != "f")
                return fmt::format(
                    "field \"{}\": unknown action (expected \"pointer\", \"key\", \"click\" or \"host\")",
                    it.key());
        return "no action (expected one of the fields \"pointer\", \"key\", \"click\", \"host\")";
    }

    const std::string kind = action;
    for (auto it = entry.begin(); it != entry.end(); ++it)
        if (!IsAllowed(kind, it.key()))
            return fmt::format("field \"{}\": unknown in a \"{}\" action", it.key(), kind);

    const Json& value = entry.at(kind);
    if (!value.is_string())
        return fmt::format("field \"{}\": must be a string, got {}", kind, Describe(value));
    const std::string text = value.get<std::string>();

    if (kind == "pointer")
    {
        if (text == "down")
            out.kind = ScriptAction::Kind::PointerDown;
        else if (text == "move")
            out.kind = ScriptAction::Kind::PointerMove;
        else if (text == "up")
            out.kind = ScriptAction::Kind::PointerUp;
        else
            return "field \"pointer\": unknown value " + Quote(text) +
                   " (expected \"down\", \"move\" or \"up\")";
        bool hasX = entry.contains("x"), hasY = entry.contains("y");
        if (out.kind == ScriptAction::Kind::PointerUp && !hasX && !hasY)
        {
            out.hasPosition = false;
            return {};
        }
        float coords[2] = {0.0f, 0.0f};
        const char* names[2] = {"x", "y"};
        for (int i = 0; i < 2; ++i)
        {
            auto c = entry.find(names[i]);
            if (c == entry.end()) return fmt::format("field \"{}\": missing (normalised 0..1)", names[i]);
            if (!c->is_number())
                return fmt::format("field \"{}\": must be a number, got {}", names[i], Describe(*c));
            double d = c->get<double>();
            if (!(d >= 0.0 && d <= 1.0))
                return fmt::format("field \"{}\": must be between 0 and 1, got {}", names[i], c->dump());
            coords[i] = static_cast<float>(d);
        }
        out.position = {coords[0], coords[1]};
        out.hasPosition = true;
        return {};
    }
    if (kind == "key")
    {
        if (text == "left")
            out.key = Key::Left;
        else if (text == "right")
            out.key = Key::Right;
        else if (text == "space")
            out.key = Key::Space;
        else
            return "field \"key\": unknown key " + Quote(text) +
                   " (expected \"left\", \"right\" or \"space\")";
        auto state = entry.find("state");
        if (state == entry.end()) return "field \"state\": missing (\"down\" or \"up\")";
        if (!state->is_string()) return "field \"state\": must be a string, got " + Describe(*state);
        const std::string s = state->get<std::string>();
        if (s == "down")
            out.kind = ScriptAction::Kind::KeyDown;
        else if (s == "up")
            out.kind = ScriptAction::Kind::KeyUp;
        else
            return "field \"state\": unknown value " + Quote(s) + " (expected \"down\" or \"up\")";
        return {};
    }
    if (text.empty()) return fmt::format("field \"{}\": must not be empty", kind);
    out.name = text;
    if (kind == "click")
    {
        out.kind = ScriptAction::Kind::Click;
        return {};
    }
    out.kind = ScriptAction::Kind::Host;
    auto arg = entry.find("arg");
    if (arg != entry.end())
    {
        if (!arg->is_string()) return "field \"arg\": must be a string, got " + Describe(*arg);
        out.arg = arg->get<std::string>();
    }
    return {};
}
} // namespace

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
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return Fail(fmt::format("{}: cannot open the input script ({})", path, std::strerror(errno)));
    std::string text;
    char buffer[64 * 1024];
    bool readError = false;
    while (text.size() <= MAX_FILE_BYTES)
    {
        std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
        text.append(buffer, n);
        if (n < sizeof buffer)
        {
            readError = std::ferror(file) != 0;
            break;
        }
    }
    int readErrno = errno;
    std::fclose(file);
    if (readError)
        return Fail(fmt::format("{}: cannot read the input script ({})", path, std::strerror(readErrno)));
    return LoadText(text, path);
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

    std::vector<ScriptAction> actions;
    actions.reserve(doc.size());
    for (std::size_t i = 0; i < doc.size(); ++i)
    {
        ScriptAction action;
        std::string problem = ParseAction(doc[i], action);
        if (!problem.empty()) return Fail(fmt::format("{}: entry {}: {}", sourceName, i, problem));
        actions.push_back(std::move(action));
    }
    std::stable_sort(actions.begin(), actions.end(),
                     [](const ScriptAction& a, const ScriptAction& b) { return a.frame < b.frame; });
    m_actions = std::move(actions);
    m_next = 0;
    m_error.clear();
    return true;
}

void InputScript::Feed(long frame, InputState& input)
{
    while (m_next < m_actions.size() && m_actions[m_next].frame <= frame)
    {
        // A handler may reload or rewind this script: work on a copy and advance first.
        ScriptAction action = m_actions[m_next++];
        Apply(action, input);
    }
}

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
        if (m_onClick)
            m_onClick(action.name);
        else
            Log::Warning(fmt::format("input script: click on {} at frame {} has no receiver",
                                     Quote(action.name), action.frame));
        break;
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
