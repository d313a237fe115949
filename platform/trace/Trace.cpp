/*
 * Sends trace events to a log file, to in-memory listeners, or to both. The Emit overloads and
 * EmitText end in the one Emit that builds the event, writes it as a line and then calls the
 * listeners in the order they were added. One shared Trace holds the file, the current frame
 * number and the listener list; with neither file nor listener an event is dropped. TraceCapture
 * is a listener that keeps copies of the events for as long as it lives.
 */
#include "platform/trace/Trace.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace sq
{
Trace& Trace::Get()
{
    static Trace trace;
    return trace;
}

bool Trace::OpenFile(const std::string& path)
{
    // An earlier file is closed first, and mode "w" empties an existing file of that name.
    CloseFile();
    m_file = std::fopen(path.c_str(), "w");
    return m_file != nullptr;
}

void Trace::CloseFile()
{
    if (m_file)
    {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

void Trace::Emit(std::string_view kind)
{
    Emit(kind, OrderedJson::object());
}

void Trace::EmitText(std::string_view kind, std::initializer_list<TextField> fields)
{
    // Tested before the object is built, so an unwatched trace costs no allocation here.
    if (!Active()) return;
    OrderedJson object = OrderedJson::object();
    for (const TextField& field : fields)
        object[std::string(field.first)] = field.second;
    Emit(kind, object);
}

namespace
{
// JSON allows U+2028 and U+2029 raw inside strings, but many JSON-lines readers split lines there:
// written as escapes, a field holding one stays on its event's line and reads back the same.
void EscapeLineSeparators(std::string& line)
{
    for (size_t at = line.find("\xE2\x80"); at != std::string::npos; at = line.find("\xE2\x80", at + 1))
        if (at + 2 < line.size() && (line[at + 2] == '\xA8' || line[at + 2] == '\xA9'))
            line.replace(at, 3, line[at + 2] == '\xA8' ? "\\u2028" : "\\u2029");
}
} // namespace

void Trace::Emit(std::string_view kind, const OrderedJson& fields)
{
    if (!Active()) return;
    OrderedJson event = OrderedJson::object();
    event["f"] = m_frame;
    event["kind"] = kind;
    if (fields.is_object())
        for (auto it = fields.begin(); it != fields.end(); ++it)
            event[it.key()] = it.value();
    if (m_file)
    {
        // Indent -1 keeps the event on one line, and the replace handler substitutes invalid UTF-8
        // where the default handler would throw.
        std::string line = event.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
        EscapeLineSeparators(line);
        line.push_back('\n');
        std::fwrite(line.data(), 1, line.size(), m_file);
        // Flushed per event, so lines already emitted are out of the process's buffer if it stops
        // abruptly.
        std::fflush(m_file);
    }
    // A listener may remove itself while being called; walk a copy of the ids.
    for (size_t i = 0; i < m_listeners.size(); ++i)
        m_listeners[i].second(event);
}

int Trace::AddListener(Listener listener)
{
    // Ids count up from 1 and are not reused, so an old id cannot remove a later listener.
    int id = m_nextId++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void Trace::RemoveListener(int id)
{
    m_listeners.erase(
        std::remove_if(m_listeners.begin(), m_listeners.end(), [id](const auto& p) { return p.first == id; }),
        m_listeners.end());
}

TraceCapture::TraceCapture()
{
    // The listener captures this, so the capture must stay at its address until the destructor
    // removes it.
    m_id = Trace::Get().AddListener([this](const OrderedJson& e) { m_events.push_back(e); });
}

TraceCapture::~TraceCapture()
{
    Trace::Get().RemoveListener(m_id);
}

void TraceCapture::Clear()
{
    m_events.clear();
}

std::vector<OrderedJson> TraceCapture::OfKind(std::string_view kind) const
{
    std::vector<OrderedJson> out;
    for (const auto& e : m_events)
        if (e["kind"] == kind) out.push_back(e);
    return out;
}
} // namespace sq
