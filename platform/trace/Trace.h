#pragma once
// The trace: one JSON object per line for every observable event, each stamped with the frame
// number "f" and its kind. Tests subscribe in memory; `--trace FILE` writes the lines to a file.

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sq
{
using OrderedJson = nlohmann::ordered_json;

class Trace
{
public:
    using Listener = std::function<void(const OrderedJson& event)>;

    static Trace& Get();

    bool OpenFile(const std::string& path);
    void CloseFile();
    // Cheap test so callers skip building an event nobody will see.
    bool Active() const { return m_file != nullptr || !m_listeners.empty(); }

    void SetFrame(long frame) { m_frame = frame; }
    long Frame() const { return m_frame; }

    // `fields` is an object; "f" and "kind" are put first.
    void Emit(std::string_view kind);
    void Emit(std::string_view kind, const OrderedJson& fields);
    // An event whose fields are all strings, for headers that should not pull in the JSON library.
    using TextField = std::pair<std::string_view, std::string_view>;
    void EmitText(std::string_view kind, std::initializer_list<TextField> fields);

    int AddListener(Listener listener);
    void RemoveListener(int id);

private:
    std::FILE* m_file = nullptr;
    long m_frame = 0;
    int m_nextId = 1;
    std::vector<std::pair<int, Listener>> m_listeners;
};

// Collects trace events in memory for the life of the object (tests, the playtest tool).
class TraceCapture
{
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    const std::vector<OrderedJson>& Events() const { return m_events; }
    std::vector<OrderedJson> OfKind(std::string_view kind) const;
    void Clear();

private:
    int m_id;
    std::vector<OrderedJson> m_events;
};
} // namespace sq
