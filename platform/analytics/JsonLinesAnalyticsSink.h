#pragma once
// The desktop analytics sink: one JSON object per event appended to a file,
//   {"time":"2025-01-31T12:00:00.250Z","name":"win_3","params":{}}
// The main thread only formats the line and queues it; a writer thread appends and flushes, so a
// slow disk never holds up a frame. When the disk cannot keep up, lines beyond a bound are dropped
// and counted. Problems are logged on the main thread, once each.

#include "platform/analytics/AnalyticsSink.h"

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sq
{
class JsonLinesAnalyticsSink : public AnalyticsSink
{
public:
    static constexpr const char* FILE_NAME = "analytics.jsonl";
    static constexpr size_t MAX_QUEUED_LINES = 4096;

    // Appends to `path`, creating its folder and the file on the first event.
    explicit JsonLinesAnalyticsSink(std::filesystem::path path);
    // Writes what is queued, then stops the writer.
    ~JsonLinesAnalyticsSink() override;
    JsonLinesAnalyticsSink(const JsonLinesAnalyticsSink&) = delete;
    JsonLinesAnalyticsSink& operator=(const JsonLinesAnalyticsSink&) = delete;

    void Record(const std::string& name, const AnalyticsParams& params) override;
    // Waits until every queued line has been written (tests, shutdown); false after `timeoutMs`.
    bool Flush(int timeoutMs = 5000);

    const std::filesystem::path& Path() const { return m_path; }
    size_t Dropped() const;

private:
    void WriterLoop();
    void ReportProblems();

    std::filesystem::path m_path;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_drained;
    std::vector<std::string> m_queue;
    size_t m_writing = 0; // lines taken by the writer and not yet on disk
    size_t m_dropped = 0;
    size_t m_droppedReported = 0;
    std::string m_error;
    bool m_errorReported = false;
    bool m_stop = false;
    std::thread m_writer;
};
} // namespace sq
