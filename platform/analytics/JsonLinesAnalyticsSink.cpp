/*
 * Turns each event into a line of JSON on the calling thread and lets one writer thread append it
 * to the file. The two sides share the queue, the counters and the error text under m_mutex:
 * Record adds a line and wakes the writer, which takes the whole queue at once and writes it with
 * the mutex released. The writer logs nothing itself; it leaves its error for ReportProblems,
 * which Record and Flush call on their own thread.
 */
#include "platform/analytics/JsonLinesAnalyticsSink.h"

#include "platform/core/Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace sq
{
namespace
{
std::string UtcNow()
{
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Taken from the same clock reading as the seconds, so both parts agree: a count ending in
    // 45007 ms leaves 7, printed as ".007".
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    return fmt::format("{}.{:03}Z", text, ms);
}
} // namespace

JsonLinesAnalyticsSink::JsonLinesAnalyticsSink(std::filesystem::path path) : m_path(std::move(path))
{
    // Started in the body, when every member the loop uses has been constructed.
    m_writer = std::thread([this] { WriterLoop(); });
}

JsonLinesAnalyticsSink::~JsonLinesAnalyticsSink()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_writer.join();
}

void JsonLinesAnalyticsSink::Record(const std::string& name, const AnalyticsParams& params)
{
    nlohmann::ordered_json line{
        {"time", UtcNow()}, {"name", name}, {"params", nlohmann::ordered_json::object()}};
    for (const auto& [key, value] : params)
        line["params"][key] = value;
    // Indent -1 keeps the object on one line, as the format needs; the replace handler substitutes
    // invalid UTF-8, where the default would throw.
    std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    text.push_back('\n');
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // At the bound the new line is the one lost; those already queued keep their place.
        if (m_queue.size() >= MAX_QUEUED_LINES)
            ++m_dropped;
        else
            m_queue.push_back(std::move(text));
    }
    m_wake.notify_one();
    ReportProblems();
}

void JsonLinesAnalyticsSink::ReportProblems()
{
    std::string error;
    size_t dropped = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_error.empty() && !m_errorReported)
        {
            error = m_error;
            m_errorReported = true;
        }
        // m_droppedReported leaves zero at the first report and never returns, so later drops are
        // counted but not logged.
        if (m_dropped > m_droppedReported && m_droppedReported == 0)
        {
            dropped = m_dropped;
            m_droppedReported = m_dropped;
        }
    }
    if (!error.empty()) Log::Warning("Analytics: " + error);
    if (dropped)
        Log::Warning(fmt::format("Analytics: the writer cannot keep up with {}; events are being dropped",
                                 m_path.string()));
}

size_t JsonLinesAnalyticsSink::Dropped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dropped;
}

bool JsonLinesAnalyticsSink::Flush(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // An empty queue is not enough: the writer may still hold a batch it has taken, which
    // m_writing covers.
    bool done = m_drained.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [this] { return m_queue.empty() && m_writing == 0; });
    lock.unlock();
    ReportProblems();
    return done;
}

void JsonLinesAnalyticsSink::WriterLoop()
{
    std::FILE* file = nullptr;
    std::vector<std::string> batch;
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_writing = 0;
            m_drained.notify_all();
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            // Stopping waits for an empty queue, so lines recorded before the destructor ran still
            // get their turn.
            if (m_queue.empty() && m_stop) break;
            batch.swap(m_queue);
            m_writing = batch.size();
        }
        std::string error;
        if (!file)
        {
            std::error_code ec;
            if (m_path.has_parent_path()) std::filesystem::create_directories(m_path.parent_path(), ec);
            file = std::fopen(m_path.c_str(), "ab");
            if (!file) error = "cannot open " + m_path.string() + " for appending";
        }
        if (file)
        {
            for (const std::string& line : batch)
                std::fwrite(line.data(), 1, line.size(), file);
            if (std::fflush(file) != 0) error = "cannot write " + m_path.string();
        }
        batch.clear();
        if (!error.empty())
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_error.empty()) m_error = error;
        }
    }
    if (file) std::fclose(file);
}
} // namespace sq
