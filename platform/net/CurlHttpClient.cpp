/*
 * Carries out HTTP GETs off the main thread and hands the answers back on it. Get files the
 * callback under a fresh id and queues a Transfer; the worker takes the queue, runs the transfers
 * in curl and posts the results, and Pump matches them to callbacks by id. The two sides meet in
 * the queued, cancelled and finished lists and the stop flag, all under one mutex.
 */
#include "platform/net/CurlHttpClient.h"

#include "platform/core/LazyLibrary.h"

#include <algorithm>
#include <curl/curl.h>
#include <fmt/format.h>

namespace sq
{
namespace
{
constexpr int IDLE_POLL_MS = 1000;

// The flag is static, so several clients share one global initialisation. CurlLibrary must be open
// before this runs.
void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// OnData's refusal comes back from curl as CURLE_WRITE_ERROR. Codes not listed here count as
// Connection, even a time-out halfway through a body.
bool IsDataFailure(CURLcode code)
{
    return code == CURLE_WRITE_ERROR || code == CURLE_FILESIZE_EXCEEDED || code == CURLE_BAD_CONTENT_ENCODING;
}
} // namespace

// One request from queue to answer. curl keeps raw pointers to this object and its errorText, so
// its address must not change: it lives behind a unique_ptr, and passing it between lists moves
// only the pointer.
struct CurlHttpClient::Transfer
{
    RequestId id = 0;
    std::string url;
    HttpOptions options;
    CURL* easy = nullptr;
    std::string body;
    bool overCap = false;
    char errorText[CURL_ERROR_SIZE] = {};

    ~Transfer()
    {
        if (easy) curl_easy_cleanup(easy);
    }

    // Runs on the worker inside curl_multi_perform. With a cap of 10 and 8 bytes held, a chunk of
    // 2 is taken and a chunk of 3 aborts the transfer. A cap of 0 refuses the first byte.
    static size_t OnData(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<Transfer*>(user);
        size_t bytes = size * count;
        // body.size() never exceeds the cap, so the subtraction cannot wrap.
        if (bytes > self->options.maxBodyBytes - self->body.size())
        {
            self->overCap = true;
            return 0; // anything but `bytes` aborts the transfer
        }
        self->body.append(data, bytes);
        return bytes;
    }

    bool Start()
    {
        HttpOptions defaults;
        if (options.connectTimeoutMs <= 0) options.connectTimeoutMs = defaults.connectTimeoutMs;
        if (options.totalTimeoutMs <= 0) options.totalTimeoutMs = defaults.totalTimeoutMs;
        easy = curl_easy_init();
        if (!easy) return false;
        // These three must succeed: if the scheme limits cannot be set, the request fails instead
        // of running without them.
        bool ok = curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK;
        ok &= curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
        ok &= curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
        // A redirect therefore ends as an ordinary answer: a 302 is reported as Protocol with
        // "HTTP 302".
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 0L);
        // Keeps curl from using signals for time-outs, which do not mix with threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
        // Refuses an announced oversize body before it arrives; the count in OnData covers the rest.
        if (options.maxBodyBytes > 0)
            curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBodyBytes));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnData);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "squishlane/" SQ_VERSION);
        return ok;
    }

    // Also called when Start failed, so easy may be null and status stays 0. A failed transfer
    // leaves the partial body behind but keeps any status already received.
    HttpResponse Complete(CURLcode code)
    {
        HttpResponse response;
        if (easy) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
        if (code == CURLE_OK)
        {
            response.ok = response.status >= 200 && response.status < 300;
            response.body = std::move(body);
            if (!response.ok)
            {
                response.failure = HttpFailure::Protocol;
                response.error = fmt::format("HTTP {}", response.status);
            }
            return response;
        }
        if (overCap || code == CURLE_FILESIZE_EXCEEDED)
            response.error = fmt::format("answer body is larger than {} bytes", options.maxBodyBytes);
        else
            response.error = errorText[0] ? errorText : curl_easy_strerror(code);
        response.failure = IsDataFailure(code) ? HttpFailure::DataProcessing : HttpFailure::Connection;
        return response;
    }
};

CurlHttpClient::CurlHttpClient() = default;

void CurlHttpClient::StartOnce()
{
    // At the first request, not before: most runs never make one, and loading libcurl (with the
    // thirty libraries it brings) would cost each of them most of its start-up.
    if (m_started) return;
    // Set before the attempt, so a failed start is not retried; later requests get the same stored
    // error.
    m_started = true;
    if (!CurlLibrary().Open())
    {
        m_startError = "HTTP client could not start: " + CurlLibrary().Error();
        return;
    }
    InitCurlOnce();
    // Assigned before the thread starts, so the worker can read it without the lock.
    m_multi = curl_multi_init();
    if (m_multi) m_worker = std::thread([this] { WorkerLoop(); });
}

// The worker must be joined before the multi handle it uses is freed. Undelivered callbacks are
// dropped without being run.
CurlHttpClient::~CurlHttpClient()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    Wake();
    if (m_worker.joinable()) m_worker.join();
    if (m_multi) curl_multi_cleanup(static_cast<CURLM*>(m_multi));
}

// A wakeup sent while the worker is not polling makes its next poll return at once, so work queued
// just before the poll is not left waiting.
void CurlHttpClient::Wake()
{
    if (m_multi) curl_multi_wakeup(static_cast<CURLM*>(m_multi));
}

HttpClient::RequestId CurlHttpClient::Get(const std::string& url, const HttpOptions& options,
                                          Callback callback)
{
    StartOnce();
    RequestId id = m_nextId++;
    m_callbacks.emplace(id, std::move(callback));
    auto transfer = std::make_unique<Transfer>();
    transfer->id = id;
    transfer->url = url;
    transfer->options = options;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_multi)
            m_queued.push_back(std::move(transfer));
        else
        {
            HttpResponse failed;
            failed.failure = HttpFailure::Connection;
            failed.error = m_startError.empty() ? "HTTP client could not start" : m_startError;
            // Even an immediate failure goes through Pump, so the callback never runs inside Get.
            m_finished.push_back({id, std::move(failed)});
        }
    }
    Wake();
    return id;
}

void CurlHttpClient::Cancel(RequestId id)
{
    // Dropping the callback is what cancels: if the answer is already finished, Pump finds no
    // entry and skips it.
    if (m_callbacks.erase(id) == 0) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto queued =
            std::find_if(m_queued.begin(), m_queued.end(), [id](const auto& t) { return t->id == id; });
        if (queued != m_queued.end())
        {
            m_queued.erase(queued);
            return;
        }
        // The worker already took this one. If it has finished meanwhile, the worker ignores the
        // id.
        m_cancelled.push_back(id);
    }
    Wake();
}

void CurlHttpClient::Pump()
{
    std::vector<Finished> finished;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Callbacks run after the lock is released, because Get and Cancel take the same mutex.
        finished.swap(m_finished);
    }
    for (Finished& f : finished)
    {
        // A callback may start or cancel requests; look each one up as it comes.
        auto it = m_callbacks.find(f.id);
        if (it == m_callbacks.end()) continue;
        Callback callback = std::move(it->second);
        // Erased before the call, so Pending no longer counts this request and the callback is
        // free to change the map.
        m_callbacks.erase(it);
        if (callback) callback(f.response);
    }
}

void CurlHttpClient::WorkerLoop()
{
    auto* multi = static_cast<CURLM*>(m_multi);
    std::unordered_map<RequestId, std::unique_ptr<Transfer>> active;
    std::vector<std::unique_ptr<Transfer>> queued;
    std::vector<RequestId> cancelled;
    std::vector<Finished> finished;
    for (;;)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop) break;
            queued.swap(m_queued);
            cancelled.swap(m_cancelled);
        }
        for (RequestId id : cancelled)
        {
            auto it = active.find(id);
            if (it == active.end()) continue;
            // A handle has to leave the multi before erasing the Transfer cleans it up.
            curl_multi_remove_handle(multi, it->second->easy);
            active.erase(it);
        }
        cancelled.clear();
        for (auto& transfer : queued)
        {
            if (transfer->Start() && curl_multi_add_handle(multi, transfer->easy) == CURLM_OK)
            {
                RequestId id = transfer->id;
                active.emplace(id, std::move(transfer));
            }
            else
                finished.push_back({transfer->id, transfer->Complete(CURLE_FAILED_INIT)});
        }
        // Destroys transfers that failed to start, and must leave the list empty, or the next swap
        // would put spent entries back into m_queued.
        queued.clear();

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left))
        {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            // Read now, because the message does not survive curl_multi_remove_handle.
            CURLcode code = message->data.result;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
            finished.push_back({transfer->id, transfer->Complete(code)});
            curl_multi_remove_handle(multi, easy);
            active.erase(transfer->id);
        }
        if (!finished.empty())
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (Finished& f : finished)
                m_finished.push_back(std::move(f));
            finished.clear();
        }
        // Returns early for socket activity, curl's own timers and Wake().
        curl_multi_poll(multi, nullptr, 0, IDLE_POLL_MS, nullptr);
    }
    for (auto& [id, transfer] : active)
        curl_multi_remove_handle(multi, transfer->easy);
}
} // namespace sq
